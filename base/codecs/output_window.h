#pragma once

#include <cstddef>
#include <string>

namespace vuri {
namespace detail {

// The writable area a conversion fills. A conversion opens the window with
// its estimate, writes forward, asks for more room when the window is full
// and finally closes it at the end of what it produced. The owner of the
// window decides where the characters live (a string, an allocator).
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
  // Returns the start of the text produced so far.
  virtual CharT* Start() const = 0;

  // One past the last writable place of the open window.
  CharT* Limit() const { return limit_; }

 protected:
  ~OutputWindow() = default;
  CharT* limit_ = nullptr;
};

// Window that appends to a standard string: the converted text is placed
// behind the string's previous end; unused room is cut off on Close.
template <class CharT>
class StringWindow final : public OutputWindow<CharT> {
 public:
  explicit StringWindow(std::basic_string<CharT>& target)
      : target_(target), start_(target.size()) {}

  CharT* Open(std::size_t estimate) override {
    target_.resize(start_ + estimate);
    this->limit_ = &target_[0] + target_.size();
    return &target_[0] + start_;
  }

  CharT* Grow(CharT* at, std::size_t need) override {
    const std::size_t offset = at - target_.data();
    std::size_t room = target_.size() - start_;
    std::size_t grown = room ? room * 2 : 1;
    if (grown < offset - start_ + need) grown = offset - start_ + need;
    target_.resize(start_ + grown);
    this->limit_ = &target_[0] + target_.size();
    return &target_[0] + offset;
  }

  void Close(CharT* end) override {
    target_.resize(end ? static_cast<std::size_t>(end - target_.data()) : start_);
    this->limit_ = nullptr;
  }

  CharT* Start() const override { return &target_[0] + start_; }

  std::size_t StartOffset() const { return start_; }

 private:
  std::basic_string<CharT>& target_;
  std::size_t start_;
};

}  // namespace detail
}  // namespace vuri
