#include "base/serialization/object_reader.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "base/http/rpc_file.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"
#include "base/values/decimal.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::RecordingWriter;

std::wstring Copy(const IObjectReader& reader) {
  RecordingWriter writer;
  Reader2Writer(reader, writer);
  return writer.Joined();
}

TEST(Reader2WriterTest, EventsPerNodeKind) {
  const struct {
    const char* json;
    const wchar_t* events;
  } cases[] = {
      {"null", L"null"},
      {"{}", L"{ }"},
      {"[]", L"[ ]"},
      {"{\"b\":1,\"a\":true}", L"{ key:b int:1 /key:b key:a bool:1 /key:a }"},
      {"[1.5,\"x\",[null]]", L"[ double:1.5/-1 str:x [ null ] ]"},
      {"{\"k\":{\"n\":[]}}", L"{ key:k { key:n [ ] /key:n } /key:k }"},
      {"-9223372036854775808", L"int:-9223372036854775808"},
  };
  for (const auto& c : cases) {
    JsonObjectReader reader(c.json);
    EXPECT_EQ(c.events, Copy(reader)) << c.json;
  }
}

// Counts the calls of its own DoIterateAll, which Reader2Writer must use for
// arrays.
class CountingReader : public JsonObjectReader {
 public:
  using JsonObjectReader::JsonObjectReader;
  void DoIterateAll(const ChildCallback& callback) const override {
    ++iterate_all_calls;
    JsonObjectReader::DoIterateAll(callback);
  }
  mutable int iterate_all_calls = 0;
};

TEST(Reader2WriterTest, ArraysGoThroughDoIterateAll) {
  CountingReader reader("[1,2]");
  EXPECT_EQ(L"[ int:1 int:2 ]", Copy(reader));
  EXPECT_EQ(1, reader.iterate_all_calls);
}

// A scalar that reports the kind given to it; everything else is left to
// EmptyObjectReader.
class KindReader : public EmptyObjectReader {
 public:
  KindReader(NodeKind node, ScalarKind scalar) : node_(node), scalar_(scalar) {}
  NodeKind GetNodeKind() const override { return node_; }
  ScalarKind GetScalarKind() const override { return scalar_; }
  void Read(RpcFile& file) const override { file = RpcFile(); }
  void Reserved() const override {}

 private:
  NodeKind node_;
  ScalarKind scalar_;
};

TEST(Reader2WriterTest, FilesUnknownKindsAndFailures) {
  EXPECT_EQ(L"file", Copy(KindReader(IObjectReader::nkSCALAR, IObjectReader::skFILE)));
  const struct {
    IObjectReader::NodeKind node;
    IObjectReader::ScalarKind scalar;
    const wchar_t* message;
  } failures[] = {
      {IObjectReader::nkSCALAR, IObjectReader::skUNKNOWN,
       L"Неизвестный тип скалярного содержимого в объекте класса IObjectReader."},
      {IObjectReader::nkSCALAR, static_cast<IObjectReader::ScalarKind>(9),
       L"Неизвестный тип скалярного содержимого в объекте класса IObjectReader."},
      {static_cast<IObjectReader::NodeKind>(7), IObjectReader::skBOOL,
       L"Непредусмотренный тип значения в объекте класса IObjectReader"},
  };
  for (const auto& f : failures) {
    RecordingWriter writer;
    try {
      Reader2Writer(KindReader(f.node, f.scalar), writer);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(f.message, e.ErrorMessage());
      EXPECT_EQ(-1, e.ErrorCode());
      EXPECT_TRUE(e.ErrorUserMessage().empty());
    }
  }
}

TEST(EmptyObjectReaderTest, DefaultsAndNotImplementedOperations) {
  const KindReader reader(IObjectReader::nkSCALAR, IObjectReader::skUNKNOWN);
  const EmptyObjectReader& empty = reader;
  EXPECT_EQ(0u, empty.NumberOfChildItems());
  EXPECT_EQ(0, empty.ProtocolVersion());
  EXPECT_FALSE(empty.HasMember(L"a"));
  EXPECT_FALSE(empty.HasElement(0));
  EXPECT_EQ(nullptr, empty.GetCustomReader(TypeIndex::Of<int>()));
  try {
    empty.DoIterateAll([](boost::optional<StringView>, const IObjectReader&) {});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(L"The value is neither an object nor an array.", e.ErrorMessage());
  }

  std::wstring text;
  long long i = 0;
  double d = 0;
  bool b = false;
  std::ostringstream bytes;
  const IObjectReader::ElementCallback ignore = [](const IObjectReader&) {};
  const std::pair<const wchar_t*, std::function<void()>> cases[] = {
      {L"EmptyObjectReader::Read", [&] { empty.Read(text); }},
      {L"EmptyObjectReader::Read", [&] { empty.Read(i); }},
      {L"EmptyObjectReader::Read", [&] { empty.Read(d); }},
      {L"EmptyObjectReader::Read", [&] { empty.Read(b); }},
      {L"EmptyObjectReader::Read", [&] { empty.Read(static_cast<std::ostream&>(bytes)); }},
      {L"EmptyObjectReader::Read", [&] { empty.ReadString(text); }},
      {L"EmptyObjectReader::operator[]", [&] { empty[L"k"]; }},
      {L"EmptyObjectReader::DoIterateObject",
       [&] { empty.DoIterateObject([](const StringView&, const IObjectReader&) {}); }},
      {L"EmptyObjectReader::DoIterateArray", [&] { empty.DoIterateArray(ignore); }},
      {L"EmptyObjectReader::DoApplyTo", [&] { empty.DoApplyTo(1ul, ignore); }},
      {L"EmptyObjectReader::DoApplyTo", [&] { empty.DoApplyTo(StringView(L"k"), ignore); }},
  };
  for (const auto& c : cases) {
    try {
      c.second();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(L"Function " + std::wstring(c.first) + L" not implemented", e.ErrorMessage());
      EXPECT_EQ(-1, e.ErrorCode());
      EXPECT_FALSE(e.ErrorUserMessage().empty());
    }
  }
}

TEST(ObjectReaderTest, ChildCountsAndContext) {
  const struct {
    const char* json;
    unsigned long count;
  } cases[] = {{"1", 0}, {"null", 0}, {"[]", 0}, {"{}", 0}, {"[1,[2,3],{}]", 3}, {"{\"a\":1,\"b\":{\"c\":2}}", 2}};
  for (const auto& c : cases) EXPECT_EQ(c.count, JsonObjectReader(c.json).NumberOfChildItems()) << c.json;

  JsonObjectReader reader("{\"a\":{\"b\":2}}");
  reader.SetContext(L"ctx");
  auto a = reader[L"a"];
  EXPECT_EQ(L"ctx", a->Context());
  auto b = (*a)[L"b"];
  EXPECT_EQ(L"ctx", b->Context());
  long long value = 0;
  b->Read(value);
  EXPECT_EQ(2, value);
}

TEST(ObjectWriterTest, WriteElemIsWriteNumberOfTheText) {
  Decimal value{Decimal::DecimalPrecision(-1)};
  value.From(StringView(L"12.340"));
  RecordingWriter writer;
  writer.WriteElem(value);
  EXPECT_EQ(L"num:" + value.ToString(), writer.Joined());
}

TEST(RPCObjectParseExceptionTest, SignatureAndParseError) {
  const auto signature = RPCObjectParseException::StaticClassSignature();
  ASSERT_EQ(Exception::StaticClassSignature().size() + 1, signature.size());
  EXPECT_EQ(&typeid(RPCObjectParseException), signature.back());
  try {
    detail::ThrowParseError(L"bad");
  } catch (const RPCObjectParseException& e) {
    EXPECT_EQ(L"bad", e.ErrorMessage());
    EXPECT_EQ(-1, e.ErrorCode());
    EXPECT_FALSE(e.ErrorUserMessage().empty());
    EXPECT_EQ(signature, e.ClassSignature());
  }
}

}  // namespace
}  // namespace vuri
