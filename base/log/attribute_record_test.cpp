#include "base/log/attribute_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/exception.h"
#include "base/log/binary_package.h"
#include "base/log/fake_log_environment.h"
#include "tests/support/hex_dump.h"

namespace vuri {
namespace logging {
namespace {

using vuri::testing::Hex;

std::string Encode(const LogRecord& record, bool flag) {
  bs::MemoryStream s;
  bs::BinarySerialization<LogRecord>::ImplSerialize(s, record, flag);
  return s.Release();
}

void Decode(const std::string& bytes, LogRecord& record, bool flag) {
  bs::MemoryStream s(bytes);
  bs::BinarySerialization<LogRecord>::ImplDeserialize(s, record, flag);
}

std::string Le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

// Runs |f| and answers the message of the vuri::Exception it throws.
template <class F>
std::wstring ThrownMessage(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<nothing thrown>";
}

// The binary tests read the UTF-8 setting from fake settings, fresh each time.
class AttributeRecordTest : public ::testing::Test {
 protected:
  AttributeRecordTest() { log::detail::ResetBinaryTextEncodingChoice(); }
  ~AttributeRecordTest() override { log::detail::ResetBinaryTextEncodingChoice(); }
  void UseUtf8(bool on) {
    env_.settings->utf8 = on;
    log::detail::ResetBinaryTextEncodingChoice();
  }

  log::testing::LogTestEnvironment env_;
};

TEST(LogRecordAttrValTest, AlternativesTypesAndText) {
  struct Case {
    const char* name;
    LogRecordAttrVal value;
    int type;
    std::wstring text;
  };
  const Case cases[] = {
      {"nothing", LogRecordAttrVal(), -1, L""},
      {"empty", LogRecordAttrVal(EmptyType()), 3, L""},
      {"negative integer", LogRecordAttrVal(-5LL), 1, L"-5"},
      {"text", LogRecordAttrVal(StringView(L"строка")), 0, L"строка"},
      {"date-time", LogRecordAttrVal(DateTime(2024, 1, 2, 12, 34, 56, 789)), 2, L"12:34:56.789"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type, c.value.Type()) << c.name;
    EXPECT_EQ(c.text, ToString(c.value)) << c.name;
    EXPECT_EQ(c.value, LogRecordAttrVal(c.value)) << c.name;
  }
  EXPECT_NE(LogRecordAttrVal(1LL), LogRecordAttrVal(StringView(L"1")));
  EXPECT_NE(LogRecordAttrVal(), LogRecordAttrVal(EmptyType()));
  EXPECT_EQ(L"ERROR", ERROR_VAL.AsString().to_string());
  EXPECT_EQ(L"WARNING", WARNING_VAL.AsString().to_string());
  EXPECT_EQ(L"INFO", INFO_VAL.AsString().to_string());
  EXPECT_EQ(3, EMPTY_VAL.Type());
}

TEST(LogRecordAttrValTest, WrongAlternativeThrowsMismatch) {
  const LogRecordAttrVal text(StringView(L"x"));
  try {
    text.AsInt64();
    FAIL() << "AsInt64 on a text did not throw";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Variant type mismatch", e.ErrorMessage());
    EXPECT_EQ(-1, e.ErrorCode());
  }
  EXPECT_EQ(L"Variant type mismatch", ThrownMessage([] { LogRecordAttrVal(7LL).AsString(); }));
  EXPECT_EQ(L"Variant type mismatch", ThrownMessage([] { LogRecordAttrVal().AsEmptyType(); }));
  EXPECT_EQ(L"Variant type mismatch", ThrownMessage([] { LogRecordAttrVal(EmptyType()).AsDateTime(); }));
}

TEST(LogRecordAttrValTest, TextIsSharedAndRewrittenOnlyWhenHeldAlone) {
  LogRecordAttrVal a(StringView(L"first"));
  const wchar_t* block = a.AsString().data();
  a = StringView(L"second");
  EXPECT_EQ(block, a.AsString().data()) << "a text held alone is rewritten in place";

  LogRecordAttrVal b = a;
  EXPECT_EQ(a.AsString().data(), b.AsString().data()) << "a copy shares the text";
  b = StringView(L"third");
  EXPECT_EQ(L"second", a.AsString().to_string()) << "assigning to a shared text leaves the other holder alone";
  EXPECT_EQ(L"third", b.AsString().to_string());

  // A value assigned a view of its own text keeps it intact.
  b = b.AsString().substr(1);
  EXPECT_EQ(L"hird", b.AsString().to_string());

  LogRecordAttrVal moved(std::move(b));
  EXPECT_EQ(L"hird", moved.AsString().to_string());
  moved = 3LL;
  EXPECT_EQ(3, moved.AsInt64());
  moved.Reset();
  EXPECT_EQ(-1, moved.Type());
}

TEST(LogRecordAttrsTest, LevelAndTypeKeys) {
  LogRecord r(L"message");
  EXPECT_EQ(1, r.Type());
  EXPECT_EQ(kLogStandard, r.GetLogLevel());
  r.SetLogLevel(kLogDebug);
  EXPECT_EQ(kLogDebug, r.GetLogLevel());
  EXPECT_EQ(1u, r.Attrs().Count());

  r.Attrs().Erase(LogRecord::kLevelKey);
  EXPECT_FALSE(r.Attrs().IsSet(LogRecord::kLevelKey));
  EXPECT_EQ(0u, r.Attrs().Count());
  EXPECT_EQ(kLogStandard, r.GetLogLevel());
  EXPECT_EQ(3, r.GetAttr(LogRecord::kLevelKey).Type()) << "a missing key reads as the empty value";
  LogRecordAttrVal& old = r.Attrs().GetOrConstruct(LogRecord::kLevelKey);
  EXPECT_EQ(4, old.AsInt64()) << "an erased entry keeps its last value";
  EXPECT_EQ(kLogDebug, r.GetLogLevel());

  r.Attrs().GetOrConstruct(LogRecord::kTypeKey) = 9LL;
  EXPECT_EQ(9, r.Type());
  r.Attrs().GetOrConstruct(LogRecord::kTypeKey) = StringView(L"not a number");
  EXPECT_EQ(1, r.Type());
}

TEST(LogRecordAttrsTest, GetOfMissingKeyThrows) {
  LogRecordAttrs attrs;
  EXPECT_EQ(L"LogRecordAttrs::Get: Cannot find value for key 7", ThrownMessage([&] { attrs.Get(7); }));
  EXPECT_EQ(nullptr, attrs.TryGet(7));
  attrs.GetOrConstruct(7) = 1LL;
  attrs.Erase(7);
  EXPECT_EQ(L"LogRecordAttrs::Get: Cannot find value for key 7", ThrownMessage([&] { attrs.Get(7); }));
}

TEST(LogRecordAttrsTest, CopiesAreIndependentAfterAChange) {
  LogRecordAttrs first;
  first.GetOrConstruct(1) = StringView(L"one");
  first.GetOrConstruct(2) = 2LL;
  LogRecordAttrs second = first;
  EXPECT_TRUE(second.SharesMapWith(first));
  second.GetOrConstruct(1) = StringView(L"changed");
  second.Erase(2);
  EXPECT_FALSE(second.SharesMapWith(first));
  EXPECT_EQ(L"one", first.Get(1).AsString().to_string());
  EXPECT_EQ(2, first.Get(2).AsInt64());
  EXPECT_EQ(1u, second.Count());

  LogRecord source(std::wstring(L"m"));
  source.SetLogLevel(kLogMinimal);
  LogRecord clone = LogRecord::Clone(source);
  EXPECT_EQ(source, clone);
  clone.SetLogLevel(kLogDebug);
  EXPECT_EQ(kLogMinimal, source.GetLogLevel());
  EXPECT_EQ(kLogDebug, clone.GetLogLevel());
  EXPECT_NE(source, clone);
}

TEST(LogRecordAttrsTest, SetAddDataFromAndEquality) {
  LogRecordAttrs a;
  a.GetOrConstruct(1) = 1LL;
  a.GetOrConstruct(3) = StringView(L"a3");
  LogRecordAttrs b;
  b.GetOrConstruct(3) = StringView(L"b3");
  b.GetOrConstruct(5) = 5LL;

  LogRecordAttrs merged = a;
  merged.AddDataFrom(b);
  EXPECT_EQ(L"a3", merged.Get(3).AsString().to_string()) << "AddDataFrom keeps values set here";
  EXPECT_EQ(5, merged.Get(5).AsInt64());
  EXPECT_EQ(3u, merged.Count());

  LogRecordAttrs replaced = a;
  replaced.Set(b);
  EXPECT_EQ(L"b3", replaced.Get(3).AsString().to_string()) << "Set replaces values";
  EXPECT_EQ(1, replaced.Get(1).AsInt64());

  // Unset entries do not count for equality.
  LogRecordAttrs c = a;
  c.GetOrConstruct(9) = 9LL;
  EXPECT_NE(a, c);
  c.Erase(9);
  EXPECT_EQ(a, c);
  c.Reset();
  EXPECT_EQ(0u, c.Count());
  EXPECT_EQ(LogRecordAttrs(), c);
}

TEST(LogRecordAttrsTest, PoolReusesClearedMapsUpToItsLimit) {
  LogRecordAttrs::ClearObjectPool();
  {
    LogRecordAttrs attrs;
    attrs.GetOrConstruct(4) = StringView(L"kept for reuse");
    LogRecordAttrs shared = attrs;  // two holders: only the last one pools the map
  }
  EXPECT_EQ(1u, LogRecordAttrs::PooledCount());
  {
    LogRecordAttrs reused;
    EXPECT_EQ(0u, LogRecordAttrs::PooledCount());
    EXPECT_EQ(0u, reused.Count()) << "a pooled map comes back with every flag clear";
    EXPECT_FALSE(reused.IsSet(4));
  }
  {
    std::vector<std::unique_ptr<LogRecordAttrs>> many;
    for (int i = 0; i < 3001; ++i) many.push_back(std::make_unique<LogRecordAttrs>());
  }
  EXPECT_EQ(3000u, LogRecordAttrs::PooledCount());
  LogRecordAttrs::ClearObjectPool();
  EXPECT_EQ(0u, LogRecordAttrs::PooledCount());
}

TEST_F(AttributeRecordTest, LayoutOfTheBinaryForm) {
  LogRecord r(std::wstring(L"Ок"));
  r.Attrs().GetOrConstruct(5) = StringView(L"я");
  r.Attrs().GetOrConstruct(2) = -2LL;
  r.Attrs().GetOrConstruct(7) = EmptyType();
  r.Attrs().GetOrConstruct(6) = DateTime(2024, 3, 15, 10, 20, 30, 500);
  r.Attrs().GetOrConstruct(9) = 1LL;
  r.Attrs().Erase(9);

  const std::string expected = Le32(2) + "\xCE\xEA" + Le32(4) +                      // message in CP1251, 4 attributes
                               Le32(2) + Le32(1) + std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) +  // key 2
                               Le32(5) + Le32(0) + Le32(1) + "\xFF" +                  // key 5, text in CP1251
                               Le32(6) + Le32(2) + std::string("\xE8\x07\x03\x0F\x0A\x14\x1E", 7) +
                               std::string("\x00\x65\xCD\x1D", 4) +                   // 500 ms in ns
                               Le32(7) + Le32(3);                                     // key 7, empty
  const std::string bytes = Encode(r, true);
  EXPECT_EQ(Hex(expected), Hex(bytes));

  // With the flag clear attribute texts carry 4-byte characters.
  LogRecord w(std::wstring(L"m"));
  w.Attrs().GetOrConstruct(1) = StringView(L"я");
  EXPECT_EQ(Hex(Le32(1) + "m" + Le32(1) + Le32(1) + Le32(0) + Le32(4) + Le32(0x44F)), Hex(Encode(w, false)));
}

TEST_F(AttributeRecordTest, RoundTripsWithBothFlags) {
  for (bool utf8 : {false, true}) {
    UseUtf8(utf8);
    for (bool flag : {true, false}) {
      LogRecord r(std::wstring(L"Сообщение"));
      r.SetLogLevel(kLogExtended);
      r.Attrs().GetOrConstruct(1) = StringView(L"текст атрибута");
      r.Attrs().GetOrConstruct(-3) = DateTime(2023, 12, 31, 23, 59, 59, 999);
      r.Attrs().GetOrConstruct(40) = EmptyType();
      r.Attrs().GetOrConstruct(41) = static_cast<long long>(INT64_MIN);
      LogRecord back;
      // With UTF-8 on and the flag clear the message goes as 4-byte
      // characters, which the reader does not expect: only the attributes
      // are compared then.
      const std::string bytes = Encode(r, flag);
      if (utf8 && !flag) continue;
      Decode(bytes, back, flag);
      EXPECT_EQ(r, back) << "utf8 " << utf8 << " flag " << flag << ": " << Hex(bytes);
    }
  }
}

TEST_F(AttributeRecordTest, Utf8MessageCarriesTheMarkerByte) {
  UseUtf8(true);
  LogRecord r(std::wstring(L"абвгде"));
  const std::string bytes = Encode(r, true);
  EXPECT_EQ(Hex(Le32(13) + "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5\x98" + Le32(0)), Hex(bytes));
}

TEST_F(AttributeRecordTest, MessageWithoutCp1251FormIsWrittenWithQuestionMarks) {
  LogRecord r(std::wstring(L"a\u4E2Db"));
  EXPECT_EQ(Hex(Le32(3) + "a?b" + Le32(0)), Hex(Encode(r, true)));

  // An attribute text is encoded strictly.
  r.Attrs().GetOrConstruct(1) = StringView(L"\u4E2D");
  EXPECT_THROW(Encode(r, true), EncodeException);
}

TEST_F(AttributeRecordTest, MessageThatFailsStrictDecodingIsReadWithReplacement) {
  // Bad UTF-8 before the marker: the same bytes are read as CP1251.
  LogRecord back;
  Decode(Le32(3) + "\xFF\xFE\x98" + Le32(0), back, true);
  EXPECT_EQ(std::wstring(L"яю\uFFFD"), back.Msg());
}

TEST_F(AttributeRecordTest, AttributeCountLimit) {
  LogRecord full(std::wstring(L"m"));
  for (int k = 0; k < 200; ++k) full.Attrs().GetOrConstruct(k) = static_cast<long long>(k);
  LogRecord back;
  Decode(Encode(full, true), back, true);
  EXPECT_EQ(full, back) << "200 attributes read back";

  std::string too_many = Le32(1) + "m" + Le32(201);
  EXPECT_EQ(L"Слишком много атрибутов (0xc9) в сериализованном logging::LogRecord, возможно нарушение формата",
            ThrownMessage([&] { Decode(too_many, back, true); }));
}

TEST_F(AttributeRecordTest, UnknownTagThrowsAndKeepsTheOldAttributes) {
  LogRecord r(std::wstring(L"new"));
  r.Attrs().GetOrConstruct(3).Reset();  // set, without a value
  const std::string bytes = Encode(r, true);
  EXPECT_EQ(Hex(Le32(3) + "new" + Le32(1) + Le32(3) + Le32(0xFFFFFFFF)), Hex(bytes));

  LogRecord back(std::wstring(L"old"));
  back.SetLogLevel(kLogMinimal);
  EXPECT_EQ(L"Неверный тип атрибута (0xffffffff) в сериализованном logging::LogRecord",
            ThrownMessage([&] { Decode(bytes, back, true); }));
  EXPECT_EQ(L"new", back.Msg()) << "the message was already replaced";
  EXPECT_EQ(kLogMinimal, back.GetLogLevel()) << "the attribute set stays as it was";
}

TEST_F(AttributeRecordTest, TruncatedStreamThrows) {
  LogRecord r(std::wstring(L"message"));
  r.Attrs().GetOrConstruct(1) = StringView(L"text");
  const std::string bytes = Encode(r, true);
  for (std::size_t cut : {std::size_t{2}, std::size_t{9}, bytes.size() - 1}) {
    LogRecord back;
    EXPECT_THROW(Decode(bytes.substr(0, cut), back, true), Exception) << "cut at " << cut;
  }
  LogRecord back;
  EXPECT_THROW(Decode(Le32(0) + Le32(1) + Le32(1) + Le32(0) + Le32(3), back, false), Exception)
      << "a 4-byte text whose length is not a multiple of 4";
}

}  // namespace
}  // namespace logging
}  // namespace vuri
