#include "base/strings/string_pool.h"

#include <atomic>
#include <utility>

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include "base/strings/string_arena.h"

namespace vuri {
namespace sp {

namespace {
constexpr size_t kFastStrategyMaxLength = 16384;  // texts shorter than this go to the arena
}  // namespace

namespace detail {

int CompareTexts(StringView a, StringView b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int32_t x = static_cast<int32_t>(a.data()[i]);
    const int32_t y = static_cast<int32_t>(b.data()[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace detail

struct StringPool::Impl {
  boost::mutex mutex;
  ElementMap map;
  detail::StringArena arena;
  std::atomic<bool> fast{false};
};

StringPool::StringPool() : impl_(new Impl) {}

StringPool::StringPool(StringPool&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}

StringPool& StringPool::operator=(StringPool&& other) noexcept {
  if (this != &other) {
    delete impl_;
    impl_ = std::exchange(other.impl_, nullptr);
  }
  return *this;
}

StringPool::~StringPool() { delete impl_; }

StringPoolReference StringPool::GetReference(const std::wstring& text) { return GetReference(StringView(text)); }

StringPoolReference StringPool::GetReference(const wchar_t* text) { return GetReference(StringView(text)); }

StringPoolReference StringPool::GetReference(StringView text) {
  if (text.empty()) return StringPoolReference();
  boost::lock_guard<boost::mutex> lock(impl_->mutex);
  auto it = impl_->map.find(text);
  if (it != impl_->map.end()) {
    if (it->first.kind() == StringPoolElement::kOwned) ++it->second;
    return StringPoolReference(this, it);
  }
  if (impl_->fast.load(std::memory_order_relaxed) && text.size() < kFastStrategyMaxLength) {
    const uint64_t handle = impl_->arena.Store(text);
    it = impl_->map.emplace(StringPoolElement(handle, impl_->arena.Resolve(handle)), 0u).first;
  } else {
    it = impl_->map.emplace(StringPoolElement(std::wstring(text.data(), text.size())), 1u).first;
  }
  return StringPoolReference(this, it);
}

void StringPool::SetUseFastAllocationStrategyEnabled(bool enabled) noexcept {
  impl_->fast.store(enabled, std::memory_order_relaxed);
}

bool StringPool::GetUseFastAllocationStrategyEnabled() const noexcept {
  return impl_->fast.load(std::memory_order_relaxed);
}

void StringPool::AddRef(Element element) {
  if (element->first.kind() != StringPoolElement::kOwned) return;
  boost::lock_guard<boost::mutex> lock(impl_->mutex);
  ++element->second;
}

void StringPool::Release(Element element) {
  if (element->first.kind() != StringPoolElement::kOwned) return;
  boost::lock_guard<boost::mutex> lock(impl_->mutex);
  if (--element->second == 0) impl_->map.erase(element);
}

StringPoolReference::StringPoolReference(const StringPoolReference& other)
    : pool_(other.pool_), element_(other.element_) {
  if (pool_) pool_->AddRef(element_);
}

StringPoolReference& StringPoolReference::operator=(const StringPoolReference& other) {
  if (this == &other || *this == other) return *this;
  if (other.pool_) other.pool_->AddRef(other.element_);
  Reset();
  pool_ = other.pool_;
  element_ = other.element_;
  return *this;
}

StringPoolReference::StringPoolReference(StringPoolReference&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), element_(other.element_) {}

StringPoolReference& StringPoolReference::operator=(StringPoolReference&& other) noexcept {
  std::swap(pool_, other.pool_);
  std::swap(element_, other.element_);
  return *this;
}

StringPoolReference::~StringPoolReference() {
  if (pool_) pool_->Release(element_);
}

void StringPoolReference::Reset() {
  if (pool_) {
    StringPool* pool = std::exchange(pool_, nullptr);
    pool->Release(element_);
  }
}

}  // namespace sp
}  // namespace vuri
