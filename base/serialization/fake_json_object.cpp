#include "base/serialization/fake_json_object.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/codecs/base64.h"
#include "base/codecs/utf8_basic.h"
#include "base/http/rpc_file.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace testing {
namespace {

// Decodes into `out`, reusing its storage.
void FromUtf8(const char* data, std::size_t size, std::wstring& out) {
  out.clear();
  StlContainerAllocator<std::wstring> a(out);
  WriteDecodedUtf8(a, BinaryStringView(data, size));
}

std::wstring FromUtf8(const char* data, std::size_t size) {
  std::wstring out;
  FromUtf8(data, size, out);
  return out;
}

const rapidjson::Value& V(const void* p) { return *static_cast<const rapidjson::Value*>(p); }

[[noreturn]] void WrongKind(const char* what) {
  throw Exception(L"JSON node is not " + FromUtf8(what, std::char_traits<char>::length(what)));
}

// The parser leaves numbers unconverted: a number is a string value whose
// text is the number as the document spells it, in place in the parsed
// buffer. A JSON string's text starts after its opening quote; a number's
// never does (a value follows a bracket, a comma, a colon or blank), and the
// buffer starts with a blank, so the byte before the text tells them apart.
bool IsNumber(const rapidjson::Value& v) { return v.IsString() && v.GetString()[-1] != '"'; }
bool IsText(const rapidjson::Value& v) { return v.IsString() && v.GetString()[-1] == '"'; }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight digit characters loaded as a word, the first in the lowest byte:
// true with their value, false when a byte is not a digit.
bool EightDigits(std::uint64_t word, std::uint64_t& value) {
  if ((((word & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
       (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u)) != 0) {
    return false;
  }
  // Pairs, then fours, then eight.
  word -= 0x3030303030303030u;
  word = word * 10 + (word >> 8);
  value = (((word & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
           (((word >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
          32;
  return true;
}
#endif

// A number text without fraction or exponent whose magnitude fits 64 bits
// unsigned: true, with its sign and magnitude. The parser has checked the
// JSON number grammar already.
// Inline, as Int64Of: a cell's reader keeps the sign and the magnitude in
// registers.
inline __attribute__((always_inline)) bool IntegerOf(const rapidjson::Value& v, bool& negative,
                                                     std::uint64_t& magnitude) {
  const char* p = v.GetString();
  std::size_t n = v.GetStringLength();
  negative = *p == '-';
  if (negative) ++p, --n;
  if (n > 20) return false;
  magnitude = 0;
  std::size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (n >= 8 && n <= 16) {
    // The first eight bytes and the last eight, those of the last that the
    // first took already turned to leading zeros.
    static constexpr std::uint64_t kPowers[9] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};
    const std::size_t rest = n - 8;
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + rest, 8);
    const std::uint64_t taken = rest < 8 ? ~std::uint64_t{0} >> (8 * rest) : 0;
    tail = (tail & ~taken) | (0x3030303030303030u & taken);
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    if (!EightDigits(head, high) || !EightDigits(tail, low)) return false;
    magnitude = high * kPowers[rest] + low;
    return true;
  }
  // Eight digits at a time while they fit (below 10^16 no sum overflows).
  for (; i + 8 <= n && i < 16; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    std::uint64_t eight = 0;
    if (!EightDigits(word, eight)) return false;
    magnitude = magnitude * 100000000u + eight;
  }
#endif
  for (; i < n; ++i) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(p[i])) - '0';
    if (digit > 9) return false;
    // Nineteen digits always fit; only a twentieth can overflow.
    if (i == 19 && magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
}

// A number that fits 64 bits signed (-0 among them), as rapidjson's parser
// types it.
inline __attribute__((always_inline)) bool Int64Of(const rapidjson::Value& v, long long& value) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!IntegerOf(v, negative, magnitude)) return false;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (negative ? magnitude > kLimit : magnitude >= kLimit) return false;
  value = static_cast<long long>(negative ? std::uint64_t{0} - magnitude : magnitude);
  return true;
}

bool Uint64Of(const rapidjson::Value& v, unsigned long long& value) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!IntegerOf(v, negative, magnitude) || (negative && magnitude != 0)) return false;
  value = magnitude;
  return true;
}

double DoubleOf(const rapidjson::Value& v) {
  long long integer = 0;
  if (Int64Of(v, integer)) return static_cast<double>(integer);
  unsigned long long unsigned_integer = 0;
  if (Uint64Of(v, unsigned_integer)) return static_cast<double>(unsigned_integer);
  return vuri::detail::ParseDouble(BinaryStringView(v.GetString(), v.GetStringLength()));
}

// The document's own spelling of a number (ASCII) into `out`.
void NumberText(const rapidjson::Value& v, std::wstring& out) {
  const char* p = v.GetString();
  const std::size_t n = v.GetStringLength();
  // Every character is written below: only room past the present length
  // needs the fill of resize.
  if (out.size() >= n) {
    out.erase(n);
  } else {
    out.resize(n);
  }
  wchar_t* w = &out[0];
  for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<unsigned char>(p[i]);
}

// The member `key` of an object, or null. Keys are compared as UTF-8 bytes.
const rapidjson::Value* FindMember(const rapidjson::Value& object, const StringView& key) {
  bool ascii = true;
  for (wchar_t c : key) ascii = ascii && c >= 0 && c < 0x80;
  std::string utf8;
  if (!ascii) vuri::detail::AppendUtf8Replacing(key, utf8);
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    const char* name = it->name.GetString();
    const std::size_t n = it->name.GetStringLength();
    bool equal = false;
    if (ascii) {
      equal = n == key.size();
      for (std::size_t i = 0; equal && i < n; ++i) {
        equal = static_cast<unsigned char>(name[i]) == static_cast<unsigned>(key.data()[i]);
      }
    } else {
      equal = utf8.size() == n && utf8.compare(0, n, name, n) == 0;
    }
    if (equal) return &it->value;
  }
  return nullptr;
}

}  // namespace

// ---- writer ------------------------------------------------------------------------

struct JsonObjectWriter::Impl {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer{buffer};
  std::string utf8;  // the last text converted, kept for its storage

  const std::string& Utf8(const StringView& text) {
    utf8.clear();
    vuri::detail::AppendUtf8Replacing(text, utf8);
    return utf8;
  }
};

JsonObjectWriter::JsonObjectWriter(int protocol_version) : impl_(new Impl), version_(protocol_version) {}
JsonObjectWriter::~JsonObjectWriter() = default;

std::string JsonObjectWriter::Text() const { return std::string(impl_->buffer.GetString(), impl_->buffer.GetSize()); }

void JsonObjectWriter::WriteInt(long long value) { impl_->writer.Int64(value); }
void JsonObjectWriter::WriteUInt(unsigned long long value) { impl_->writer.Uint64(value); }
void JsonObjectWriter::WriteString(const StringView& text) {
  const std::string& bytes = impl_->Utf8(text);
  impl_->writer.String(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
}
void JsonObjectWriter::WriteNumber(const StringView& text) {
  const std::string& bytes = impl_->Utf8(text);
  impl_->writer.RawValue(bytes.data(), bytes.size(), rapidjson::kNumberType);
}
void JsonObjectWriter::WriteBool(bool value) { impl_->writer.Bool(value); }
void JsonObjectWriter::WriteFloat(float value, int precision) {
  if (precision < 0) {
    // The shortest text that reads back as the same float.
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
      if (std::strtof(text, nullptr) == value) break;
    }
    impl_->writer.RawValue(text, std::char_traits<char>::length(text), rapidjson::kNumberType);
    return;
  }
  WriteDouble(value, precision);
}
void JsonObjectWriter::WriteDouble(double value, int precision) {
  if (precision < 0) {
    impl_->writer.Double(value);
    return;
  }
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f", precision, value);
  impl_->writer.RawValue(text, static_cast<std::size_t>(n), rapidjson::kNumberType);
}
void JsonObjectWriter::WriteFile(const RpcFile& file) {
  std::string bytes;
  if (const auto& stream = file.GetStream()) {
    stream->clear();
    stream->seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
  }
  WriteString(StringView(StrToBase64(bytes, false)));
}
void JsonObjectWriter::WriteNull() { impl_->writer.Null(); }
void JsonObjectWriter::WriteBinary(std::istream& in) {
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WriteString(StringView(StrToBase64(bytes, false)));
}
void JsonObjectWriter::BeginObject() { impl_->writer.StartObject(); }
void JsonObjectWriter::EndObject() { impl_->writer.EndObject(); }
void JsonObjectWriter::BeginMember(const StringView& key) {
  const std::string& bytes = impl_->Utf8(key);
  impl_->writer.Key(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
}
void JsonObjectWriter::EndMember(const StringView&) {}
void JsonObjectWriter::BeginArray() { impl_->writer.StartArray(); }
void JsonObjectWriter::EndArray() { impl_->writer.EndArray(); }

// ---- reader ------------------------------------------------------------------------

// The parsed tree and the buffer that its strings and numbers point into.
// The tree's memory comes in chunks sized from the text (a value takes 16
// bytes; a compact text has about one per two to four bytes), so that a
// large document takes a few allocations instead of one per 64 KiB; the
// parse stack starts large enough for arrays of one element per 16 bytes.
struct JsonObjectReader::Node {
  explicit Node(std::size_t text_size)
      : pool(std::max<std::size_t>(kMinChunk, text_size * 2)),
        document(&pool, std::max<std::size_t>(kMinStack, text_size)) {}

  static constexpr std::size_t kMinChunk = 1024;
  static constexpr std::size_t kMinStack = 1024;

  std::string buffer;
  rapidjson::MemoryPoolAllocator<> pool;  // before the document: outlives it
  rapidjson::Document document;
};

JsonObjectReader::JsonObjectReader(const std::string& json, int protocol_version) : version_(protocol_version) {
  // The text is parsed up to its terminating zero: a zero byte inside it is
  // refused, as a parse of the whole text would.
  const std::size_t zero = json.find('\0');
  if (zero != std::string::npos) throw Exception(L"JSON parse error: zero byte at " + std::to_wstring(zero));
  auto node = std::make_shared<Node>(json.size());
  // A leading blank: every text has a byte before it (see IsNumber).
  node->buffer.reserve(json.size() + 2);
  node->buffer += ' ';
  node->buffer += json;
  char* text = &node->buffer[1];
  // Iteratively: a document nested deeper than the stack allows is parsed
  // all the same (the readers of nested values refuse it past their limit).
  node->document.ParseInsitu<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag>(text);
  if (node->document.HasParseError()) {
    const char* message = rapidjson::GetParseError_En(node->document.GetParseError());
    throw Exception(L"JSON parse error: " + FromUtf8(message, std::char_traits<char>::length(message)) +
                    L" at " + std::to_wstring(node->document.GetErrorOffset()));
  }
  value_ = static_cast<const rapidjson::Value*>(&node->document);
  document_ = std::move(node);
}

JsonObjectReader::JsonObjectReader(std::shared_ptr<const void> document, const void* value, int protocol_version)
    : document_(std::move(document)), value_(value), version_(protocol_version) {}

JsonObjectReader::~JsonObjectReader() = default;

IObjectReader::NodeKind JsonObjectReader::GetNodeKind() const {
  // By rapidjson's type number (null, false, true, object, array, string,
  // number), one look-up instead of a chain of tests.
  static constexpr NodeKind kKinds[8] = {nkNULL, nkSCALAR, nkSCALAR, nkOBJECT, nkARRAY, nkSCALAR, nkSCALAR, nkSCALAR};
  static_assert(rapidjson::kNullType == 0 && rapidjson::kObjectType == 3 && rapidjson::kArrayType == 4 &&
                    rapidjson::kNumberType == 6,
                "rapidjson's type numbers");
  return kKinds[static_cast<unsigned>(V(value_).GetType()) & 7u];
}

IObjectReader::ScalarKind JsonObjectReader::GetScalarKind() const {
  const rapidjson::Value& v = V(value_);
  if (v.IsBool()) return skBOOL;
  if (IsNumber(v)) {
    long long integer = 0;
    return Int64Of(v, integer) ? skINTEGER : skDOUBLE;
  }
  if (v.IsString()) return skSTRING;
  return skUNKNOWN;
}

void JsonObjectReader::Read(std::wstring& value) const {
  const rapidjson::Value& v = V(value_);
  if (!IsText(v)) WrongKind("a string");
  FromUtf8(v.GetString(), v.GetStringLength(), value);
}
void JsonObjectReader::Read(long long& value) const {
  const rapidjson::Value& v = V(value_);
  if (!IsNumber(v) || !Int64Of(v, value)) WrongKind("a 64-bit integer");
}
void JsonObjectReader::Read(unsigned long long& value) const {
  const rapidjson::Value& v = V(value_);
  if (!IsNumber(v) || !Uint64Of(v, value)) WrongKind("an unsigned 64-bit integer");
}
void JsonObjectReader::Read(double& value) const {
  const rapidjson::Value& v = V(value_);
  if (!IsNumber(v)) WrongKind("a number");
  value = DoubleOf(v);
}
void JsonObjectReader::Read(bool& value) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsBool()) WrongKind("a boolean");
  value = v.GetBool();
}
void JsonObjectReader::Read(std::ostream& out) const {
  std::wstring text;
  Read(text);
  Base64ToBin(out, text.c_str(), text.size());
}
void JsonObjectReader::Read(RpcFile& value) const {
  auto stream = std::make_shared<std::stringstream>();
  Read(*stream);
  const auto size = static_cast<std::uint64_t>(stream->str().size());
  value.SetStream(stream, size);
}
void JsonObjectReader::ReadString(std::wstring& value) const {
  const rapidjson::Value& v = V(value_);
  if (IsNumber(v)) {
    NumberText(v, value);
  } else if (v.IsString()) {
    FromUtf8(v.GetString(), v.GetStringLength(), value);
  } else if (v.IsBool()) {
    value = v.GetBool() ? L"true" : L"false";
  } else if (v.IsNull()) {
    value = L"null";
  } else {
    WrongKind("a scalar");
  }
}
bool JsonObjectReader::HasMember(const StringView& key) const {
  const rapidjson::Value& v = V(value_);
  return v.IsObject() && FindMember(v, key) != nullptr;
}
bool JsonObjectReader::HasElement(unsigned long index) const {
  const rapidjson::Value& v = V(value_);
  return v.IsArray() && index < v.Size();
}
int JsonObjectReader::ProtocolVersion() const { return version_; }
unsigned long JsonObjectReader::NumberOfChildItems() const {
  const rapidjson::Value& v = V(value_);
  if (v.IsArray()) return v.Size();
  if (v.IsObject()) return v.MemberCount();
  return 0;
}

void JsonObjectReader::DoIterateObject(const MemberCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsObject()) WrongKind("an object");
  // One key text and one child reader serve every member: a callback keeps
  // neither.
  std::wstring key;
  JsonObjectReader child(Child(), nullptr, version_);
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    FromUtf8(it->name.GetString(), it->name.GetStringLength(), key);
    child.value_ = &it->value;
    callback(StringView(key), child);
  }
}
inline __attribute__((always_inline)) void JsonObjectReader::IterateElements(const void* array, JsonObjectReader& child,
                                                                            const ElementCallback& callback) {
  const rapidjson::Value& v = V(array);
  // A callback reads the array and never changes it: its end is taken once.
  for (auto it = v.Begin(), end = v.End(); it != end; ++it) {
    child.value_ = &*it;
    callback(child);
  }
}
void JsonObjectReader::DoIterateArray(const ElementCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsArray()) WrongKind("an array");
  // One child reader moves from element to element: a callback never keeps
  // the reader it is given.
  if (elements_ != nullptr && !iterating_) {
    iterating_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{iterating_};
    IterateElements(value_, *elements_, callback);
    return;
  }
  // The child's own element reader serves every element's iteration.
  JsonObjectReader child(Child(), nullptr, version_);
  JsonObjectReader elements(Child(), nullptr, version_);
  child.elements_ = &elements;
  IterateElements(value_, child, callback);
}
void JsonObjectReader::DoApplyTo(const StringView& key, const ElementCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsObject()) WrongKind("an object");
  const rapidjson::Value* member = FindMember(v, key);
  if (member == nullptr) throw Exception(L"JSON object has no member " + key.to_string());
  const JsonObjectReader child(Child(), member, version_);
  callback(child);
}
void JsonObjectReader::DoApplyTo(unsigned long index, const ElementCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsArray()) WrongKind("an array");
  if (index >= v.Size()) throw Exception(L"JSON array has no element " + std::to_wstring(index));
  const JsonObjectReader child(Child(), &v[static_cast<rapidjson::SizeType>(index)], version_);
  callback(child);
}
std::unique_ptr<IObjectReader> JsonObjectReader::DoGetMember(const StringView& key) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsObject()) WrongKind("an object");
  const rapidjson::Value* member = FindMember(v, key);
  if (member == nullptr) throw Exception(L"JSON object has no member " + key.to_string());
  return std::unique_ptr<IObjectReader>(new JsonObjectReader(document_, member, version_));
}

}  // namespace testing
}  // namespace vuri
