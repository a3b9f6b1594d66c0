// The text form shared by AnyValue, HashTable and MixedArray: writers of the
// compact and indented layouts in wide or 8-bit output, and one reader for
// values, arrays and objects with positioned error reports. The writers
// refuse containers nested deeper than the reader takes (each array or
// object is one level of objform::NestingLevel).

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <istream>
#include <ostream>
#include <string>

#include "base/codecs/encoded_text_output.h"
#include "base/codecs/encoding.h"
#include "base/serialization/nesting_depth.h"
#include "base/strings/char_class.h"
#include "base/strings/str_utils.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"
#include "base/values/value_text_internal.h"

namespace vuri {
namespace values_detail {

// ---------------------------------------------------------------- writing

namespace {

void AppendSpaces(std::wstring& out, unsigned long n) { out.append(n, L' '); }

void AppendEscaped(std::wstring& out, const std::wstring& text) {
  bool plain = true;
  for (const wchar_t c : text) {
    if (detail::NeedsBackslashEscape(c)) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out.append(text);
    return;
  }
  StlContainerAllocator<std::wstring> a(out);
  detail::WriteEscaped(a, Escaped(StringView(text), detail::EscapeMode::Json));
}

void AppendInt(std::wstring& out, int64_t v) {
  AppendWith(out, [v](const Allocator<wchar_t>& a) { Stringify<long long>::ToString(a, v); });
}

bool NeedsPointZero(double v) { return v == std::trunc(v) && std::fabs(v) < 1e15; }

void WriteValueWide(std::wstring& out, const AnyValue& v, unsigned long indent, unsigned long level);

void WriteArrayWide(std::wstring& out, const MixedArray& array, unsigned long indent, unsigned long level) {
  const objform::NestingLevel nesting(objform::NestingLevel::kWriting);
  out.reserve(out.size() + array.Size() * 32 + 2);
  out.append(indent ? L"[\n" : L"[");
  bool first = true;
  for (const AnyValue& item : array) {
    if (!first) out.append(indent ? L",\n" : L",");
    first = false;
    AppendSpaces(out, indent * (level + 1));
    WriteValueWide(out, item, indent, level + 1);
  }
  if (indent) {
    out.push_back(L'\n');
    AppendSpaces(out, indent * level);
  }
  out.push_back(L']');
}

void WriteObjectWide(std::wstring& out, const HashTable& table, unsigned long indent, unsigned long level) {
  const objform::NestingLevel nesting(objform::NestingLevel::kWriting);
  out.reserve(out.size() + table.Size() * 32 + 2);
  out.append(indent ? L"{\n" : L"{");
  bool first = true;
  for (const auto& entry : table) {
    if (!first) out.append(indent ? L",\n" : L",");
    first = false;
    AppendSpaces(out, indent * (level + 1));
    out.push_back(L'"');
    AppendEscaped(out, entry.first);
    out.append(L"\":");
    WriteValueWide(out, entry.second, indent, level + 1);
  }
  if (indent) {
    out.push_back(L'\n');
    AppendSpaces(out, indent * level);
  }
  out.push_back(L'}');
}

[[noreturn]] void ThrowNoKind(const AnyValue& v) {
  throw AnyValueWrongTypeException(L"Тип значения AnyValue равен " + std::to_wstring(static_cast<int>(v.Type())) +
                                   L" - КРИТИЧЕСКАЯ ОШИБКА! Непредусмотренное значение типа AnyValue!");
}

void WriteValueWide(std::wstring& out, const AnyValue& v, unsigned long indent, unsigned long level) {
  switch (v.Type()) {
    case AnyValue::ValueType::Null: out.append(L"null"); break;
    case AnyValue::ValueType::Bool: out.append(v.BoolRef() ? L"true" : L"false"); break;
    case AnyValue::ValueType::Int: AppendInt(out, v.IntRef()); break;
    case AnyValue::ValueType::Float: {
      const double d = v.FloatRef();
      AppendWith(out, [d](const Allocator<wchar_t>& a) { Stringify<double>::ToString(a, d); });
      if (NeedsPointZero(v.FloatRef())) out.append(L".0");
      break;
    }
    case AnyValue::ValueType::Text:
      out.push_back(L'"');
      AppendEscaped(out, v.TextRef());
      out.push_back(L'"');
      break;
    case AnyValue::ValueType::Array: WriteArrayWide(out, v.ArrayRefUnchecked(), indent, level); break;
    case AnyValue::ValueType::Object: WriteObjectWide(out, v.ObjectRefUnchecked(), indent, level); break;
    default: ThrowNoKind(v);
  }
}

// 8-bit output through the encoded-text writer.
class EncodedWriter {
 public:
  EncodedWriter(detail::AllocatorTransaction<char>& t, Encoding::Type encoding) : t_(t), enc_(encoding) {}

  void Char(char c) { detail::EncodedTextWriter::WriteChar(t_, enc_, c, static_cast<wchar_t>(c)); }
  void Newline(unsigned long spaces) {
    Char('\n');
    for (unsigned long i = 0; i < spaces; ++i) Char(' ');
  }
  void Ascii(const char* s) {
    for (; *s; ++s) Char(*s);
  }
  void Quoted(const std::wstring& text) {
    scratch_.clear();
    AppendEscaped(scratch_, text);
    detail::EncodedTextWriter::WriteQuoted(t_, enc_, scratch_.data(), scratch_.size());
  }

  void Value(const AnyValue& v, unsigned long indent, unsigned long level) {
    switch (v.Type()) {
      case AnyValue::ValueType::Null: Ascii("null"); break;
      case AnyValue::ValueType::Bool: Ascii(v.BoolRef() ? "true" : "false"); break;
      case AnyValue::ValueType::Int: detail::EncodedTextWriter::WriteInt64(t_, enc_, v.IntRef()); break;
      case AnyValue::ValueType::Float: detail::EncodedTextWriter::WriteDouble(t_, enc_, v.FloatRef()); break;
      case AnyValue::ValueType::Text: Quoted(v.TextRef()); break;
      case AnyValue::ValueType::Array: Array(v.ArrayRefUnchecked(), indent, level); break;
      case AnyValue::ValueType::Object: Object(v.ObjectRefUnchecked(), indent, level); break;
      default: ThrowNoKind(v);
    }
  }

  void Array(const MixedArray& array, unsigned long indent, unsigned long level) {
    const objform::NestingLevel nesting(objform::NestingLevel::kWriting);
    Char('[');
    if (indent) Char('\n');
    bool first = true;
    for (const AnyValue& item : array) {
      if (!first) {
        Char(',');
        if (indent) Char('\n');
      }
      first = false;
      Indent(indent * (level + 1));
      Value(item, indent, level + 1);
    }
    if (indent) Newline(indent * level);
    Char(']');
  }

  void Object(const HashTable& table, unsigned long indent, unsigned long level) {
    const objform::NestingLevel nesting(objform::NestingLevel::kWriting);
    Char('{');
    if (indent) Char('\n');
    bool first = true;
    for (const auto& entry : table) {
      if (!first) {
        Char(',');
        if (indent) Char('\n');
      }
      first = false;
      Indent(indent * (level + 1));
      Quoted(entry.first);
      Char(':');
      Value(entry.second, indent, level + 1);
    }
    if (indent) Newline(indent * level);
    Char('}');
  }

 private:
  void Indent(unsigned long spaces) {
    if (spaces) detail::DualFormText(spaces).WriteEncoded(t_, enc_);
  }

  detail::AllocatorTransaction<char>& t_;
  Encoding::Type enc_;
  std::wstring scratch_;
};

// Writes the 8-bit text. Every encoding maps characters one by one, so the
// wide text encoded at once gives the same bytes as writing it text by text;
// only when some text cannot be encoded are the texts written one by one,
// with "\uXXXX" substitutes where they need them.
template <class Fn>
BinaryStringView WriteEncoded(const Allocator<char>& sink, Encoding::Type encoding, const std::wstring& wide,
                              Fn&& fn) {
  const uint64_t start = sink.Start();
  uint64_t written = 0;
  bool encoded = false;
  try {
    detail::AllocatorTransaction<char> t(sink);
    t.AppendPiece([&](const Allocator<char>& a) {
      EncodeString(a, wide.data(), wide.size(), encoding, ExceptionThrowPolicy{});
    });
    written = t.Written();
    encoded = true;
  } catch (const EncodeException&) {
  }
  sink.SetStart(start);
  if (encoded) return BinaryStringView(sink.Data() + start, written);
  {
    detail::AllocatorTransaction<char> t(sink);
    EncodedWriter w(t, encoding);
    fn(w);
    written = t.Written();
  }
  sink.SetStart(start);
  return BinaryStringView(sink.Data() + start, written);
}

StringView WriteWide(const Allocator<wchar_t>& sink, const std::wstring& text) {
  sink.Write(text.data(), text.size());
  return StringView(sink.PieceData(), sink.PieceSize());
}

}  // namespace

std::wstring WriteText(const AnyValue& v, unsigned long indent, unsigned long level) {
  std::wstring out;
  WriteValueWide(out, v, indent, level);
  return out;
}
std::wstring WriteText(const MixedArray& v, unsigned long indent, unsigned long level) {
  std::wstring out;
  WriteArrayWide(out, v, indent, level);
  return out;
}
std::wstring WriteText(const HashTable& v, unsigned long indent, unsigned long level) {
  std::wstring out;
  WriteObjectWide(out, v, indent, level);
  return out;
}

// ---------------------------------------------------------------- reading

namespace {

const wchar_t kValueTemplate[] = L"не соответствует JSON-формату";
const wchar_t kArrayTemplate[] = L"не соответствует формату JSON-массива";
const wchar_t kObjectTemplate[] = L"не соответствует формату JSON-объекта";

const wchar_t kDepthExceeded[] = L"Превышена допустимая глубина вложенности";

}  // namespace

std::wstring Excerpt(StringView text, uint64_t pos) {
  const uint64_t from = pos > kExcerptRadius ? pos - kExcerptRadius : 0;
  const uint64_t to = std::min<uint64_t>(text.size(), pos + kExcerptRadius);
  std::wstring out;
  if (from > 0) out.push_back(L'…');
  if (from < to) out.append(text.data() + from, to - from);
  if (to < text.size()) out.push_back(L'…');
  return out;
}

std::wstring ErrorMessage(const wchar_t* kind, StringView text, uint64_t pos, const wchar_t* detail) {
  return L"Строка \"" + Excerpt(text, pos) + L"\" в позиции " + std::to_wstring(pos) + L" " + kind + L":\n" +
         detail;
}

class Reader {
 public:
  Reader(StringView text, const ValueErrorCallback& on_error) : text_(text), on_error_(on_error) {}

  uint64_t Value(uint64_t pos, AnyValue& out);
  uint64_t Array(uint64_t pos, MixedArray::Elements& items);
  uint64_t Object(uint64_t pos, HashTable::Map& entries);

 private:
  // The position of an error found where the text ran out.
  uint64_t LastIndex() const { return text_.size() ? text_.size() - 1 : 0; }
  uint64_t Skip(uint64_t from) const { return str_utils::SkipWhiteSpaces(text_, from); }
  uint64_t Report(const wchar_t* kind, uint64_t pos, const wchar_t* detail) {
    on_error_(ErrorMessage(kind, text_, pos, detail));
    return AnyValue::NPOS;
  }
  bool Word(uint64_t i, const wchar_t* lower) const {
    const size_t n = std::wcslen(lower);
    if (text_.size() - i < n) return false;
    for (size_t k = 0; k < n; ++k) {
      const wchar_t c = text_.data()[i + k];
      if (c != lower[k] && c != lower[k] - (L'a' - L'A')) return false;
    }
    return true;
  }
  std::wstring Unescaped(uint64_t open, uint64_t close) const {
    const StringView inner(text_.data() + open + 1, close - open - 1);
    if (!inner.contains(L'\\')) return inner.to_string();
    return str_utils::UnescapeSequence(inner);
  }

  StringView text_;
  const ValueErrorCallback& on_error_;
  unsigned depth_ = 0;
};

uint64_t Reader::Value(uint64_t pos, AnyValue& out) {
  const uint64_t i = pos < text_.size() ? Skip(pos) : str_utils::npos;
  if (i == str_utils::npos) return Report(kValueTemplate, LastIndex(), L"Передана пустая строка");
  const wchar_t c = text_.data()[i];
  switch (c) {
    case L'"': {
      const uint64_t close = str_utils::FindClosingQuote(text_, i);
      if (close == str_utils::npos) {
        return Report(kValueTemplate, i, L"Для строкового значения не найдена закрывающая кавычка");
      }
      out = Unescaped(i, close);
      return close;
    }
    case L't':
    case L'T':
      if (!Word(i, L"true")) return Report(kValueTemplate, i, L"Ожидался true-литерал");
      out = true;
      return i + 3;
    case L'f':
    case L'F':
      if (!Word(i, L"false")) return Report(kValueTemplate, i, L"Ожидался false-литерал");
      out = false;
      return i + 4;
    case L'n':
    case L'N':
      if (!Word(i, L"null")) return Report(kValueTemplate, i, L"Ожидался null-литерал");
      out = nullptr;
      return i + 3;
    case L'[': {
      MixedArray::Elements items;
      const uint64_t end = Array(i, items);
      if (end == AnyValue::NPOS) return end;
      MixedArray array;
      ValueAccess::Items(array).swap(items);
      out = std::move(array);
      return end;
    }
    case L'{': {
      HashTable::Map entries;
      const uint64_t end = Object(i, entries);
      if (end == AnyValue::NPOS) return end;
      HashTable table;
      ValueAccess::Entries(table).swap(entries);
      out = std::move(table);
      return end;
    }
    default: break;
  }
  if (!str_utils::IsDecimalNumber(c)) return Report(kValueTemplate, i, L"Ожидался числовой литерал");
  uint64_t end = str_utils::EndOfDecimalNumber(text_, i);
  if (end == str_utils::npos) end = text_.size();
  const StringView run(text_.data() + i, end - i);
  bool floating = false;
  for (const wchar_t ch : run) floating = floating || ch == L'.' || ch == L'e' || ch == L'E';
  try {
    if (floating) {
      out = DeStringify<double>::FromString(run);
    } else {
      out = static_cast<long long>(DeStringify<long long>::FromString(run));
    }
  } catch (const Exception&) {
    return Report(kValueTemplate, i,
                  floating ? L"Не удалось разобрать значение вещественного литерала"
                           : L"Не удалось разобрать значение целочисленного литерала");
  }
  return end - 1;
}

uint64_t Reader::Array(uint64_t pos, MixedArray::Elements& items) {
  uint64_t p = pos < text_.size() ? Skip(pos) : str_utils::npos;
  if (p == str_utils::npos || text_.data()[p] != L'[') {
    return Report(kArrayTemplate, p == str_utils::npos ? LastIndex() : p, L"Отсутствует открывающий символ '['");
  }
  if (depth_ >= AnyValue::MAX_DEPTH) return Report(kArrayTemplate, p, kDepthExceeded);
  ++depth_;
  bool first = true;
  for (;;) {
    uint64_t i = Skip(p + 1);
    if (i == str_utils::npos) {
      return Report(kArrayTemplate, LastIndex(),
                    L"Не удалось прочитать следующее значение массива из строки. Отсутствует закрывающий "
                    L"символ ']'");
    }
    if (text_.data()[i] == L']') {
      --depth_;
      return i;
    }
    if (!first) {
      if (text_.data()[i] != L',') {
        return Report(kArrayTemplate, i,
                      L"Не удалось прочитать разделитель между значениями массива из строки. Отсутствует "
                      L"символ ','");
      }
      const uint64_t next = Skip(i + 1);
      i = next == str_utils::npos ? text_.size() : next;
    }
    items.emplace_back();
    p = Value(i, items.back());
    if (p == AnyValue::NPOS) return p;
    if (p >= text_.size()) {
      return Report(kArrayTemplate, LastIndex(),
                    L"Не удалось прочитать значение массива из строки. Считанная строка не является массивом");
    }
    first = false;
  }
}

uint64_t Reader::Object(uint64_t pos, HashTable::Map& entries) {
  static const wchar_t kOpenKey[] =
      L"Ошибка функции разбора строки, ожидалась открывающая кавычка ключа ассоциативного массива";
  uint64_t p = pos < text_.size() ? Skip(pos) : str_utils::npos;
  if (p == str_utils::npos || text_.data()[p] != L'{') {
    return Report(kObjectTemplate, p == str_utils::npos ? LastIndex() : p, L"Нет открывающей скобки {");
  }
  if (depth_ >= AnyValue::MAX_DEPTH) return Report(kObjectTemplate, p, kDepthExceeded);
  ++depth_;
  bool first = true;
  for (;;) {
    uint64_t i = Skip(p + 1);
    if (i == str_utils::npos) return Report(kObjectTemplate, LastIndex(), L"Не найдена закрывающая скобка '}'");
    if (text_.data()[i] == L'}') {
      --depth_;
      return i;
    }
    if (!first) {
      if (text_.data()[i] != L',') {
        return Report(kObjectTemplate, i, L"Ожидается разделитель между элементами в виде запятой ','");
      }
      i = Skip(i + 1);
      if (i == str_utils::npos) return Report(kObjectTemplate, LastIndex(), kOpenKey);
    }
    if (text_.data()[i] != L'"') return Report(kObjectTemplate, i, kOpenKey);
    const uint64_t close = str_utils::FindClosingQuote(text_, i);
    if (close == str_utils::npos) {
      return Report(kObjectTemplate, i,
                    L"Ошибка функции разбора строки, ожидалась закрывающая кавычка ключа ассоциативного массива");
    }
    std::wstring key = Unescaped(i, close);
    const uint64_t colon = Skip(close + 1);
    if (colon == str_utils::npos || text_.data()[colon] != L':') {
      return Report(kObjectTemplate, colon == str_utils::npos ? LastIndex() : colon,
                    L"Ожидается разделитель между ключом и значением ':'");
    }
    AnyValue value;
    p = Value(colon + 1, value);
    if (p == AnyValue::NPOS) return p;
    entries.emplace(std::move(key), std::move(value));  // the first of repeated keys wins
    first = false;
  }
}

template <class Ex>
ValueErrorCallback OrThrow(ValueErrorCallback on_error) {
  if (on_error) return on_error;
  return [](const std::wstring& message) { throw Ex(message); };
}

std::wstring Decode(BinaryStringView text, Encoding::Type encoding) {
  std::wstring wide;
  wide.reserve(text.size());  // no encoding has more characters than bytes
  StlContainerAllocator<std::wstring> a(wide);
  DecodeString(a, text.data(), text.size(), encoding, ExceptionThrowPolicy{});
  return wide;
}

std::string EncodeUtf8(const std::wstring& text) {
  std::string bytes;
  StlContainerAllocator<std::string> a(bytes);
  EncodeString<Encoding::UTF8>(a, text.data(), text.size(), ExceptionThrowPolicy{});
  return bytes;
}

}  // namespace values_detail

using values_detail::Decode;
using values_detail::EncodeUtf8;
using values_detail::OrThrow;
using values_detail::Reader;
using values_detail::WriteEncoded;
using values_detail::WriteText;
using values_detail::WriteWide;

// ---------------------------------------------------------------- AnyValue

std::wstring AnyValue::ToString() const { return WriteText(*this, 0, 0); }
StringView AnyValue::ToString(const Allocator<wchar_t>& sink) const { return WriteWide(sink, WriteText(*this, 0, 0)); }
BinaryStringView AnyValue::ToString(const Allocator<char>& sink, Encoding::Type encoding) const {
  return ToStringWithIndent(sink, encoding, 0, 0);
}
StringView AnyValue::ToHumanReadableString(const Allocator<wchar_t>& sink, unsigned long indent) const {
  return WriteWide(sink, WriteText(*this, indent, 0));
}
BinaryStringView AnyValue::ToHumanReadableString(const Allocator<char>& sink, Encoding::Type encoding,
                                                 unsigned long indent) const {
  return ToStringWithIndent(sink, encoding, indent, 0);
}
StringView AnyValue::ToStringWithIndent(const Allocator<wchar_t>& sink, unsigned long indent,
                                        unsigned long level) const {
  return WriteWide(sink, WriteText(*this, indent, level));
}
BinaryStringView AnyValue::ToStringWithIndent(const Allocator<char>& sink, Encoding::Type encoding,
                                              unsigned long indent, unsigned long level) const {
  return WriteEncoded(sink, encoding, WriteText(*this, indent, level),
                      [&](values_detail::EncodedWriter& w) { w.Value(*this, indent, level); });
}

unsigned long AnyValue::ReadFrom(const StringView& text, unsigned long pos, ValueErrorCallback on_error) {
  const ValueErrorCallback callback = OrThrow<AnyValueBadStringException>(std::move(on_error));
  Reader reader(text, callback);
  AnyValue read;
  const uint64_t end = reader.Value(pos, read);
  if (end != NPOS) *this = std::move(read);
  return end;
}
unsigned long AnyValue::ReadFrom(const std::wstring& text, unsigned long pos, ValueErrorCallback on_error) {
  return ReadFrom(StringView(text), pos, std::move(on_error));
}
unsigned long AnyValue::FromString(const StringView& text, ValueErrorCallback on_error) {
  return ReadFrom(text, 0, std::move(on_error));
}
unsigned long AnyValue::FromString(const std::wstring& text, ValueErrorCallback on_error) {
  return ReadFrom(StringView(text), 0, std::move(on_error));
}
unsigned long AnyValue::FromString(const BinaryStringView& text, Encoding::Type encoding,
                                   ValueErrorCallback on_error) {
  const std::wstring wide = Decode(text, encoding);
  return ReadFrom(StringView(wide), 0, std::move(on_error));
}
unsigned long AnyValue::FromString(const std::string& text, Encoding::Type encoding, ValueErrorCallback on_error) {
  return FromString(BinaryStringView(text), encoding, std::move(on_error));
}

void Stringify<AnyValue>::ToString(const Allocator<wchar_t>& sink, const AnyValue& value) { value.ToString(sink); }
AnyValue DeStringify<AnyValue>::FromString(const StringView& text) {
  AnyValue value;
  value.FromString(text, nullptr);
  return value;
}

std::ostream& operator<<(std::ostream& out, const AnyValue& value) { return out << EncodeUtf8(value.ToString()); }
std::wostream& operator<<(std::wostream& out, const AnyValue& value) { return out << value.ToString(); }
std::istream& operator>>(std::istream& in, AnyValue& value) {
  std::string word;
  if (in >> word) value.FromString(word, Encoding::UTF8, nullptr);
  return in;
}
std::wistream& operator>>(std::wistream& in, AnyValue& value) {
  std::wstring word;
  if (in >> word) value.FromString(word, nullptr);
  return in;
}

// ---------------------------------------------------------------- MixedArray

std::wstring MixedArray::ToString() const { return WriteText(*this, 0, 0); }
StringView MixedArray::ToString(const Allocator<wchar_t>& sink) const { return WriteWide(sink, WriteText(*this, 0, 0)); }
BinaryStringView MixedArray::ToString(const Allocator<char>& sink, Encoding::Type encoding) const {
  return ToStringWithIndent(sink, encoding, 0, 0);
}
StringView MixedArray::ToHumanReadableString(const Allocator<wchar_t>& sink, unsigned long indent) const {
  return WriteWide(sink, WriteText(*this, indent, 0));
}
BinaryStringView MixedArray::ToHumanReadableString(const Allocator<char>& sink, Encoding::Type encoding,
                                                   unsigned long indent) const {
  return ToStringWithIndent(sink, encoding, indent, 0);
}
StringView MixedArray::ToStringWithIndent(const Allocator<wchar_t>& sink, unsigned long indent,
                                          unsigned long level) const {
  return WriteWide(sink, WriteText(*this, indent, level));
}
BinaryStringView MixedArray::ToStringWithIndent(const Allocator<char>& sink, Encoding::Type encoding,
                                                unsigned long indent, unsigned long level) const {
  return WriteEncoded(sink, encoding, WriteText(*this, indent, level),
                      [&](values_detail::EncodedWriter& w) { w.Array(*this, indent, level); });
}

unsigned long MixedArray::ReadFrom(const StringView& text, unsigned long pos, ValueErrorCallback on_error) {
  const ValueErrorCallback callback = OrThrow<MixedArrayBadStringException>(std::move(on_error));
  Reader reader(text, callback);
  Elements items;
  const uint64_t end = reader.Array(pos, items);
  if (end != NPOS) OwnBlock().items.swap(items);
  return end;
}
unsigned long MixedArray::ReadFrom(const std::wstring& text, unsigned long pos, ValueErrorCallback on_error) {
  return ReadFrom(StringView(text), pos, std::move(on_error));
}
unsigned long MixedArray::FromString(const StringView& text, ValueErrorCallback on_error) {
  return ReadFrom(text, 0, std::move(on_error));
}
unsigned long MixedArray::FromString(const std::wstring& text, ValueErrorCallback on_error) {
  return ReadFrom(StringView(text), 0, std::move(on_error));
}
unsigned long MixedArray::FromString(const BinaryStringView& text, Encoding::Type encoding,
                                     ValueErrorCallback on_error) {
  const std::wstring wide = Decode(text, encoding);
  return ReadFrom(StringView(wide), 0, std::move(on_error));
}
unsigned long MixedArray::FromString(const std::string& text, Encoding::Type encoding, ValueErrorCallback on_error) {
  return FromString(BinaryStringView(text), encoding, std::move(on_error));
}

void Stringify<MixedArray>::ToString(const Allocator<wchar_t>& sink, const MixedArray& value) {
  value.ToString(sink);
}
MixedArray DeStringify<MixedArray>::FromString(const StringView& text) {
  MixedArray value;
  value.FromString(text, nullptr);
  return value;
}

std::ostream& operator<<(std::ostream& out, const MixedArray& value) { return out << EncodeUtf8(value.ToString()); }
std::istream& operator>>(std::istream& in, MixedArray& value) {
  std::string word;
  if (in >> word) value.FromString(word, Encoding::UTF8, nullptr);
  return in;
}

// ---------------------------------------------------------------- HashTable

std::wstring HashTable::ToString() const { return WriteText(*this, 0, 0); }
StringView HashTable::ToString(const Allocator<wchar_t>& sink) const { return WriteWide(sink, WriteText(*this, 0, 0)); }
BinaryStringView HashTable::ToString(const Allocator<char>& sink, Encoding::Type encoding) const {
  return ToStringWithIndent(sink, encoding, 0, 0);
}
StringView HashTable::ToHumanReadableString(const Allocator<wchar_t>& sink, unsigned long indent) const {
  return WriteWide(sink, WriteText(*this, indent, 0));
}
BinaryStringView HashTable::ToHumanReadableString(const Allocator<char>& sink, Encoding::Type encoding,
                                                  unsigned long indent) const {
  return ToStringWithIndent(sink, encoding, indent, 0);
}
StringView HashTable::ToStringWithIndent(const Allocator<wchar_t>& sink, unsigned long indent,
                                         unsigned long level) const {
  return WriteWide(sink, WriteText(*this, indent, level));
}
BinaryStringView HashTable::ToStringWithIndent(const Allocator<char>& sink, Encoding::Type encoding,
                                               unsigned long indent, unsigned long level) const {
  return WriteEncoded(sink, encoding, WriteText(*this, indent, level),
                      [&](values_detail::EncodedWriter& w) { w.Object(*this, indent, level); });
}

unsigned long HashTable::ReadFrom(const StringView& text, unsigned long pos, ValueErrorCallback on_error) {
  const ValueErrorCallback callback = OrThrow<HashTableBadStringException>(std::move(on_error));
  Reader reader(text, callback);
  Map entries;
  const uint64_t end = reader.Object(pos, entries);
  if (end != NPOS) OwnBlock().entries.swap(entries);
  return end;
}
unsigned long HashTable::ReadFrom(const std::wstring& text, unsigned long pos, ValueErrorCallback on_error) {
  return ReadFrom(StringView(text), pos, std::move(on_error));
}
unsigned long HashTable::FromString(const StringView& text, ValueErrorCallback on_error) {
  return ReadFrom(text, 0, std::move(on_error));
}
unsigned long HashTable::FromString(const std::wstring& text, ValueErrorCallback on_error) {
  return ReadFrom(StringView(text), 0, std::move(on_error));
}
unsigned long HashTable::FromString(const BinaryStringView& text, Encoding::Type encoding,
                                    ValueErrorCallback on_error) {
  const std::wstring wide = Decode(text, encoding);
  return ReadFrom(StringView(wide), 0, std::move(on_error));
}
unsigned long HashTable::FromString(const std::string& text, Encoding::Type encoding, ValueErrorCallback on_error) {
  return FromString(BinaryStringView(text), encoding, std::move(on_error));
}

void Stringify<HashTable>::ToString(const Allocator<wchar_t>& sink, const HashTable& value) { value.ToString(sink); }
HashTable DeStringify<HashTable>::FromString(const StringView& text) {
  HashTable value;
  value.FromString(text, nullptr);
  return value;
}

std::ostream& operator<<(std::ostream& out, const HashTable& value) { return out << EncodeUtf8(value.ToString()); }
std::wostream& operator<<(std::wostream& out, const HashTable& value) { return out << value.ToString(); }
std::istream& operator>>(std::istream& in, HashTable& value) {
  std::string word;
  if (in >> word) value.FromString(word, Encoding::UTF8, nullptr);
  return in;
}
std::wistream& operator>>(std::wistream& in, HashTable& value) {
  std::wstring word;
  if (in >> word) value.FromString(word, nullptr);
  return in;
}

}  // namespace vuri
