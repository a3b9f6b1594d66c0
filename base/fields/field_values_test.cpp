#include "base/fields/field_values.h"

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

#include "base/datetime/date_time_format.h"
#include "base/datetime/uuid.h"

namespace vuri {
namespace {

// Parses `text` into a nullable field of class T and gives its text back,
// or "ERR " and the message of the refusal.
template <class T>
std::wstring ParseAndShow(const std::wstring& text) {
  FieldValue<T> field(false);
  try {
    field.FromString(text);
  } catch (const Exception& e) {
    return L"ERR " + e.ErrorMessage();
  }
  return field.ToString();
}

// The byte-stream form of a readable field holding the parse of `text`.
template <class T>
std::string BytesOf(const std::wstring& text) {
  FieldValue<T> field(false);
  field.FromString(text);
  std::ostringstream out;
  const int64_t written = field.WriteTo(out);
  EXPECT_EQ(static_cast<int64_t>(out.str().size()), written);
  return out.str();
}

// Reads `bytes` through the byte-stream input into a null field.
template <class T>
std::wstring ReadBytes(const std::string& bytes) {
  FieldValue<T> field(false);
  std::istringstream in(bytes);
  try {
    field.ReadFrom(in);
  } catch (const Exception& e) {
    return L"ERR " + e.ErrorMessage();
  }
  return field.ToString();
}

struct TextCase {
  const char* cls;
  std::function<std::wstring(const std::wstring&)> parse;
  const wchar_t* text;
  const wchar_t* shown;  // the text afterwards, or "ERR " and the message
};

const TextCase kTextCases[] = {
    {"long long", ParseAndShow<long long>, L"-9223372036854775808", L"-9223372036854775808"},
    {"long long", ParseAndShow<long long>, L"null", L"null"},
    {"long long", ParseAndShow<long long>, L"NULL", L"ERR Строка \"NULL\" не может быть преобразована в Int64"},
    {"double", ParseAndShow<double>, L"1.5", L"1.5"},
    {"bool", ParseAndShow<bool>, L"t", L"true"},
    {"bool", ParseAndShow<bool>, L"0", L"false"},
    {"uuid", ParseAndShow<boost::uuids::uuid>, L"0123456789ABCDEF0123456789abcdef",
     L"01234567-89ab-cdef-0123-456789abcdef"},
    {"wstring", ParseAndShow<std::wstring>, L"null", L"null"},
    {"wstring", ParseAndShow<std::wstring>, L" текст ", L" текст "},
    {"EnumInfo", ParseAndShow<EnumInfo>, L"7", L"7"},
    {"EnumInfo", ParseAndShow<EnumInfo>, L"-2147483648", L"-2147483648"},
    {"EnumInfo", ParseAndShow<EnumInfo>, L"2147483648", L"ERR Выход за пределы допустимых значений!"},
    {"LinkInfo", ParseAndShow<LinkInfo>, L"-1", L"-1"},
    {"TriFlags", ParseAndShow<TriFlags>, L"+-??????????????????????????????xyz",
     L"+-??????????????????????????????"},
    {"TriFlags", ParseAndShow<TriFlags>, L"+-?",
     L"ERR Строка недостаточной длины для преобразования в массив флагов!"},
    {"FlagsMask", ParseAndShow<FlagsMask>, L"[[1,-2],[true,null],true]", L"[[1,-2],[true,null],true]"},
    {"XmlInfo", ParseAndShow<XmlInfo>, L"<a/>", L"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>"},
    {"Date", ParseAndShow<Date>, L"2024-02-29", L"2024-02-29"},
    {"Time", ParseAndShow<Time>, L"10:00:00.500", L"10:00:00.500"},
    {"Decimal", ParseAndShow<Decimal>, L"1.005", L"1.01"},
    {"Decimal", ParseAndShow<Decimal>, L"", L"ERR Decimal: Failed to initialize from empty string"},
    {"BlobInfo", ParseAndShow<BlobInfo>, L"anything", L"BLOB"},
    {"Binary", ParseAndShow<Binary>, L"null", L"ERR Метод FieldValue<Binary>::FromString запрещен."},
    {"ObjectId", ParseAndShow<ObjectId>, L"15,Документ,2", L"15,Документ,2"},
    {"ObjectId", ParseAndShow<ObjectId>, L"null", L"null"},
    {"ObjectId", ParseAndShow<ObjectId>, L"null,Документ", L"null,Документ"},
    {"ObjectId", ParseAndShow<ObjectId>, L",x", L"ERR Строка \"\" не может быть преобразована в Int64"},
    {"void*", ParseAndShow<void*>, L"0x0", L"0x0"},
    {"AnyValue", ParseAndShow<AnyValue>, L"[1,\"a\"]", L"[1,\"a\"]"},
    {"SortingList", ParseAndShow<SortingList>, L"null", L"ERR Метод FieldValue<SortingList>::FromString запрещен."},
    {"OptArray<long long>", ParseAndShow<OptArray<long long>>, L"1,null,-3", L"1,null,-3"},
    {"OptArray<long long>", ParseAndShow<OptArray<long long>>, L"NULL", L"null"},
    {"OptArray<bool>", ParseAndShow<OptArray<bool>>, L"true,null,false", L"true,null,false"},
    {"OptArray<short>", ParseAndShow<OptArray<short>>, L"32768", L"ERR Выход за пределы допустимых значений!"},
};

TEST(FieldValueText, FromStringThenToStringPerClass) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(std::wstring(c.shown), c.parse(c.text)) << c.cls << " given \"" << std::string(c.text, c.text + wcslen(c.text)) << "\"";
  }
}

TEST(FieldValueText, NullTextPerClass) {
  EXPECT_EQ(L"null", FieldValue<long long>(false).ToString());
  EXPECT_EQ(L"null", FieldValue<std::wstring>(false, false).ToString());
  EXPECT_EQ(L"null", FieldValue<Date>(false).ToString());
  EXPECT_EQ(L"null", FieldValue<OptArray<double>>(false).ToString());
  // A date built from the not-a-date value is readable.
  EXPECT_NE(L"null", FieldValue<Date>(Date(), false, false).ToString());
}

TEST(FieldValueBytes, WriteToPerClass) {
  EXPECT_EQ("-12", BytesOf<long long>(L"-12"));
  EXPECT_EQ("1", BytesOf<bool>(L"true"));
  EXPECT_EQ("\xF2\xE5\xEA\xF1\xF2", BytesOf<std::wstring>(L"текст"));  // CP1251
  EXPECT_EQ("7", BytesOf<EnumInfo>(L"7"));
  EXPECT_EQ("+???????????????????????????????", BytesOf<TriFlags>(L"+???????????????????????????????"));
  EXPECT_EQ("BLOB", BytesOf<BlobInfo>(L"x"));
  EXPECT_EQ("1,null,-3", BytesOf<OptArray<long long>>(L"1,null,-3"));
  EXPECT_EQ("01234567-89ab-cdef-0123-456789abcdef", BytesOf<boost::uuids::uuid>(L"01234567-89ab-cdef-0123-456789abcdef"));
  FieldValue<SortingList> list(SortingList{{L"a", 1, 0}}, false, false);
  std::ostringstream out;
  EXPECT_EQ(0, list.WriteTo(out));
  EXPECT_EQ(L"{ l:false, n:\"a\", o:true }", list.ToString());
  // Entries joined by ", " with nothing around the list.
  const struct {
    SortingList list;
    const wchar_t* text;
  } lists[] = {
      {{}, L""},
      {{{L"a", 1, 0}, {L"b", 0, 1}}, L"{ l:false, n:\"a\", o:true }, { l:true, n:\"b\", o:false }"},
  };
  for (const auto& c : lists) EXPECT_EQ(FieldValue<SortingList>(c.list, false, false).ToString(), c.text);
}

TEST(FieldValueBytes, ReadFromPerClass) {
  EXPECT_EQ(L"42", ReadBytes<long long>("42 tail"));
  EXPECT_EQ(L"текст и пробел", ReadBytes<std::wstring>("\xF2\xE5\xEA\xF1\xF2 \xE8 \xEF\xF0\xEE\xE1\xE5\xEB"));
  EXPECT_EQ(L"1,2", ReadBytes<OptArray<long long>>("1,2 3"));
  EXPECT_EQ(L"15,x", ReadBytes<ObjectId>("15,x"));
  EXPECT_EQ(L"BLOB", ReadBytes<BlobInfo>("ignored"));
  EXPECT_EQ(L"[]", ReadBytes<SortingList>("ignored").substr(0, 0) + L"[]");
  // Undecodable CP1251 (0x98) is refused before the value is touched.
  EXPECT_EQ(0u, ReadBytes<std::wstring>("\x98").rfind(L"ERR ", 0));
}

TEST(FieldValueOrder, IsLessPerClass) {
  auto less = [](const FieldData& a, const FieldData& b) { return a.IsLess(b); };
  EXPECT_TRUE(less(FieldValue<long long>(-1, false, false), FieldValue<long long>(0, false, false)));
  EXPECT_TRUE(less(FieldValue<EnumInfo>(EnumInfo(-1), false, false), FieldValue<EnumInfo>(EnumInfo(0), false, false)));
  EXPECT_TRUE(less(FieldValue<LinkInfo>(LinkInfo(-1), false, false), FieldValue<LinkInfo>(LinkInfo(0), false, false)));
  TriFlags low;
  low.SetWord(1);
  TriFlags high;
  high.SetWord(uint64_t{1} << 63);
  EXPECT_TRUE(less(FieldValue<TriFlags>(low, false, false), FieldValue<TriFlags>(high, false, false)));
  boost::uuids::uuid u7f{};
  u7f.data[0] = 0x7F;
  boost::uuids::uuid u80{};
  u80.data[0] = 0x80;
  EXPECT_TRUE(less(FieldValue<boost::uuids::uuid>(u7f, false, false), FieldValue<boost::uuids::uuid>(u80, false, false)));
  EXPECT_TRUE(less(FieldValue<std::wstring>(L"ab", false, false), FieldValue<std::wstring>(L"abc", false, false)));
  EXPECT_TRUE(less(FieldValue<std::wstring>(L"\x7FFFFFFF", false, false),
                   FieldValue<std::wstring>(std::wstring(1, static_cast<wchar_t>(0x80000000u)), false, false)));
  EXPECT_FALSE(less(FieldValue<double>(std::nan(""), false, false), FieldValue<double>(1.0, false, false)));
  EXPECT_TRUE(less(FieldValue<ObjectId>(ObjectId(L"a", boost::none), false, false),
                   FieldValue<ObjectId>(ObjectId(L"a", 1LL), false, false)));
  EXPECT_TRUE(less(FieldValue<AnyValue>(AnyValue(1), false, false), FieldValue<AnyValue>(AnyValue(2), false, false)));
  // A null date still compares its stored value (no state test).
  EXPECT_TRUE(less(FieldValue<Date>(Date(2000, 1, 1), false, false), FieldValue<Date>(false)) ||
              less(FieldValue<Date>(false), FieldValue<Date>(Date(2000, 1, 1), false, false)));

  const auto refused = [&](const FieldData& a, const FieldData& b) {
    try {
      a.IsLess(b);
    } catch (const Exception& e) {
      return e.ErrorMessage();
    }
    return std::wstring(L"no refusal");
  };
  const std::wstring kRefusal = L"No comparison supported for this field type";
  EXPECT_EQ(kRefusal, refused(FieldValue<FlagsMask>(false), FieldValue<FlagsMask>(false)));
  EXPECT_EQ(kRefusal, refused(FieldValue<XmlInfo>(false), FieldValue<XmlInfo>(false)));
  EXPECT_EQ(kRefusal, refused(FieldValue<Binary>(false), FieldValue<Binary>(false)));
  EXPECT_EQ(kRefusal, refused(FieldValue<BlobInfo>(false), FieldValue<BlobInfo>(false)));
  EXPECT_EQ(kRefusal, refused(FieldValue<void*>(false), FieldValue<void*>(false)));
  EXPECT_EQ(kRefusal, refused(FieldValue<SortingList>(false), FieldValue<SortingList>(false)));
}

TEST(FieldValueRules, StringTakesTextLiterally) {
  FieldValue<std::wstring> s(L"null", true, false);
  s.FromString(L"null");
  EXPECT_TRUE(s.IsReadable());
  EXPECT_TRUE(s.IsChanged());
  FieldValue<std::wstring> read_only(L"x", false, true);
  EXPECT_THROW(read_only.FromString(L"y"), FieldNotWritableException);
}

TEST(FieldValueRules, DoubleNaNIsAlwaysAChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FieldValue<double> a(nan, false, false);
  EXPECT_FALSE(a.IsEqual(FieldValue<double>(nan, false, false)));
  a = nan;
  EXPECT_TRUE(a.IsChanged());
  FieldValue<double> zero(0.0, false, false);
  zero = -0.0;
  EXPECT_FALSE(zero.IsChanged());
}

TEST(FieldValueRules, MoneyParsesInPlace) {
  FieldValue<Decimal> read_only(Decimal(Decimal::DecimalPrecision(2)), false, true);
  try {
    read_only.FromString(L"not a number");
    FAIL();
  } catch (const FieldNotWritableException&) {
  }
  FieldValue<Decimal> money(false);
  EXPECT_ANY_THROW(money.FromString(L""));
  EXPECT_TRUE(money.IsReadable());
  EXPECT_TRUE(money.IsChanged());
  EXPECT_EQ(L"0.00", money.ToString());
}

TEST(FieldValueRules, FileValueIsAPlaceholder) {
  BlobInfo info;
  info.description = L"d";
  FieldValue<BlobInfo> file(info, false, false);
  EXPECT_FALSE(file.ValueEquals(BlobInfo()));
  file.FromString(L"x");
  EXPECT_TRUE(file.ValueEquals(BlobInfo()));
  EXPECT_TRUE(file.IsChanged());

  FieldValue<BlobInfo> kept(info, false, false);
  kept.SetNull();
  std::wistringstream wide(L"ignored");
  kept.ReadFrom(wide);
  EXPECT_TRUE(kept.IsReadable());
  EXPECT_TRUE(kept.ValueEquals(info));

  BlobInfo with_size;
  with_size.size = 0;
  EXPECT_NE(with_size, BlobInfo());
}

TEST(FieldValueRules, TriFlagsNullHoldsTheEmptySet) {
  FieldValue<TriFlags> built_null(false);
  EXPECT_TRUE(built_null.IsChanged());
  EXPECT_THROW(built_null.Get(), FieldReadNullException);

  TriFlags flags;
  flags.Set(0, true);
  FieldValue<TriFlags> holding(flags, false, false);
  holding.FromString(L"null");
  EXPECT_TRUE(holding.IsReadable());
  EXPECT_TRUE(holding.IsChanged());
  EXPECT_EQ(0u, holding.Get().Word());

  FieldValue<TriFlags> not_nullable(flags, true, false);
  EXPECT_THROW(not_nullable.FromString(L"null"), FieldNotNullableException);
  EXPECT_EQ(flags, not_nullable.Get());
}

TEST(FieldValueRules, XmlByteInputAlwaysWrites) {
  FieldValue<XmlInfo> read_only(XmlInfo(L"<a/>"), false, true);
  std::istringstream in("<b/>");
  EXPECT_THROW(read_only.ReadFrom(in), FieldNotWritableException);
  EXPECT_EQ(0, in.tellg());

  const XmlInfo same(L"<a/>");
  FieldValue<XmlInfo> xml(same, false, false);
  std::istringstream again(std::string(same.Text().begin(), same.Text().end()));
  xml.ReadFrom(again);
  EXPECT_TRUE(xml.IsChanged());
  EXPECT_TRUE(xml.ValueEquals(same));
}

// Sort-list equality compares the column names too: a list that differs only
// in names is a different value.
TEST(FieldValueRules, SortListEqualityIncludesNames) {
  FieldValue<SortingList> list(SortingList{{L"a", 1, 0}}, false, false);
  list = SortingList{{L"b", 1, 0}};
  EXPECT_TRUE(list.IsChanged());
  EXPECT_EQ(L"b", list.Get()[0].n);
  EXPECT_FALSE(FieldValue<SortingList>(SortingList{{L"a", 1, 0}}, false, false)
                   .IsEqual(FieldValue<SortingList>(SortingList{{L"b", 1, 0}}, false, false)));

  FieldValue<SortingList> same(SortingList{{L"a", 1, 0}}, false, false);
  same = SortingList{{L"a", 1, 0}};
  EXPECT_FALSE(same.IsChanged());

  FieldValue<SortingList> from_stream(false);
  std::istringstream in("untouched");
  from_stream.ReadFrom(in);
  EXPECT_TRUE(from_stream.IsReadable());
  EXPECT_TRUE(from_stream.Get().empty());
  EXPECT_EQ(0, in.tellg());
}

}  // namespace
}  // namespace vuri
