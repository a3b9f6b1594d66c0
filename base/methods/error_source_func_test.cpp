#include "base/methods/error_source_func.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

// The innermost method attaches its name; outer methods that see the same
// exception leave it as it is.
TEST(ErrorSourceFuncTest, FirstAttachmentWinsAndCopiesShareIt) {
  Exception error(L"failure");
  EXPECT_EQ((error.GetErrorInfo<ErrorSourceFuncTag, ErrorSourceFuncInfo>()), nullptr);
  Exception early_copy = error;
  error.AddErrorInfo<ErrorSourceFuncTag>(ErrorSourceFuncInfo{L"Inner.Method", L"line 10"});
  error.AddErrorInfo<ErrorSourceFuncTag>(ErrorSourceFuncInfo{L"Outer.Method", L""});
  Exception late_copy = error;
  for (const Exception* e : {&error, &late_copy}) {
    const ErrorSourceFuncInfo* info = e->GetErrorInfo<ErrorSourceFuncTag, ErrorSourceFuncInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->method, L"Inner.Method");
    EXPECT_EQ(info->detail, L"line 10");
  }
}

}  // namespace
}  // namespace vuri
