#include "base/codecs/encoded_text_output.h"

#include <cmath>
#include <cwchar>

#include "base/strings/stringify.h"

namespace vuri {

std::ostream& EncFunction(std::ostream& os, const StringView& text) {
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString<Encoding::UTF8>(out, text.data(), text.size(), detail::BaseReplacePolicy<char>{'?'});
  return os << bytes;
}

std::ostream& EncFunction(std::ostream& os, const std::wstring& text) {
  return EncFunction(os, StringView(text));
}

std::ostream& EncFunction(std::ostream& os, const wchar_t* text) {
  return EncFunction(os, StringView(text));
}

std::ostream& EncFunction(std::ostream& os, wchar_t c) { return EncFunction(os, StringView(&c, 1)); }

namespace detail {
namespace {

bool IsWideUnit(Encoding::Type encoding) {
  return encoding == Encoding::UTF16LE || encoding == Encoding::UTF16BE;
}

void AppendEncoded(AllocatorTransaction<char>& t, Encoding::Type encoding, const wchar_t* text,
                   std::size_t count) {
  t.AppendPiece([&](const Allocator<char>& a) {
    EncodeString(a, text, count, encoding, ExceptionThrowPolicy{});
  });
}

// Characters that stay as they are in the substitute of a quoted string in
// an 8-bit code page.
bool KeptInCodePages(wchar_t c) {
  if (c == 0 || (c >= 0x20 && c <= 0x7E) || (c >= 0x0410 && c <= 0x044F)) return true;
  switch (c) {
    case 0x00A9: case 0x00AB: case 0x00AD: case 0x00B0: case 0x00B1: case 0x00B7:
    case 0x00BB: case 0x0401: case 0x0404: case 0x0405: case 0x0451: case 0x0454:
    case 0x0455: case 0x0458: case 0x2013: case 0x2014: case 0x201A: case 0x201C:
    case 0x201D: case 0x201E: case 0x2026: case 0x2030: case 0x20AC: case 0x2116:
    case 0x2122:
      return true;
    default:
      return false;
  }
}

template <class String>
void AppendUnicodeEscape(String& out, std::uint32_t unit) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  out.append(L"\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 15]);
}

}  // namespace

void EncodedTextWriter::WriteChar(AllocatorTransaction<char>& t, Encoding::Type encoding, char c,
                                  wchar_t wc) {
  if (IsWideUnit(encoding)) {
    AppendEncoded(t, encoding, &wc, 1);
  } else {
    t.Append(c);
  }
}

void EncodedTextWriter::WriteQuoted(AllocatorTransaction<char>& t, Encoding::Type encoding,
                                    const wchar_t* text, std::size_t count) {
  WriteChar(t, encoding, '"', L'"');
  try {
    AppendEncoded(t, encoding, text, count);
  } catch (const EncodeException&) {
    StackString<256> substitute;
    for (std::size_t i = 0; i < count; ++i) {
      const wchar_t c = text[i];
      const bool kept = encoding == Encoding::ASCII ? static_cast<std::uint32_t>(c) < 0x80
                                                    : KeptInCodePages(c);
      if (kept) {
        substitute.push_back(c);
      } else if (static_cast<std::uint32_t>(c) > 0xFFFF && static_cast<std::uint32_t>(c) <= 0x10FFFF) {
        // Beyond the Basic Multilingual Plane: a surrogate pair of escapes.
        const std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
        AppendUnicodeEscape(substitute, 0xD800 + (v >> 10));
        AppendUnicodeEscape(substitute, 0xDC00 + (v & 0x3FF));
      } else {
        AppendUnicodeEscape(substitute, static_cast<std::uint32_t>(c) & 0xFFFF);
      }
    }
    AppendEncoded(t, encoding, substitute.data(), substitute.size());
  }
  WriteChar(t, encoding, '"', L'"');
}

void EncodedTextWriter::WriteDouble(AllocatorTransaction<char>& t, Encoding::Type encoding,
                                    double value) {
  double integral = 0;
  const double fraction = std::modf(value, &integral);
  const bool suffix = fraction == 0 && std::fabs(integral) < 1e15;
  if (IsWideUnit(encoding)) {
    StackString<64> text;
    {
      StlContainerAllocator<StackString<64>> out(text);
      AllocatorTransaction<wchar_t> wide(out);
      wide.AppendPiece([value](const Allocator<wchar_t>& a) { Stringify<double>::ToString(a, value); });
      if (suffix) wide.Append(L".0", 2);
    }
    AppendEncoded(t, encoding, text.data(), text.size());
    return;
  }
  t.AppendPiece([value](const Allocator<char>& a) { Stringify<double>::ToString(a, value); });
  if (suffix) t.Append(".0", 2);
}

void EncodedTextWriter::WriteInt64(AllocatorTransaction<char>& t, Encoding::Type encoding,
                                   long long value) {
  if (IsWideUnit(encoding)) {
    StackString<32> text;
    {
      StlContainerAllocator<StackString<32>> out(text);
      AllocatorTransaction<wchar_t> wide(out);
      wide.AppendPiece(
          [value](const Allocator<wchar_t>& a) { Stringify<long long>::ToString(a, value); });
    }
    AppendEncoded(t, encoding, text.data(), text.size());
    return;
  }
  t.AppendPiece([value](const Allocator<char>& a) { Stringify<long long>::ToString(a, value); });
}

void EncodedTextWriter::WriteText(AllocatorTransaction<char>& t, Encoding::Type encoding,
                                  const char* bytes, std::size_t byte_count, const wchar_t* wide,
                                  std::size_t wide_count) {
  if (IsWideUnit(encoding)) {
    AppendEncoded(t, encoding, wide, wide_count);
  } else {
    t.Append(bytes, byte_count);
  }
}

DualFormText::DualFormText(std::uint64_t blanks) {
  if (blanks > 0) {
    bytes_.emplace(blanks, ' ');
    wide_.emplace(blanks, L' ');
  }
}

void DualFormText::WriteWide(AllocatorTransaction<wchar_t>& t) const {
  if (wide_) t.Append(wide_->data(), wide_->size());
}

void DualFormText::WriteEncoded(AllocatorTransaction<char>& t, Encoding::Type encoding) const {
  if (bytes_) {
    EncodedTextWriter::WriteText(t, encoding, bytes_->data(), bytes_->size(), wide_->data(),
                                 wide_->size());
  }
}

}  // namespace detail
}  // namespace vuri
