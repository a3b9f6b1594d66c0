#include "base/methods/error_source_func.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/log/error_log.h"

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

// An exception leaving nested registered methods names the innermost one;
// other exceptions and results pass through untouched.
TEST(ErrorSourceFuncTest, RegisteredMethodsNameTheSourceOfTheirErrors) {
  try {
    RunRegisteredMethod(L"Outer", [] {
      RunRegisteredMethod(L"Inner", []() -> int { throw Exception(L"broken"); });
    });
    ADD_FAILURE() << "the exception did not reach the caller";
  } catch (const Exception&) {
    const ErrorSourceFuncInfo* info = TryGetErrorSourceFunc();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->method, L"Inner");
  }
  EXPECT_EQ(RunRegisteredMethod(L"Sum", [] { return 2 + 3; }), 5);
  EXPECT_THROW(RunRegisteredMethod(L"Std", [] { throw std::runtime_error("x"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace vuri
