#include "base/strings/decoded.h"

#include <gtest/gtest.h>

#include "base/strings/format.h"

namespace vuri {
namespace {

TEST(DecodedTest, DecodesBytesIntoTheMessage) {
  EXPECT_EQ(Format(L"[%1%]", Decoded<Encoding::UTF8>("\xD0\xB6x\xFF")), L"[жx\xFFFD]");
  EXPECT_EQ(Format(L"[%1%]", Decoded<Encoding::ASCII>("a\x80", detail::BaseReplacePolicy<wchar_t>{L'?'})),
            L"[a?]");
  EXPECT_EQ(Format(L"[%1%]", Decoded<Encoding::FileSystem>("")), L"[]");
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  EXPECT_THROW(Format(a, L"%1%", Decoded<Encoding::UTF8>("\xFF", ExceptionThrowPolicy{})), Exception);
  EXPECT_EQ(Format(L"%1%", Decoded<Encoding::UTF8>("ok", ExceptionThrowPolicy{})), L"ok");
}

}  // namespace
}  // namespace vuri
