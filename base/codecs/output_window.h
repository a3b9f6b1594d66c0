#pragma once

#include <cstddef>
#include <cstdint>

#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

// The writable area a conversion fills. A conversion opens the window with
// its estimate, writes forward, asks for more room when the window is full
// and finally closes it at the end of what it produced. The owner of the
// window decides where the characters live.
template <class CharT>
class OutputWindow {
 public:
  // Opens room for `estimate` characters; returns the first writable place.
  virtual CharT* Open(std::size_t estimate) = 0;
  // Keeps what was written before `at`, at least doubles the room and makes
  // sure `need` places are free behind `at`; returns the new position of
  // `at` (the storage may have moved).
  virtual CharT* Grow(CharT* at, std::size_t need) = 0;
  // Ends the conversion with the output ending at `end`.
  virtual void Close(CharT* end) = 0;
  // Sets the output back to empty without opening the window.
  virtual void Reset() = 0;
  // Returns the start of the text produced so far.
  virtual CharT* Start() const = 0;

  // One past the last writable place of the open window.
  CharT* Limit() const { return limit_; }

 protected:
  ~OutputWindow() = default;
  CharT* limit_ = nullptr;
};

// Window over an output allocator: the text goes to the allocator's window
// from its start position on; Close sets the allocator's end behind the
// text and, when nobody holds the allocator, gives the unused reserve back.
template <class CharT>
class AllocatorWindow final : public OutputWindow<CharT> {
 public:
  explicit AllocatorWindow(const Allocator<CharT>& allocator)
      : allocator_(allocator), start_(allocator.Start()) {}

  CharT* Open(std::size_t estimate) override {
    base_ = allocator_.Allocate(estimate);
    this->limit_ = base_ + estimate;
    opened_ = true;
    return base_;
  }

  CharT* Grow(CharT* at, std::size_t need) override {
    const std::size_t used = static_cast<std::size_t>(at - base_);
    const std::size_t room = static_cast<std::size_t>(this->limit_ - base_);
    std::size_t grown = room ? room * 2 : 1;
    if (grown < used + need) grown = used + need;
    base_ = allocator_.Allocate(grown);
    this->limit_ = base_ + grown;
    return base_ + used;
  }

  void Close(CharT* end) override {
    allocator_.SetEnd(start_ + static_cast<std::size_t>(end - base_));
    if (allocator_.HoldCount() < 1) allocator_.Trim();
    this->limit_ = nullptr;
  }

  void Reset() override { allocator_.SetEnd(start_); }

  CharT* Start() const override { return base_; }

  // The text produced; an empty view when the window was never opened.
  BasicStringView<CharT> Produced() const {
    if (!opened_) return BasicStringView<CharT>();
    return BasicStringView<CharT>(allocator_.Data() + start_, allocator_.End() - start_);
  }

 private:
  const Allocator<CharT>& allocator_;
  std::uint64_t start_;
  CharT* base_ = nullptr;
  bool opened_ = false;
};

}  // namespace detail
}  // namespace vuri
