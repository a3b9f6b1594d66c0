#pragma once

// A JSON reader and writer of the object tree, for tests and benchmarks
// (not part of the library). JSON text is UTF-8; texts in the tree are wide.
//
// Mapping: integers that fit 64 bits signed are skINTEGER (WriteUInt above
// 2^63-1 writes an unsigned number, read back with Read(unsigned long long)),
// other numbers skDOUBLE, strings skSTRING, true/false skBOOL. Binary content
// and files travel as base64 strings; a reader never reports skFILE.
// ReadString gives a number as the document spells it ("1.50" stays
// "1.50"), true/false and null as "true", "false" and "null".
// The protocol version is set by the test on both sides.

#include <memory>
#include <string>

#include "base/codecs/utf8_basic.h"
#include "base/serialization/object_reader.h"

namespace vuri {
namespace testing {

class JsonObjectWriter : public IObjectWriter {
 public:
  explicit JsonObjectWriter(int protocol_version = 6);
  ~JsonObjectWriter() override;

  // The JSON text written so far (complete once the root value is closed).
  std::string Text() const;

  void WriteInt(long long value) override;
  void WriteUInt(unsigned long long value) override;
  void WriteString(const StringView& text) override;
  void WriteNumber(const StringView& text) override;
  void WriteBool(bool value) override;
  void WriteFloat(float value, int precision) override;
  void WriteDouble(double value, int precision) override;
  void WriteFile(const RpcFile& file) override;
  void WriteNull() override;
  void WriteBinary(std::istream& in) override;
  void BeginObject() override;
  void EndObject() override;
  void BeginMember(const StringView& key) override;
  void EndMember(const StringView& key) override;
  void BeginArray() override;
  void EndArray() override;
  int ProtocolVersion() override { return version_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int version_;
};

// Parses a JSON text (a private copy, parsed in place) and reads its root.
// Throws vuri::Exception for text that is not JSON. Numbers keep their text
// until they are read; Read(double&) converts it exactly.
class JsonObjectReader : public IObjectReader {
 public:
  explicit JsonObjectReader(const std::string& json, int protocol_version = 6);
  // A copy reads the same node; it never shares the original's element
  // reader (below).
  JsonObjectReader(const JsonObjectReader& other)
      : IObjectReader(other), document_(other.document_), value_(other.value_), version_(other.version_) {}
  ~JsonObjectReader() override;

  NodeKind GetNodeKind() const override;
  ScalarKind GetScalarKind() const override;
  void Read(std::wstring& value) const override;
  void Read(long long& value) const override;
  void Read(unsigned long long& value) const override;
  void Read(double& value) const override;
  void Read(bool& value) const override;
  void Read(std::ostream& out) const override;
  void Read(RpcFile& value) const override;
  void ReadString(std::wstring& value) const override;
  bool HasMember(const StringView& key) const override;
  bool HasElement(unsigned long index) const override;
  int ProtocolVersion() const override;
  // The member or element count of the parsed node, without visiting it.
  unsigned long NumberOfChildItems() const override;
  void Reserved() const override {}
  void DoIterateObject(const MemberCallback& callback) const override;
  void DoIterateArray(const ElementCallback& callback) const override;
  void DoApplyTo(const StringView& key, const ElementCallback& callback) const override;
  void DoApplyTo(unsigned long index, const ElementCallback& callback) const override;
  std::unique_ptr<IObjectReader> DoGetMember(const StringView& key) const override;

  struct Node;

 private:
  JsonObjectReader(std::shared_ptr<const void> document, const void* value, int protocol_version);
  // A child handed to a callback: the reader that hands it out keeps the
  // document alive.
  struct Child {};
  JsonObjectReader(Child, const void* value, int protocol_version) noexcept
      : value_(value), version_(protocol_version) {}

  // The elements of `array` handed in turn to `callback` through `child`.
  static void IterateElements(const void* array, JsonObjectReader& child, const ElementCallback& callback);

  std::shared_ptr<const void> document_;  // keeps the parsed tree alive
  const void* value_;                     // the rapidjson value of this node
  int version_;
  // The reader that this reader's array iterations hand to their callback,
  // made by the iteration that handed this reader out (null: each iteration
  // makes its own): an array of arrays read element by element then makes
  // no reader per inner array. `iterating_` while one of those runs (a
  // nested iteration of the same reader makes its own). So a reader handed
  // to a callback is iterated by one thread at a time; a reader made from a
  // text (its element reader null) by any number at once.
  JsonObjectReader* elements_ = nullptr;
  mutable bool iterating_ = false;
};

// UTF-8 of a wide text, as the writer puts it into the JSON.
inline std::string Utf8(const std::wstring& text) {
  std::string out;
  detail::AppendUtf8Replacing(StringView(text), out);
  return out;
}

// The JSON text of `value` at protocol `version`.
template <class T>
std::string WriteJson(const T& value, int version = 6) {
  JsonObjectWriter writer(version);
  Serialization<T>::Write(writer, value);
  return writer.Text();
}

// `value` after reading `json` at protocol `version` into it.
template <class T>
T ReadJson(const std::string& json, T value, int version = 6) {
  JsonObjectReader reader(json, version);
  Serialization<T>::Read(reader, value);
  return value;
}

}  // namespace testing
}  // namespace vuri
