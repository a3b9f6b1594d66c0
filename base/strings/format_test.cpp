#include "base/strings/format.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/codecs/exception.h"

namespace vuri {

// Counts its renderings, to show what the formatter converts and when.
struct CountedValue {
  int value;
  mutable int renders = 0;
};

template <>
struct Stringify<CountedValue> {
  static void ToString(const Allocator<wchar_t>& a, const CountedValue& v) {
    ++v.renders;
    Stringify<int>::ToString(a, v.value);
  }
};

struct FailingValue {};

template <>
struct Stringify<FailingValue> {
  static void ToString(const Allocator<wchar_t>&, const FailingValue&) { throw Exception(L"cannot render"); }
};

namespace {

std::wstring ThrownByFormat(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<nothing thrown>";
}

TEST(FormatTest, LiteralsAndPercentPairs) {
  struct Case {
    const wchar_t* tmpl;
    const wchar_t* expected;
  } cases[] = {
      {L"no references", L"no references"}, {L"", L""}, {L"100%%", L"100%"}, {L"%1%%%", L"x%"},
      {L"%%1%%", L"%1%"}, {L"[%1%]", L"[x]"},
  };
  for (const Case& c : cases) {
    std::wstring out;
    StlContainerAllocator<std::wstring> a(out);
    const StringView view = Format(a, c.tmpl, L"x");
    EXPECT_EQ(out, c.expected) << "template " << c.tmpl;
    EXPECT_EQ(view, c.expected) << "template " << c.tmpl;
  }
}

TEST(FormatTest, ArgumentsOfManyTypes) {
  const std::wstring name = L"Иван";
  EXPECT_EQ(Format(L"%1%: %2%, %3%, %4%, %5%, %6%", name, 42, -1.5, true, StringView(L"view"), L'ж'),
            L"Иван: 42, -1.5, true, view, ж");
  EXPECT_EQ(Format(BinaryStringView("%2%-%1%"), std::string("b"), 7u), "7-b");
  enum class Kind { kThree = 3 };
  EXPECT_EQ(Format(L"kind %1%", Kind::kThree), L"kind 3");
  EXPECT_EQ(Format(L"%1%", Padded(5, 2)), L"05");
}

TEST(FormatTest, RendersOnceInOrderOfFirstReference) {
  CountedValue a{1};
  CountedValue b{2};
  CountedValue unused{3};
  EXPECT_EQ(Format(L"%2% %1% %2% %1%", a, b, unused), L"2 1 2 1");
  EXPECT_EQ(a.renders, 1);
  EXPECT_EQ(b.renders, 1);
  EXPECT_EQ(unused.renders, 0);
}

TEST(FormatTest, BadReferencesThrowExactTexts) {
  struct Case {
    const wchar_t* tmpl;
    std::wstring expected;
  } cases[] = {
      {L"a %2%", L"В строке формата \"a %2%\" встречена ссылка на несуществующий аргумент \"2\n"
                 L"Количество переданных аргументов: 1"},
      {L"%0%", L"В строке формата \"%0%\" встречена ссылка на несуществующий аргумент \"0\n"
               L"Количество переданных аргументов: 1"},
      {L"%x%", L"Ошибка разбора строки формата \"%x%\":\nаргумент имеет нечисловой индекс: x"},
      {L"%4294967296%",
       L"Ошибка разбора строки формата \"%4294967296%\":\nаргумент имеет нечисловой индекс: 4294967296"},
      {L"%%", L"<nothing thrown>"},
      {L"50%", L"Ошибка разбора строки формата \"50%\":\nотсутствует завершающий символ '%' в аргументе \"%\""},
      {L"%1% and %1", L"Ошибка разбора строки формата \"%1% and %1\":\n"
                      L"отсутствует завершающий символ '%' в аргументе \"%1\""},
  };
  for (const Case& c : cases) {
    std::wstring out;
    StlContainerAllocator<std::wstring> a(out);
    EXPECT_EQ(ThrownByFormat([&] { Format(a, c.tmpl, 1); }), c.expected) << "template " << c.tmpl;
    EXPECT_EQ(Format(c.tmpl, 1).empty(), c.expected != L"<nothing thrown>") << "template " << c.tmpl;
  }
  std::string bytes;
  StlContainerAllocator<std::string> byte_allocator(bytes);
  EXPECT_EQ(ThrownByFormat([&] { Format(byte_allocator, "\xFF%q%", 1); }),
            L"Ошибка разбора строки формата \"\xFFFD%q%\":\nаргумент имеет нечисловой индекс: q");
}

TEST(FormatTest, TextBeforeABadReferenceStaysWritten) {
  std::wstring out = L">";
  StlContainerAllocator<std::wstring> a(out);
  EXPECT_THROW(Format(a, L"ok %1% then %9%", 5), Exception);
  EXPECT_EQ(out, L">ok 5 then ");
  EXPECT_EQ(a.HoldCount(), 0);
}

TEST(FormatTest, AppendsBehindExistingText) {
  std::wstring s = L"head:";
  AppendFormat(s, L"%1%+%2%", 1, 2);
  EXPECT_EQ(s, L"head:1+2");
  std::string b = "x";
  AppendFormat(b, "%1%", 3.5);
  EXPECT_EQ(b, "x3.5");
}

TEST(FormatTest, FixedBufferTarget) {
  wchar_t buffer[16];
  StaticAllocator<wchar_t> a(buffer, 16);
  // The pre-size hint (7 + 8 per number) exceeds the buffer, the text does not.
  EXPECT_EQ(Format(a, L"%1%/%2%", 10, 20), L"10/20");
  wchar_t tiny[4];
  StaticAllocator<wchar_t> small(tiny, 4);
  EXPECT_THROW(Format(small, L"%1%", std::wstring(L"too long")), Exception);
}

TEST(FormatTest, ConversionErrorsPassThroughWithStartRestored) {
  std::wstring out = L"<";
  StlContainerAllocator<std::wstring> a(out);
  const FailingValue failing{};
  EXPECT_EQ(ThrownByFormat([&] { Format(a, L"a%1%b", failing); }), L"cannot render");
  EXPECT_EQ(a.Start(), 0u);
  EXPECT_EQ(a.HoldCount(), 0);
  EXPECT_EQ(out, L"<a");
}

}  // namespace
}  // namespace vuri
