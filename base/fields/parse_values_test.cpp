#include <string>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"  // first: it fixes the UUID type's visibility
#include "base/datetime/uuid.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {
namespace {

// The single-value parsers used by the field values' text input: every
// failure reaches the caller as DeStringifyError.
template <class T>
std::wstring Failure(const wchar_t* text) {
  try {
    detail::DeStringifyOrThrow<T>(StringView(text));
  } catch (const DeStringifyError& e) {
    return e.ErrorMessage();
  }
  return L"no error";
}

TEST(ParseSingleValues, FailuresAreDeStringifyErrors) {
  EXPECT_EQ(L"Выход за пределы допустимых значений!", Failure<short>(L"32768"));
  EXPECT_EQ(L"Выход за пределы допустимых значений!", Failure<short>(L"-32769"));
  EXPECT_EQ(L"no error", Failure<short>(L"-32768"));
  EXPECT_EQ(L"Выход за пределы допустимых значений!", Failure<EnumInfo>(L"2147483648"));
  EXPECT_NE(std::wstring::npos, Failure<EnumInfo>(L"7.5").find(L"7.5"));
  EXPECT_NE(std::wstring::npos, Failure<FlagsMask>(L"").find(L"Ошибка чтения маски флагов из строки!"));
  EXPECT_NE(std::wstring::npos, Failure<ObjectId>(L"x,y").find(L"\"x\""));
  EXPECT_EQ(L"no error", Failure<bool>(L"True"));
  EXPECT_NE(L"no error", Failure<bool>(L"да"));
  EXPECT_NE(std::wstring::npos, Failure<boost::uuids::uuid>(L"1234-zz").find(L"invalid uuid string: 1234-zz"));
}

// A UUID is read by its text; navigation requests and results have no text
// and read any text as their empty value.
TEST(ParseSingleValues, UuidsAndNavigations) {
  const std::wstring text = L"0123456789abcdef0123456789ABCDEF";
  EXPECT_EQ(UUIDFromString(text), detail::DeStringifyOrThrow<boost::uuids::uuid>(StringView(text)));
  EXPECT_EQ(UUIDFromString(text), detail::DeStringifyOrThrow<boost::uuids::uuid>(text));
  for (const wchar_t* any : {L"", L"ntPAGE", L"{\"Страница\": 2}"}) {
    EXPECT_TRUE(detail::DeStringifyOrThrow<dbi::Navigation>(StringView(any)).IsNull()) << any;
    EXPECT_TRUE(detail::DeStringifyOrThrow<dbi::NavigationResult>(StringView(any)) == dbi::NavigationResult())
        << any;
  }
}

TEST(ParseSingleValues, ValuesThatIgnoreOrKeepTheText) {
  EXPECT_EQ(BlobInfo(), detail::DeStringifyOrThrow<BlobInfo>(StringView(L"name=x;size=5")));
  const XmlInfo xml = detail::DeStringifyOrThrow<XmlInfo>(StringView(L"<?xml encoding=\"x\"?>not xml"));
  EXPECT_EQ(L"<?xml encoding=\"x\"?>not xml", xml.Text());
  EXPECT_EQ(7, detail::DeStringifyOrThrow<EnumInfo>(StringView(L"7")).Value());
  EXPECT_EQ(-5, detail::DeStringifyOrThrow<LinkInfo>(StringView(L"-5")).Value());
}

TEST(FieldExceptions, TraceHelperKeepsTheMessageAtTheEnd) {
  try {
    detail::ThrowErrorWithTrace<RecordMustOwnFormatException>(
        -1, L"Запись должна иметь собственный формат для добавления записей!");
    FAIL();
  } catch (const RecordMustOwnFormatException& e) {
    const std::wstring tail = L"Запись должна иметь собственный формат для добавления записей!";
    ASSERT_GE(e.ErrorMessage().size(), tail.size());
    EXPECT_EQ(tail, e.ErrorMessage().substr(e.ErrorMessage().size() - tail.size()));
  }
}

}  // namespace
}  // namespace vuri
