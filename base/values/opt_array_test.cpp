#include "base/values/opt_array.h"

#include <cmath>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"

namespace vuri {
namespace {

// Reads `text` as OptArray<E> and writes it back; the refusal's message
// when the reader refuses.
template <class E>
std::wstring RoundTrip(const std::wstring& text) {
  try {
    const OptArray<E> a = DeStringify<OptArray<E>>::FromString(text);
    std::wstring out;
    StlContainerAllocator<std::wstring> sink(out);
    Stringify<OptArray<E>>::ToString(sink, a);
    return out;
  } catch (const DeStringifyError& e) {
    return L"ERR " + e.ErrorMessage();
  }
}

struct TextCase {
  const char* type;
  std::function<std::wstring(const std::wstring&)> round_trip;
  const wchar_t* text;
  const wchar_t* written;  // or "ERR " and the message
};

const wchar_t kRange[] = L"ERR Выход за пределы допустимых значений!";

TEST(OptArrayTest, TextsOfEveryElementType) {
  const auto i16 = RoundTrip<short>;
  const auto i32 = RoundTrip<int>;
  const auto i64 = RoundTrip<long long>;
  const auto txt = RoundTrip<std::wstring>;
  const auto uid = RoundTrip<boost::uuids::uuid>;
  const auto f32 = RoundTrip<float>;
  const auto f64 = RoundTrip<double>;
  const auto flg = RoundTrip<bool>;
  const TextCase cases[] = {
      {"short", i16, L"", L""},
      {"short", i16, L"1,null,-3", L"1,null,-3"},
      {"short", i16, L" 7 ,NULL,nope", L"7,null,null"},
      {"short", i16, L"32768", kRange},
      {"short", i16, L"-32768", L"-32768"},
      {"int", i32, L"2147483648", kRange},
      {"int", i32, L"-2147483648,5", L"-2147483648,5"},
      {"long long", i64, L"1,null,3", L"1,null,3"},
      {"long long", i64, L"null", L"null"},
      {"long long", i64, L",", L"ERR Строка \"\" не может быть преобразована в Int64"},
      {"long long", i64, L"1,,2", L"ERR Строка \"\" не может быть преобразована в Int64"},
      {"long long", i64, L" null", L"ERR Строка \"null\" не может быть преобразована в Int64"},
      {"long long", i64, L"9223372036854775807", L"9223372036854775807"},
      {"text", txt, L"", L""},
      {"text", txt, L"  \"a\" , null ,\"\", NuLl ", L"\"a\",null,\"\",null"},
      {"text", txt, L"\"a\",", L"\"a\""},
      {"text", txt, L"\"a\",  ", L"\"a\""},
      {"text", txt, L",", L"ERR Строка \",\" не может быть преобразована в массив строк"},
      {"text", txt, L"\"a", L"ERR Строка \"\"a\" не может быть преобразована в массив строк"},
      {"text", txt, L"nul", L"ERR Строка \"nul\" не может быть преобразована в массив строк"},
      {"text", txt, L"\"a\" x", L"ERR Строка \"\"a\" x\" не может быть преобразована в массив строк"},
      {"text", txt, L"\"a\\\",\\\"b\"", L"\"a\\\",\\\"b\""},
      {"text", txt, L"\"C:\\\\dir\\\\\"", L"\"C:\\\\dir\\\\\""},
      {"uuid", uid, L"0123ABCD-4567-89ab-cdef-0123456789ab,null",
       L"0123abcd-4567-89ab-cdef-0123456789ab,null"},
      {"uuid", uid, L"xyz", L"ERR invalid uuid string: xyz"},
      {"float", f32, L"1.5,null,3.14159265", L"1.5,null,3.141593"},
      {"double", f64, L"0.1, 2e10 ,null", L"0.1,20000000000,null"},
      {"double", f64, L"abc", L"ERR Строка \"abc\" не может быть преобразована в Double"},
      {"bool", flg, L"T,t,1,F,f,0,null,nah", L"true,true,true,false,false,false,null,null"},
      {"bool", flg, L"yes", L"ERR Строка \"yes\" не может быть преобразована в Bool"},
      {"date", RoundTrip<Date>, L"2024-03-05,null", L"2024-03-05,null"},
      {"time", RoundTrip<Time>, L"10:00:00.500,null", L"10:00:00.500,null"},
      {"date-time", RoundTrip<DateTime>, L"null,2024-03-05T01:02:03", L"null,2024-03-05 01:02:03"},
      {"interval", RoundTrip<TimeInterval>, L"PT36H,null", L"P1DT12H0M0S,null"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.round_trip(c.text), c.written) << c.type << ": " << c.text;
}

// Texts holding quotes and backslashes are escaped on the way out and read
// back whole; every other text is written exactly as before.
TEST(OptArrayTest, TextElementsSurviveQuotesAndBackslashes) {
  const OptArray<std::wstring> a{std::wstring(L"a\",\"b"), boost::none, std::wstring(L"end\\"),
                                 std::wstring(L"\\\\"), std::wstring(L"plain, text"), std::wstring()};
  const std::wstring text = detail::OptArrayText(a);
  EXPECT_EQ(text, L"\"a\\\",\\\"b\",null,\"end\\\\\",\"\\\\\\\\\",\"plain, text\",\"\"");
  const OptArray<std::wstring> back = DeStringify<OptArray<std::wstring>>::FromString(text);
  EXPECT_EQ(back.size(), 6u);
  EXPECT_TRUE(back == a);
  // A backslash before another character stays as it is.
  EXPECT_EQ(*DeStringify<OptArray<std::wstring>>::FromString(L"\"C:\\dir\"")[0], L"C:\\dir");
}

TEST(OptArrayTest, TextRefusalsQuoteOnlyAnExcerpt) {
  const std::wstring text = L"\"password-one\",\"password-two\" bad";
  try {
    DeStringify<OptArray<std::wstring>>::FromString(text);
    FAIL();
  } catch (const DeStringifyError& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Строка \"…rd-two\" bad\" не может быть преобразована в массив строк");
  }
}

TEST(OptArrayTest, EqualityAndOrder) {
  using A = OptArray<long long>;
  EXPECT_TRUE((A{1, boost::none}) == (A{1, boost::none}));
  EXPECT_TRUE((A{boost::none}) < (A{0}));
  EXPECT_TRUE((A{1}) < (A{1, 2}));
  EXPECT_TRUE((A{1, 2}) < (A{2}));
  EXPECT_FALSE((A{1}) < (A{1}));
  const double nan = std::nan("");
  EXPECT_FALSE((OptArray<double>{nan}) == (OptArray<double>{nan}));
  EXPECT_TRUE((OptArray<bool>{false}) < (OptArray<bool>{true}));
  EXPECT_TRUE((OptArray<std::wstring>{std::wstring(L"a")}) < (OptArray<std::wstring>{std::wstring(L"ab")}));
}

TEST(OptArrayTest, StreamsCarryOneToken) {
  OptArray<long long> numbers{7};
  std::wistringstream wide(L"  1,null,3 rest");
  wide >> numbers;
  EXPECT_EQ(detail::OptArrayText(numbers), L"1,null,3");
  std::wistringstream spaced_texts(L"\"a\", \"b\"");
  OptArray<std::wstring> cut;
  spaced_texts >> cut;
  EXPECT_EQ(detail::OptArrayText(cut), L"\"a\"");
  std::wistringstream bad(L"1,x");
  EXPECT_THROW(bad >> numbers, DeStringifyError);
  EXPECT_EQ(detail::OptArrayText(numbers), L"1,null,3");
  std::wistringstream ended(L"");
  ended >> numbers;
  EXPECT_TRUE(numbers.empty());
  EXPECT_TRUE(ended.fail());

  std::ostringstream bytes;
  bytes << OptArray<std::wstring>{std::wstring(L"Жж")};
  EXPECT_EQ(bytes.str(), "\"\xC6\xE6\"");
  std::ostringstream untouched;
  EXPECT_THROW(untouched << OptArray<std::wstring>{std::wstring(L"中")}, Exception);
  EXPECT_EQ(untouched.str(), "");
  std::istringstream in("\"\xC6\",null");
  OptArray<std::wstring> texts;
  in >> texts;
  EXPECT_EQ(*texts[0], L"Ж");
  EXPECT_FALSE(texts[1]);

  std::ostringstream dates;
  dates << DeStringify<OptArray<Date>>::FromString(L"2024-03-05,null");
  EXPECT_EQ(dates.str(), "2024-03-05,null");
  std::istringstream non_ascii("2024-03-05,\xC6");
  OptArray<Date> date_array;
  EXPECT_THROW(non_ascii >> date_array, Exception);
}

}  // namespace
}  // namespace vuri
