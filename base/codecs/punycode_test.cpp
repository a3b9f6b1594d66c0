#include "base/codecs/punycode.h"

#include <gtest/gtest.h>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace {

TEST(Punycode, Labels) {
  struct Case {
    std::wstring label;
    std::wstring expected;
  } cases[] = {{L"bücher", L"bcher-kva"}, {L"ü", L"tda"},           {L"пример", L"e1afmkfd"},
               {L"Bücher", L"Bcher-kva"}, {L"рф", L"p1ai"},         {L"abc", L"abc-"},
               // Low surrogates are encoded like other code points.
               {L"\xDC00", L"r49b"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Punycode(c.label), c.expected);
  }
  std::wstring out = L"x";
  StlContainerAllocator<std::wstring> a(out);
  EXPECT_EQ(Punycode(a, L"ü"), L"tda");
  EXPECT_EQ(out, L"xtda");
}

TEST(Punycode, Addresses) {
  struct Case {
    std::wstring address;
    std::wstring expected;
  } cases[] = {{L"bücher.example", L"xn--bcher-kva.example"},
               {L"пример.рф", L"xn--e1afmkfd.xn--p1ai"},
               {L"a..b", L"a..b"},
               {L"", L""},
               {L".", L"."},
               {L"example.com.", L"example.com."}};
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertAddressToIdn(c.address), c.expected);
  }
}

TEST(Punycode, Failures) {
  const std::wstring too_long(300, L'ж');
  for (const std::wstring& label :
       {std::wstring(L"a\xD800"), std::wstring(1, static_cast<wchar_t>(0x110000)), too_long,
        std::wstring(256, L'a')}) {
    std::wstring out = L"keep";
    StlContainerAllocator<std::wstring> a(out);
    try {
      Punycode(a, label);
      ADD_FAILURE() << "no exception for a label of " << label.size();
    } catch (const PunycodeException& e) {
      EXPECT_EQ(e.ErrorMessage(), L"Failed to convert '" + label + L"' to punycode");
      EXPECT_EQ(e.ErrorUserMessage(), detail::InternalErrorUserMessage());
    }
    EXPECT_EQ(out, L"keep");
  }
  // Parts with a value that is no character fail; none is copied as ASCII.
  for (const std::wstring& address :
       {std::wstring(L"ok.a\xD800.b"), L"ok." + std::wstring(1, static_cast<wchar_t>(-1)) + L".b",
        std::wstring(1, static_cast<wchar_t>(0xF02D8398))}) {
    EXPECT_THROW(ConvertAddressToIdn(address), PunycodeException) << address.size();
  }
}

}  // namespace
}  // namespace vuri
