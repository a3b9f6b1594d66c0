#pragma once

// vuri::detail::SplitEnumerator<CharT>: the parts of a text cut at a
// separator, one per MoveNext(), each a view into the text (no copying).
// The text and the separator must outlive the enumerator.

#include <cstdint>

#include "base/export.h"
#include "base/strings/enumerator.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

struct SplitFlags {
  enum : uint64_t {
    Trim = 1,       // trim white space around each part
    SkipEmpty = 2,  // skip parts that are empty (after trimming)
    AnyOf = 4,      // cut at any character of the separator
  };
};

template <class CharT>
class VURI_EXPORT SplitEnumerator : public IEnumerator<BasicStringView<CharT>> {
 public:
  using View = BasicStringView<CharT>;

  SplitEnumerator(View text, View separator, uint64_t flags = 0) noexcept
      : text_(text), separator_(separator), flags_(flags) {}

  // Before the first MoveNext() throws vuri::Exception (code -1) with the
  // action trace and "Current value is not splitted out". After the end it
  // gives the last part examined.
  const View& GetCurrent() const override;
  // False for an empty text and after the last part. Never throws.
  bool MoveNext() noexcept override;

 private:
  View text_;
  View separator_;
  uint64_t flags_;
  int64_t position_ = -1;
  View current_;
};

extern template class SplitEnumerator<char>;
extern template class SplitEnumerator<wchar_t>;

}  // namespace detail
}  // namespace vuri
