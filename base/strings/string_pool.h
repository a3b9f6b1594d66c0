#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace sp {

// One interned text: kind 0 is a text stored in the pool's arena (never freed
// before the pool, its count unused), kind 1 a text owned by the map entry.
class VURI_EXPORT StringPoolElement {
 public:
  enum Kind : uint8_t { kArena = 0, kOwned = 1 };

  StringPoolElement(uint64_t handle, StringView view) : kind_(kArena), handle_(handle), view_(view) {}
  explicit StringPoolElement(std::wstring text) : kind_(kOwned), owned_(std::move(text)) {}

  Kind kind() const noexcept { return kind_; }
  StringView Text() const noexcept { return kind_ == kArena ? view_ : StringView(owned_); }
  uint64_t handle() const noexcept { return handle_; }

 private:
  Kind kind_;
  uint64_t handle_ = 0;
  StringView view_;
  std::wstring owned_;
};

namespace detail {
// Orders by text: characters as signed 32-bit values, a prefix first.
VURI_EXPORT int CompareTexts(StringView a, StringView b) noexcept;
struct ElementLess {
  using is_transparent = void;
  bool operator()(const StringPoolElement& a, const StringPoolElement& b) const noexcept {
    return CompareTexts(a.Text(), b.Text()) < 0;
  }
  bool operator()(const StringPoolElement& a, StringView b) const noexcept { return CompareTexts(a.Text(), b) < 0; }
  bool operator()(StringView a, const StringPoolElement& b) const noexcept { return CompareTexts(a, b.Text()) < 0; }
};
}  // namespace detail

class StringPoolReference;

// Interns wide texts: each distinct text is stored once and callers hold
// StringPoolReference handles to it, compared by identity. Safe to use from
// several threads (one mutex guards the map and the counts). With the fast
// allocation strategy on, texts shorter than 16384 characters are packed into
// arena blocks that live as long as the pool; otherwise each text is counted
// and freed with its last reference. No reference may outlive its pool.
class VURI_EXPORT StringPool {
 public:
  using ElementMap = std::map<StringPoolElement, uint32_t, detail::ElementLess>;
  using Element = ElementMap::iterator;

  StringPool();
  StringPool(StringPool&& other) noexcept;
  StringPool& operator=(StringPool&& other) noexcept;
  ~StringPool();

  // A reference to the interned text; a null reference for an empty text.
  // Throws what allocation throws, and vuri::Exception when the arena cannot
  // address the text; the pool is then unchanged.
  StringPoolReference GetReference(StringView text);
  StringPoolReference GetReference(const std::wstring& text);
  StringPoolReference GetReference(const wchar_t* text);

  // Affects only texts stored later. Takes no lock.
  void SetUseFastAllocationStrategyEnabled(bool enabled) noexcept;
  bool GetUseFastAllocationStrategyEnabled() const noexcept;

  // Adjust the count of an owned element under the lock; nothing for arena
  // texts. Release erases the element when its count reaches 0.
  void AddRef(Element element);
  void Release(Element element);

 private:
  struct Impl;
  Impl* impl_;
};

// A handle to a text of a StringPool. Copies share the element; equality is
// identity of the element. Get, IsNull and the comparisons take no lock.
class VURI_EXPORT StringPoolReference {
 public:
  StringPoolReference() noexcept = default;
  StringPoolReference(StringPool* pool, StringPool::Element element) noexcept : pool_(pool), element_(element) {}
  StringPoolReference(const StringPoolReference& other);
  StringPoolReference& operator=(const StringPoolReference& other);
  StringPoolReference(StringPoolReference&& other) noexcept;
  StringPoolReference& operator=(StringPoolReference&& other) noexcept;
  ~StringPoolReference();

  void Reset();
  bool IsNull() const noexcept { return pool_ == nullptr; }
  // The text; empty for a null reference. Valid while the element lives.
  StringView Get() const noexcept { return pool_ ? element_->first.Text() : StringView(); }

  friend bool operator==(const StringPoolReference& a, const StringPoolReference& b) noexcept {
    return a.pool_ == b.pool_ && (a.pool_ == nullptr || a.element_ == b.element_);
  }
  friend bool operator!=(const StringPoolReference& a, const StringPoolReference& b) noexcept { return !(a == b); }
  // Orders by text; a null reference counts as the empty text.
  friend bool operator<(const StringPoolReference& a, const StringPoolReference& b) noexcept {
    return detail::CompareTexts(a.Get(), b.Get()) < 0;
  }

 private:
  StringPool* pool_ = nullptr;
  StringPool::Element element_{};
};

}  // namespace sp
}  // namespace vuri
