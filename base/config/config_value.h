// Live configuration values: a handle on one parameter that answers with the
// parameter's value in the current configuration. It notices a change by
// comparing the store's revision with the one it last saw, and only then reads
// the parameter again.
//
//   static const Value<int> days =
//       Config::Instance().GetValue<int>(L"Ядро.Логирование.ХранениеФайловыхЛогов", 5);
//   use(days.Get());
//
// Get() may be called from any thread. Every distinct value a handle has seen
// stays in its history until the handle is destroyed, so a reference returned
// by Get() stays valid and unchanged as long as the handle lives.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "base/config/config.h"

namespace vuri {

// The state of one live value: the history of values seen, newest first, and
// the node of the current one. Readers only load the current node; a refresh
// serialises on a lock to search and extend the history.
template <class T>
class Option {
 public:
  Option(std::wstring key, T default_value, T initial, std::int64_t revision)
      : head_(new Node{nullptr, std::move(initial)}),
        current_(head_),
        default_(std::move(default_value)),
        key_(std::move(key)),
        revision_(revision),
        counter_(&Config::Instance().GetImpl()->Revision()) {}

  // A copy starts with the source's current value only.
  Option(const Option& other)
      : head_(new Node{nullptr, other.current_.load(std::memory_order_acquire)->value}),
        current_(head_),
        default_(other.default_),
        key_(other.key_),
        revision_(other.revision_.load(std::memory_order_relaxed)),
        counter_(other.counter_) {}
  Option& operator=(const Option&) = delete;

  ~Option() {
    for (const Node* node = head_; node != nullptr;) {
      const Node* next = node->next;
      delete node;
      node = next;
    }
  }

  const T& Get() {
    const std::int64_t revision = counter_->load(std::memory_order_acquire);
    if (revision == revision_.load(std::memory_order_relaxed)) {
      return current_.load(std::memory_order_acquire)->value;
    }
    return Refresh(revision);
  }

  // How many distinct values the handle has kept.
  std::size_t HistorySize() const {
    std::lock_guard<std::mutex> guard(refresh_lock_);
    std::size_t size = 0;
    for (const Node* node = head_; node != nullptr; node = node->next) ++size;
    return size;
  }

 private:
  struct Node {
    const Node* next;
    const T value;
  };

  // The revision is recorded before the read, so that a read that throws is
  // not repeated until the configuration changes again. Two threads may
  // refresh at once: a value read at an older revision never replaces one
  // installed from a newer revision, or the handle would keep the older
  // value while its revision says it is up to date.
  __attribute__((noinline, cold)) const T& Refresh(std::int64_t revision) {
    revision_.store(revision, std::memory_order_relaxed);
    T value = Config::Instance().Get<T>(key_, default_);
    std::lock_guard<std::mutex> guard(refresh_lock_);
    const Node* found = nullptr;
    for (const Node* node = head_; node != nullptr; node = node->next) {
      if (node->value == value) {
        found = node;
        break;
      }
    }
    if (found == nullptr) {
      head_ = new Node{head_, std::move(value)};
      found = head_;
    }
    if (revision >= installed_revision_) {
      installed_revision_ = revision;
      current_.store(found, std::memory_order_release);
    }
    return found->value;
  }

  mutable std::mutex refresh_lock_;
  const Node* head_;                     // guarded by refresh_lock_
  std::int64_t installed_revision_ = 0;  // of current_'s value; guarded by refresh_lock_
  std::atomic<const Node*> current_;
  const T default_;
  const std::wstring key_;
  std::atomic<std::int64_t> revision_;
  const std::atomic<std::int64_t>* counter_;  // the process-wide store's revision
};

// A handle on a live value. Copying a handle clones its state: two copies
// never share a history.
template <class T>
class Value {
 public:
  class IValue {
   public:
    virtual ~IValue() = default;
    virtual IValue* Clone() const = 0;
    virtual const T& Get() = 0;

   protected:
    friend class Value;
    // The option of the library's own implementation, which Value::Get
    // reads without a virtual call; null for any other implementation.
    Option<T>* option_ = nullptr;
  };

  template <class O>
  class ValueImpl final : public IValue {
   public:
    explicit ValueImpl(O option) : option_(std::move(option)) { Bind(); }
    ValueImpl(const ValueImpl& other) : IValue(), option_(other.option_) { Bind(); }
    IValue* Clone() const override { return new ValueImpl(*this); }
    const T& Get() override { return option_.Get(); }
    const O& GetOption() const { return option_; }

   private:
    void Bind() {
      if constexpr (std::is_same<O, Option<T>>::value) {
        IValue::option_ = &option_;
      }
    }

    O option_;
  };

  // Takes ownership of `impl`.
  explicit Value(IValue* impl) : impl_(impl) {}
  Value(const Value& other) : impl_(other.impl_ != nullptr ? other.impl_->Clone() : nullptr) {}
  Value(Value&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}
  Value& operator=(Value other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
  }
  ~Value() { delete impl_; }

  // The current value, read again first when the configuration changed. A
  // read that fails (an int out of range) throws once; later calls return the
  // previous value until the configuration changes again.
  const T& Get() const {
    Option<T>* option = impl_->option_;
    return option != nullptr ? option->Get() : impl_->Get();
  }
  const IValue* Impl() const { return impl_; }

 private:
  IValue* impl_;
};

}  // namespace vuri
