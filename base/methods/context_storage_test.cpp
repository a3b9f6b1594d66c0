#include "base/methods/context_storage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace {

// A value that logs its destruction, with the thread that destroyed it.
struct Tracked {
  Tracked(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  ~Tracked() {
    if (log) log->push_back(name);
  }
  std::string name;
  std::vector<std::string>* log;
};

// A cleanup that deletes a Tracked and counts its calls.
class TrackedCleanup : public ContextSpecificStorage::Cleanup {
 public:
  explicit TrackedCleanup(int* calls = nullptr) : calls_(calls) {}
  void operator()(void* value) override {
    if (calls_) ++*calls_;
    delete static_cast<Tracked*>(value);
  }

 private:
  int* calls_;
};

std::unique_ptr<ContextSpecificStorage::Cleanup> Deleting(int* calls = nullptr) {
  return std::make_unique<TrackedCleanup>(calls);
}

ContextSpecificStorage& Storage() {
  ContextSpecificStorage* storage = ContextSpecificStorage::Instance();
  EXPECT_NE(storage, nullptr);
  return *storage;
}

TEST(ContextSpecificStorageTest, DefaultStorageIsInstalled) {
  ContextSpecificStorage* storage = ContextSpecificStorage::Instance();
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage, ContextSpecificStorage::Instance());
  EXPECT_EQ(storage->GetFactoryItem(), GetContextSpecificStorageFactory().Current());
}

TEST(ContextSpecificStorageTest, SetGetAndReplace) {
  ContextSpecificStorage& storage = Storage();
  int key = 0;
  std::vector<std::string> destroyed;
  EXPECT_EQ(storage.Get(&key), nullptr);

  auto* first = new Tracked("first", &destroyed);
  storage.Set(&key, first, Deleting(), true);
  EXPECT_EQ(storage.Get(&key), first);

  // Replacing with the flag frees the old value through its own cleanup.
  int second_calls = 0;
  auto* second = new Tracked("second", &destroyed);
  storage.Set(&key, second, Deleting(&second_calls), true);
  EXPECT_EQ(storage.Get(&key), second);
  EXPECT_EQ(destroyed, std::vector<std::string>{"first"});

  // Replacing without the flag leaves the old value to the caller.
  Tracked third("third", &destroyed);
  storage.Set(&key, &third, nullptr, false);
  EXPECT_EQ(storage.Get(&key), &third);
  EXPECT_EQ(destroyed, std::vector<std::string>{"first"});
  EXPECT_EQ(second_calls, 0);
  delete second;
  destroyed.clear();

  // Storing the same value again does not free it.
  auto* fourth = new Tracked("fourth", &destroyed);
  storage.Set(&key, fourth, Deleting(), true);
  storage.Set(&key, fourth, Deleting(), true);
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(storage.Get(&key), fourth);

  // No value and no cleanup drops the value; with the flag it is freed.
  storage.Set(&key, nullptr, nullptr, true);
  EXPECT_EQ(storage.Get(&key), nullptr);
  EXPECT_EQ(destroyed, std::vector<std::string>{"fourth"});
  storage.Set(&key, nullptr, nullptr, true);  // nothing stored: nothing happens
  EXPECT_EQ(destroyed.size(), 1u);
}

TEST(ContextSpecificStorageTest, EachThreadHasItsOwnValues) {
  ContextSpecificStorage& storage = Storage();
  static const char key = 0;
  std::vector<std::string> destroyed;
  std::mutex mutex;
  auto* mine = new Tracked("main", &destroyed);
  storage.Set(&key, mine, Deleting(), true);

  constexpr int kThreads = 8;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> per_thread(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      if (storage.Get(&key) != nullptr) ++wrong;
      auto* own = new Tracked("thread " + std::to_string(i), &per_thread[i]);
      storage.Set(&key, own, Deleting(), true);
      for (int round = 0; round < 100; ++round) {
        if (storage.Get(&key) != own) ++wrong;
      }
      // Left stored: freed when the thread ends.
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(per_thread[i], std::vector<std::string>{"thread " + std::to_string(i)});
  }
  EXPECT_EQ(storage.Get(&key), mine);
  EXPECT_TRUE(destroyed.empty());
  storage.Set(&key, nullptr, nullptr, true);
  EXPECT_EQ(destroyed, std::vector<std::string>{"main"});
}

// At thread end the values are freed newest first; a cleanup may still read
// the older values and may store new ones, which are freed as well.
TEST(ContextSpecificStorageTest, ThreadEndFreesNewestFirstAndAllowsReentry) {
  ContextSpecificStorage& storage = Storage();
  static const char older_key = 0, newer_key = 0, late_key = 0;
  std::vector<std::string> destroyed;
  bool older_seen_by_newer = false;

  class ReadingCleanup : public ContextSpecificStorage::Cleanup {
   public:
    ReadingCleanup(bool* seen, std::vector<std::string>* log) : seen_(seen), log_(log) {}
    void operator()(void* value) override {
      // The older value is still alive and reachable.
      auto* older = static_cast<Tracked*>(ContextSpecificStorage::Instance()->Get(&older_key));
      *seen_ = older != nullptr && older->name == "older";
      // Store something new while the thread ends.
      ContextSpecificStorage::Instance()->Set(&late_key, new Tracked("late", log_),
                                              Deleting(), true);
      delete static_cast<Tracked*>(value);
    }

   private:
    bool* seen_;
    std::vector<std::string>* log_;
  };

  std::thread thread([&] {
    storage.Set(&older_key, new Tracked("older", &destroyed), Deleting(), true);
    storage.Set(&newer_key, new Tracked("newer", &destroyed),
                std::make_unique<ReadingCleanup>(&older_seen_by_newer, &destroyed), true);
  });
  thread.join();
  EXPECT_TRUE(older_seen_by_newer);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"newer", "late", "older"}));
}

struct Counted {
  Counted() { ++live; }
  ~Counted() { --live; }
  static std::atomic<int> live;
  int value = 0;
};
std::atomic<int> Counted::live{0};

TEST(ContextSpecificPtrTest, CreateResetAndDestroyWithTheKey) {
  {
    ContextSpecificPtr<Counted> ptr;
    EXPECT_EQ(ptr.get(), nullptr);
    EXPECT_FALSE(ptr);
    Counted& created = ptr.GetOrCreate();
    EXPECT_EQ(Counted::live.load(), 1);
    EXPECT_EQ(&ptr.GetOrCreate(), &created) << "the second access finds the same value";
    ptr->value = 7;
    EXPECT_EQ((*ptr).value, 7);

    auto* replacement = new Counted();
    ptr.reset(replacement);
    EXPECT_EQ(ptr.get(), replacement);
    EXPECT_EQ(Counted::live.load(), 1) << "reset destroys the old value";
    ptr.reset(replacement);
    EXPECT_EQ(Counted::live.load(), 1);
    EXPECT_EQ(ptr.get(), replacement) << "resetting to the same value keeps it";

    ptr.reset();
    EXPECT_EQ(Counted::live.load(), 0);
    EXPECT_EQ(ptr.get(), nullptr);
    ptr.GetOrCreate();
  }
  // The key's destruction released the value of this thread.
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(ContextSpecificPtrTest, SharedKeyAcrossThreads) {
  static ContextSpecificPtr<Counted> shared;
  shared.GetOrCreate().value = -1;
  constexpr int kThreads = 8;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      if (shared.get() != nullptr) ++wrong;
      shared.GetOrCreate().value = i;
      for (int round = 0; round < 100; ++round) {
        if (shared->value != i) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(shared->value, -1);
  EXPECT_EQ(Counted::live.load(), 1) << "every ended thread's value was destroyed";
  shared.reset();
  EXPECT_EQ(Counted::live.load(), 0);
}

// A replacing storage registered in the factory takes over while it lives.
class MapStorage : public ContextSpecificStorage {
 public:
  void* Get(const void* key) override { return key == &key_ ? value_ : nullptr; }
  void Set(const void*, void* value, std::unique_ptr<Cleanup>, bool) override { value_ = value; }
  static const int key_;
  void* value_ = nullptr;
};
const int MapStorage::key_ = 0;

TEST(ContextSpecificStorageTest, ReplacedThroughTheFactory) {
  ContextSpecificStorage* original = ContextSpecificStorage::Instance();
  {
    Factory::TemplateItem<ContextSpecificStorage, MapStorage, true> item(
        GetContextSpecificStorageFactory());
    EXPECT_EQ(ContextSpecificStorage::Instance(), &item.Object());
    int value = 5;
    ContextSpecificStorage::Instance()->Set(&MapStorage::key_, &value, nullptr, false);
    EXPECT_EQ(item.Object().value_, &value);
  }
  EXPECT_EQ(ContextSpecificStorage::Instance(), original);
}

}  // namespace
}  // namespace vuri
