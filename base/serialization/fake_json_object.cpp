#include "base/serialization/fake_json_object.h"

#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/internal/dtoa.h>
#include <rapidjson/internal/ieee754.h>
#include <rapidjson/internal/itoa.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/codecs/base64.h"
#include "base/codecs/utf8_basic.h"
#include "base/http/rpc_file.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace testing {
namespace {

std::string ToUtf8(const StringView& text) {
  std::string out;
  vuri::detail::AppendUtf8Replacing(text, out);
  return out;
}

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

// The text that rapidjson's writer gives a number or null, without a
// writer: numbers as the writer renders them (shortest round-trip doubles,
// plain integers), null as "null". Only ASCII comes out.
void ScalarTextOf(const rapidjson::Value& v, std::wstring& out) {
  char text[32];
  char* end = text;
  if (v.IsNull()) {
    out.assign(L"null");
    return;
  }
  if (v.IsDouble()) {
    // The writer refuses NaN and infinities and writes nothing for them.
    if (!rapidjson::internal::Double(v.GetDouble()).IsNanOrInf()) end = rapidjson::internal::dtoa(v.GetDouble(), text);
  } else if (v.IsInt64()) {
    end = rapidjson::internal::i64toa(v.GetInt64(), text);
  } else {
    end = rapidjson::internal::u64toa(v.GetUint64(), text);
  }
  out.assign(text, end);
}

const rapidjson::Value& V(const void* p) { return *static_cast<const rapidjson::Value*>(p); }

[[noreturn]] void WrongKind(const char* what) {
  throw Exception(L"JSON node is not " + FromUtf8(what, std::char_traits<char>::length(what)));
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

JsonObjectReader::JsonObjectReader(const std::string& json, int protocol_version) : version_(protocol_version) {
  auto document = std::make_shared<rapidjson::Document>();
  document->Parse<rapidjson::kParseFullPrecisionFlag>(json.data(), json.size());
  if (document->HasParseError()) {
    const char* message = rapidjson::GetParseError_En(document->GetParseError());
    throw Exception(L"JSON parse error: " + FromUtf8(message, std::char_traits<char>::length(message)) +
                    L" at " + std::to_wstring(document->GetErrorOffset()));
  }
  value_ = static_cast<const rapidjson::Value*>(document.get());
  document_ = std::move(document);
}

JsonObjectReader::JsonObjectReader(std::shared_ptr<const void> document, const void* value, int protocol_version)
    : document_(std::move(document)), value_(value), version_(protocol_version) {}

JsonObjectReader::~JsonObjectReader() = default;

IObjectReader::NodeKind JsonObjectReader::GetNodeKind() const {
  const rapidjson::Value& v = V(value_);
  if (v.IsObject()) return nkOBJECT;
  if (v.IsArray()) return nkARRAY;
  if (v.IsNull()) return nkNULL;
  return nkSCALAR;
}

IObjectReader::ScalarKind JsonObjectReader::GetScalarKind() const {
  const rapidjson::Value& v = V(value_);
  if (v.IsBool()) return skBOOL;
  if (v.IsInt64()) return skINTEGER;
  if (v.IsNumber()) return skDOUBLE;
  if (v.IsString()) return skSTRING;
  return skUNKNOWN;
}

void JsonObjectReader::Read(std::wstring& value) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsString()) WrongKind("a string");
  FromUtf8(v.GetString(), v.GetStringLength(), value);
}
void JsonObjectReader::Read(long long& value) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsInt64()) WrongKind("a 64-bit integer");
  value = v.GetInt64();
}
void JsonObjectReader::Read(unsigned long long& value) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsUint64()) WrongKind("an unsigned 64-bit integer");
  value = v.GetUint64();
}
void JsonObjectReader::Read(double& value) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsNumber()) WrongKind("a number");
  value = v.GetDouble();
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
  if (v.IsString()) {
    FromUtf8(v.GetString(), v.GetStringLength(), value);
  } else if (v.IsBool()) {
    value = v.GetBool() ? L"true" : L"false";
  } else if (v.IsNumber() || v.IsNull()) {
    ScalarTextOf(v, value);
  } else {
    WrongKind("a scalar");
  }
}
bool JsonObjectReader::HasMember(const StringView& key) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsObject()) return false;
  const std::string bytes = ToUtf8(key);
  return v.FindMember(rapidjson::Value(rapidjson::StringRef(bytes.data(), bytes.size()))) != v.MemberEnd();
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
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    const std::wstring key = FromUtf8(it->name.GetString(), it->name.GetStringLength());
    const JsonObjectReader child(nullptr, &it->value, version_);
    callback(StringView(key), child);
  }
}
void JsonObjectReader::DoIterateArray(const ElementCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsArray()) WrongKind("an array");
  // One child reader moves from element to element: a callback never keeps
  // the reader it is given.
  JsonObjectReader child(nullptr, nullptr, version_);
  for (auto it = v.Begin(); it != v.End(); ++it) {
    child.value_ = &*it;
    callback(child);
  }
}
void JsonObjectReader::DoApplyTo(const StringView& key, const ElementCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsObject()) WrongKind("an object");
  const std::string bytes = ToUtf8(key);
  auto it = v.FindMember(rapidjson::Value(rapidjson::StringRef(bytes.data(), bytes.size())));
  if (it == v.MemberEnd()) throw Exception(L"JSON object has no member " + key.to_string());
  const JsonObjectReader child(nullptr, &it->value, version_);
  callback(child);
}
void JsonObjectReader::DoApplyTo(unsigned long index, const ElementCallback& callback) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsArray()) WrongKind("an array");
  if (index >= v.Size()) throw Exception(L"JSON array has no element " + std::to_wstring(index));
  const JsonObjectReader child(nullptr, &v[static_cast<rapidjson::SizeType>(index)], version_);
  callback(child);
}
std::unique_ptr<IObjectReader> JsonObjectReader::DoGetMember(const StringView& key) const {
  const rapidjson::Value& v = V(value_);
  if (!v.IsObject()) WrongKind("an object");
  const std::string bytes = ToUtf8(key);
  auto it = v.FindMember(rapidjson::Value(rapidjson::StringRef(bytes.data(), bytes.size())));
  if (it == v.MemberEnd()) throw Exception(L"JSON object has no member " + key.to_string());
  return std::unique_ptr<IObjectReader>(new JsonObjectReader(document_, &it->value, version_));
}

}  // namespace testing
}  // namespace vuri
