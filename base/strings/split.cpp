#include "base/strings/split.h"

#include "base/codecs/action_trace.h"
#include "base/codecs/exception.h"

namespace vuri {
namespace detail {

template <class CharT>
const typename SplitEnumerator<CharT>::View& SplitEnumerator<CharT>::GetCurrent() const {
  if (position_ < 0) {
    throw Exception(-1, trace_utils::BuildTraceErrorMessage(L"Current value is not splitted out"));
  }
  return current_;
}

template <class CharT>
bool SplitEnumerator<CharT>::MoveNext() noexcept {
  const uint64_t length = text_.size();
  const uint64_t sep = separator_.size();
  if (length == 0) return false;
  if (position_ < 0) {
    if (sep == 0) {
      position_ = static_cast<int64_t>(length) + 1;
      current_ = text_;
      return true;
    }
    position_ = 0;
  }
  const CharT* const data = text_.data();
  while (true) {
    const uint64_t p = static_cast<uint64_t>(position_);
    if (p > length) return false;
    uint64_t end = length;
    uint64_t next = 0;
    if (flags_ & SplitFlags::AnyOf) {
      if (p < length) {
        for (uint64_t i = p; i < length; ++i) {
          if (std::char_traits<CharT>::find(separator_.data(), sep, data[i]) != nullptr) {
            end = i;
            break;
          }
        }
      }
      next = end + 1;
    } else {
      if (p + sep <= length) {
        const CharT first = separator_.data()[0];
        for (uint64_t i = p; i + sep <= length; ++i) {
          if (data[i] == first && std::char_traits<CharT>::compare(data + i, separator_.data(), sep) == 0) {
            end = i;
            break;
          }
        }
      }
      next = end + sep;
    }
    current_ = View(data + p, end - p);
    position_ = static_cast<int64_t>(next);
    if (flags_ & SplitFlags::Trim) current_ = current_.trimmed();
    if ((flags_ & SplitFlags::SkipEmpty) && current_.empty()) continue;
    return true;
  }
}

template class SplitEnumerator<char>;
template class SplitEnumerator<wchar_t>;

}  // namespace detail
}  // namespace vuri
