#pragma once

// Output allocators: the window through which every producer of text in the
// library writes, so that the caller chooses the target (a standard string,
// a byte vector, an inline string or a fixed buffer) and a chain of
// conversions writes straight into the final storage.
//
// Writer protocol. A writer takes `const Allocator<CharT>&` and writes one
// piece with Write()/Allocate(): the piece goes to the window at `start`, so
// two writes in a row overwrite each other. Composite writers append pieces
// inside a detail::AllocatorTransaction (or through AppendPiece with a hold).
// While the allocator is held (hold count >= 1) the target grows only when
// too small, each time to the exact size needed; when the last hold is
// released the target is trimmed to the written end. Without a holder, every
// write resizes the target to exactly start + n.
//
// An allocator is used by one thread at a time and does not own its target.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/export.h"
#include "base/strings/stack_string.h"

namespace vuri {

class VURI_EXPORT BasicAllocator {
 public:
  virtual ~BasicAllocator();
};

template <class CharT>
class VURI_EXPORT Allocator : public BasicAllocator {
 public:
  using char_type = CharT;
  using size_type = uint64_t;

  Allocator() = default;
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Resizes the target to exactly the written end when it differs.
  virtual void Trim() const;
  // Makes the target provide exactly n characters of window and returns the
  // window's first character.
  virtual CharT* ImplRealloc(size_type n) const = 0;

  // Writes one piece of n characters at `start` and returns its address for
  // the caller to fill; `end` becomes start + n. The address is valid until
  // the next write.
  CharT* Allocate(size_type n) const {
    const size_type needed = start_ + n;
    if (capacity_ < needed || hold_ < 1) {
      data_ = ImplRealloc(needed);
      capacity_ = needed;
    }
    end_ = start_ + n;
    return data_ + start_;
  }
  // Writes one piece copied from s.
  void Write(const CharT* s, size_type n) const {
    CharT* p = Allocate(n);
    if (n != 0) std::char_traits<CharT>::copy(p, s, n);
  }
  void Write(const std::basic_string<CharT>& s) const { Write(s.data(), s.size()); }

  void Hold() const noexcept { ++hold_; }
  // Drops one hold; the last one trims the target.
  void Release() const {
    if (--hold_ == 0) Trim();
  }

  // The window as written so far by the current writer: [start, end).
  const CharT* Data() const noexcept { return data_; }
  size_type Start() const noexcept { return start_; }
  size_type End() const noexcept { return end_; }
  size_type Capacity() const noexcept { return capacity_; }
  int32_t HoldCount() const noexcept { return hold_; }
  // Text of the last piece: [start, end).
  const CharT* PieceData() const noexcept { return data_ + start_; }
  size_type PieceSize() const noexcept { return end_ - start_; }

  void SetStart(size_type start) const noexcept { start_ = start; }
  void SetEnd(size_type end) const noexcept { end_ = end; }
  // Resizes the target to exactly n characters of window.
  void Resize(size_type n) const {
    data_ = ImplRealloc(n);
    capacity_ = n;
  }

 protected:
  ~Allocator() override = default;

 private:
  mutable size_type start_ = 0;
  mutable size_type end_ = 0;
  mutable size_type capacity_ = 0;
  mutable int32_t hold_ = 0;
  mutable CharT* data_ = nullptr;
};

extern template class Allocator<char>;
extern template class Allocator<wchar_t>;

namespace detail {

// Resizes a container for StlContainerAllocator; inline strings grow
// without initialising the new characters.
template <class C>
void ResizeContainer(C& c, uint64_t n) {
  if constexpr (std::is_base_of<BasicString<typename C::value_type>, C>::value) {
    c.uninitialized_resize(n);
  } else {
    c.resize(n);
  }
}

template <class C>
struct ContainerChar {
  using type = typename C::value_type;
};
template <>
struct ContainerChar<std::vector<unsigned char>> {
  using type = char;
};

}  // namespace detail

// A window at the end of a container: text is appended behind the content
// the container had when the allocator was made. Containers: std::wstring,
// std::string, std::vector<unsigned char>, the inline strings.
template <class C>
class StlContainerAllocator final : public Allocator<typename detail::ContainerChar<C>::type> {
 public:
  using CharT = typename detail::ContainerChar<C>::type;
  using size_type = uint64_t;

  explicit StlContainerAllocator(C& container) noexcept : base_(container.size()), container_(&container) {}
  ~StlContainerAllocator() override = default;

  CharT* ImplRealloc(size_type n) const override {
    detail::ResizeContainer(*container_, base_ + n);
    return reinterpret_cast<CharT*>(container_->data()) + base_;
  }

 private:
  size_type base_;
  C* container_;
};

// A window over a fixed buffer of `length` characters owned by the caller.
// Asking for more throws vuri::Exception "Превышение размера выделеного для
// статического алокатора"; nothing is written past the buffer and no
// terminator is written or reserved.
template <class CharT>
class VURI_EXPORT StaticAllocator final : public Allocator<CharT> {
 public:
  using size_type = uint64_t;

  StaticAllocator(CharT* buffer, size_type length) noexcept : buffer_(buffer), length_(length) {}
  ~StaticAllocator() override;

  CharT* ImplRealloc(size_type n) const override;

 private:
  CharT* buffer_;
  size_type length_;
};

extern template class StaticAllocator<char>;
extern template class StaticAllocator<wchar_t>;

namespace detail {

// Holds the allocator for the life of the object and drops the hold on every
// way out; the last release trims the target to the written end. Trimming a
// target to a smaller size does not fail in practice; should it, the text
// stays as written.
template <class CharT>
class AllocatorHold {
 public:
  explicit AllocatorHold(const Allocator<CharT>& a) noexcept : a_(a) { a_.Hold(); }
  AllocatorHold(const AllocatorHold&) = delete;
  AllocatorHold& operator=(const AllocatorHold&) = delete;
  ~AllocatorHold() {
    try {
      a_.Release();
    } catch (...) {
    }
  }

 private:
  const Allocator<CharT>& a_;
};

// Ties a sequence of pieces written to one allocator into one text. Holds
// the allocator from construction to destruction; the destructor fixes the
// end at the text written and releases the hold (it never throws).
template <class CharT>
class AllocatorTransaction {
 public:
  explicit AllocatorTransaction(const Allocator<CharT>& a) noexcept : a_(&a), start_(a.Start()) {
    a.Hold();
  }
  AllocatorTransaction(const AllocatorTransaction&) = delete;
  AllocatorTransaction& operator=(const AllocatorTransaction&) = delete;
  ~AllocatorTransaction() { Finish(); }

  // Appends the piece that `writer(allocator)` writes.
  template <class Writer>
  void AppendPiece(Writer&& writer) {
    const uint64_t saved = a_->Start();
    const uint64_t at = start_ + written_;
    a_->SetStart(at);
    a_->SetEnd(at);
    try {
      writer(*a_);
    } catch (...) {
      a_->SetStart(saved);
      throw;
    }
    written_ += a_->End() - at;
    a_->SetStart(saved);
  }
  void Append(const CharT* s, uint64_t n) {
    AppendPiece([s, n](const Allocator<CharT>& a) { a.Write(s, n); });
  }
  void Append(const std::basic_string<CharT>& s) { Append(s.data(), s.size()); }
  void Append(CharT c) { Append(&c, 1); }

  uint64_t Written() const noexcept { return written_; }
  const Allocator<CharT>& Target() const noexcept { return *a_; }

 private:
  void Finish() noexcept {
    try {
      const uint64_t needed = a_->Start() + written_;
      if (a_->Capacity() < needed || a_->HoldCount() < 1) a_->Resize(needed);
      a_->SetEnd(a_->Start() + written_);
      if (a_->Capacity() != a_->End()) a_->Resize(a_->End());
    } catch (...) {
      // The end of a transaction never throws; the hold is still released.
    }
    try {
      a_->Release();
    } catch (...) {
    }
  }

  const Allocator<CharT>* a_;
  uint64_t start_;
  uint64_t written_ = 0;
};

}  // namespace detail

// Appends what `writer(allocator)` writes to the end of `target` (a standard
// string, a byte vector or an inline string) and returns the target.
template <class C, class Writer>
C& AppendWith(C& target, Writer&& writer) {
  StlContainerAllocator<C> a(target);
  {
    detail::AllocatorTransaction<typename StlContainerAllocator<C>::CharT> t(a);
    t.AppendPiece(static_cast<Writer&&>(writer));
  }
  return target;
}

}  // namespace vuri
