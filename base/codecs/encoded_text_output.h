#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include <boost/optional.hpp>

#include "base/codecs/encoding.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/stack_string.h"
#include "base/strings/string_view.h"

namespace vuri {

// Writes wide text to a byte stream as UTF-8, characters that UTF-8 cannot
// take as "?", the way the standard output operator writes text (field
// width and fill apply, errors go to the stream's state).
VURI_EXPORT std::ostream& EncFunction(std::ostream& os, const StringView& text);
VURI_EXPORT std::ostream& EncFunction(std::ostream& os, const std::wstring& text);
// A null pointer writes an empty text.
VURI_EXPORT std::ostream& EncFunction(std::ostream& os, const wchar_t* text);
VURI_EXPORT std::ostream& EncFunction(std::ostream& os, wchar_t c);

namespace detail {

// Writers of the 8-bit text forms of structured values in a chosen
// encoding. Each appends its bytes behind what the transaction holds.
// UTF-16LE and UTF-16BE are produced from wide text; every other encoding is
// treated as ASCII-compatible, so punctuation, numbers and byte texts are
// written as they are and only quoted strings are converted.
struct VURI_EXPORT EncodedTextWriter {
  // One character, given in byte and in wide form.
  static void WriteChar(AllocatorTransaction<char>& t, Encoding::Type encoding, char c, wchar_t wc);
  // A string between double quotes. Characters the encoding cannot hold are
  // written as "\uXXXX" (see the .cpp); EncodeException when even that
  // cannot be encoded. The text must already be escaped.
  static void WriteQuoted(AllocatorTransaction<char>& t, Encoding::Type encoding,
                          const wchar_t* text, std::size_t count);
  // "%.15g" of the value, with ".0" when that is a plain integer.
  static void WriteDouble(AllocatorTransaction<char>& t, Encoding::Type encoding, double value);
  static void WriteInt64(AllocatorTransaction<char>& t, Encoding::Type encoding, long long value);
  // A text the caller holds in both forms.
  static void WriteText(AllocatorTransaction<char>& t, Encoding::Type encoding, const char* bytes,
                        std::size_t byte_count, const wchar_t* wide, std::size_t wide_count);
};

// A piece of text (one level of indentation) kept in byte and wide form so
// that it is written in any encoding without converting it each time.
class VURI_EXPORT DualFormText {
 public:
  // `blanks` spaces in both forms; both forms absent for 0.
  explicit DualFormText(std::uint64_t blanks);

  void WriteWide(AllocatorTransaction<wchar_t>& t) const;
  void WriteEncoded(AllocatorTransaction<char>& t, Encoding::Type encoding) const;

 private:
  boost::optional<BasicStackString<char, 64>> bytes_;
  boost::optional<BasicStackString<wchar_t, 64>> wide_;
};

}  // namespace detail
}  // namespace vuri
