#include "base/methods/context_storage.h"

#include <pthread.h>

#include <cstdint>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace vuri {

namespace {

// One stored value with its cleanup object. |order| grows with every store
// so that the values left at thread end are freed newest first, the way
// destructors run: a value made while another one existed may refer to it.
struct Entry {
  void* value = nullptr;
  std::unique_ptr<ContextSpecificStorage::Cleanup> cleanup;
  std::uint64_t order = 0;
};

struct Slots {
  std::unordered_map<const void*, Entry> entries;
  std::uint64_t next_order = 0;
};

// Cleanups that store new values while the thread ends get this many further
// rounds; what is stored after that is dropped untouched.
constexpr int kThreadEndRounds = 8;

void CallCleanup(Entry& entry) {
  if (entry.cleanup && entry.value != nullptr) {
    (*entry.cleanup)(entry.value);
  }
}

pthread_key_t g_slots_key;

void FreeThreadSlots(void* data);

void CreateSlotsKey() {
  int rc = pthread_key_create(&g_slots_key, &FreeThreadSlots);
  if (rc != 0) {
    throw std::system_error(rc, std::generic_category(),
                            "ContextSpecificStorage: cannot create the per-thread key");
  }
}

Slots* ThreadSlots() { return static_cast<Slots*>(pthread_getspecific(g_slots_key)); }

Slots& ThreadSlotsOrCreate() {
  if (Slots* slots = ThreadSlots()) {
    return *slots;
  }
  std::unique_ptr<Slots> slots(new Slots());
  int rc = pthread_setspecific(g_slots_key, slots.get());
  if (rc != 0) {
    throw std::system_error(rc, std::generic_category(),
                            "ContextSpecificStorage: cannot set the per-thread value");
  }
  return *slots.release();
}

// Runs when a thread that stored values ends. The slots stay reachable while
// their values are cleaned, so a cleanup may read or change other values of
// the same thread; each value is taken out before its cleanup runs.
void FreeThreadSlots(void* data) {
  Slots* slots = static_cast<Slots*>(data);
  pthread_setspecific(g_slots_key, slots);
  for (int round = 0; round < kThreadEndRounds && !slots->entries.empty(); ++round) {
    while (!slots->entries.empty()) {
      auto newest = slots->entries.begin();
      for (auto it = newest; it != slots->entries.end(); ++it) {
        if (it->second.order > newest->second.order) {
          newest = it;
        }
      }
      Entry entry = std::move(newest->second);
      slots->entries.erase(newest);
      try {
        CallCleanup(entry);
      } catch (...) {
        // A thread that is ending has nobody to report to.
      }
    }
  }
  pthread_setspecific(g_slots_key, nullptr);
  delete slots;
}

// The default storage: one set of values per thread, kept under a POSIX
// thread-specific key whose destructor frees the values of an ending thread.
class ThreadSpecificStorage final : public ContextSpecificStorage {
 public:
  ThreadSpecificStorage() { CreateSlotsKey(); }

  void* Get(const void* key) override {
    Slots* slots = ThreadSlots();
    if (slots == nullptr) {
      return nullptr;
    }
    auto it = slots->entries.find(key);
    return it == slots->entries.end() ? nullptr : it->second.value;
  }

  void Set(const void* key, void* value, std::unique_ptr<Cleanup> cleanup,
           bool cleanup_old) override {
    Entry old;
    if (value == nullptr) {
      Slots* slots = ThreadSlots();
      if (slots == nullptr) {
        return;
      }
      auto it = slots->entries.find(key);
      if (it == slots->entries.end()) {
        return;
      }
      old = std::move(it->second);
      slots->entries.erase(it);
    } else {
      Slots& slots = ThreadSlotsOrCreate();
      Entry fresh;
      fresh.value = value;
      fresh.cleanup = std::move(cleanup);
      fresh.order = slots.next_order++;
      auto it = slots.entries.find(key);
      if (it == slots.entries.end()) {
        slots.entries.emplace(key, std::move(fresh));
        return;
      }
      old = std::exchange(it->second, std::move(fresh));
      if (old.value == value) {
        // Storing the same value again must not free it.
        return;
      }
    }
    // The old value is out of the map before its cleanup runs, so the cleanup
    // may use the storage freely.
    if (cleanup_old) {
      CallCleanup(old);
    }
  }
};

}  // namespace

ContextSpecificStorage::Cleanup::~Cleanup() = default;

ContextSpecificStorage::~ContextSpecificStorage() = default;

ContextSpecificStorage* ContextSpecificStorage::Instance() {
  return Factory::GetInstance<ContextSpecificStorage>(GetContextSpecificStorageFactory());
}

Factory::AbstractFactory& GetContextSpecificStorageFactory() {
  // Neither the factory nor the default item is ever destroyed: per-context
  // values are freed by threads that may end after static destruction began.
  static Factory::AbstractFactory factory;
  static Factory::TemplateItem<ContextSpecificStorage, ThreadSpecificStorage, true>* default_item =
      new Factory::TemplateItem<ContextSpecificStorage, ThreadSpecificStorage, true>(factory);
  (void)default_item;
  return factory;
}

}  // namespace vuri
