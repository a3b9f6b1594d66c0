#include "base/codecs/exception.h"

#include <gtest/gtest.h>

#include "base/codecs/throw_helpers.h"
#include "base/codecs/utf8_basic.h"
#include "base/methods/error_source_func.h"

namespace vuri {
namespace {

VURI_DECLARE_EXCEPTION(TestLeafWarning, WarningException);
VURI_DEFINE_EXCEPTION(TestLeafWarning);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(TestUnsignedException, Exception);
VURI_DEFINE_EXCEPTION_NO_SIGNATURE(TestUnsignedException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(TestUnsignedChild, TestUnsignedException);
VURI_DEFINE_EXCEPTION_NO_SIGNATURE(TestUnsignedChild);

struct SourceTag {};
struct OtherTag {};

TEST(ExceptionTest, ConstructorsFillTheRightFields) {
  const Exception plain(L"m");
  EXPECT_EQ(plain.ErrorCode(), -1);
  EXPECT_TRUE(plain.HasErrorCode());
  EXPECT_EQ(plain.ErrorMessage(), L"m");
  EXPECT_FALSE(plain.HasErrorUserMessage());
  EXPECT_FALSE(plain.HasErrorUserHint());
  EXPECT_EQ(plain.Type(), Exception::kError);

  const Exception full(7, L"m", L"u", L"h");
  EXPECT_EQ(full.ErrorCode(), 7);
  EXPECT_EQ(full.ErrorUserMessage(), L"u");
  EXPECT_EQ(full.ErrorUserHint(), L"h");
  EXPECT_EQ(full.ErrorMessageSafe(), L"m");
  EXPECT_EQ(Exception(L"m", L"u").ErrorUserMessage(), L"u");
  EXPECT_EQ(Exception(3, L"m", L"u").ErrorCode(), 3);

  EXPECT_EQ(WarningException(L"w").Type(), Exception::kWarning);
  EXPECT_EQ(WarningException(2, L"w", L"u", L"h").Type(), Exception::kWarning);
  EXPECT_EQ(TestLeafWarning(L"w").Type(), Exception::kWarning);
  EXPECT_EQ(CommonException(4, L"c").Type(), Exception::kError);
  EXPECT_EQ(CommonException(4, L"c").ErrorCode(), 4);
}

TEST(ExceptionTest, FormatErrorMessage) {
  struct Case {
    int code;
    const wchar_t* message;
    const wchar_t* expected;
  } cases[] = {
      {0, L"x", L" : error x"},
      {5, L"x", L" : error 5 x"},
      {5, L"", L" : error 5 no error info specified"},
      {0, L"", L" : error no error info specified"},
      {-3, L"x", L" : error -3 x"},
  };
  for (const Case& c : cases) {
    Exception e(c.message);
    e.SetErrorCode(c.code);
    EXPECT_EQ(e.FormatErrorMessage(), c.expected) << "code " << c.code << " message '" << c.message << "'";
    EXPECT_EQ(e.FullInfo(), c.expected);
  }
  Exception e(L"x");
  EXPECT_FALSE(e.SetErrorCode(0).HasErrorCode());
  EXPECT_EQ(WarningException(1, L"w").FormatErrorMessage(), L" : error 1 w");
}

// what() is the library's own UTF-8 encoding with '?' for what UTF-8 cannot
// carry; log lines use the same writer, so both agree byte for byte.
TEST(ExceptionTest, WhatIsUtf8WithReplacement) {
  struct Case {
    const char* name;
    std::wstring message;
    std::string what;
  } cases[] = {
      {"ascii", L"plain", "plain"},
      {"cyrillic and emoji", L"\x436\x1F600", "\xD0\xB6\xF0\x9F\x98\x80"},
      {"lone surrogate", L"a\xD800 b", "a? b"},
      {"byte-order mark dropped", L"\xFEFFx\xFEFF", "x"},
      {"negative value", std::wstring(1, static_cast<wchar_t>(-5)) + L"z", "?z"},
      {"beyond U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xF4\x90\x80\x80"},
      {"empty", L"", ""},
  };
  for (const Case& c : cases) {
    const Exception e(c.message);
    EXPECT_EQ(std::string(e.what()), c.what) << c.name;
    std::string logged = "prefix:";
    detail::AppendUtf8Replacing(StringView(c.message), logged);
    EXPECT_EQ(logged, "prefix:" + c.what) << c.name;
  }
  Exception e(std::wstring(L"a\xD800"));
  EXPECT_EQ(e.ErrorMessage()[1], static_cast<wchar_t>(0xD800));
  const std::string first = e.what();
  EXPECT_EQ(first, e.what());
  e.SetErrorMsg(L"new");
  EXPECT_STREQ(e.what(), "new");
  const std::exception& base = e;
  EXPECT_STREQ(base.what(), "new");
}

TEST(ExceptionTest, TypeNames) {
  EXPECT_STREQ(ExceptionTypeName(Exception::kError), L"error");
  EXPECT_STREQ(ExceptionTypeName(Exception::kWarning), L"warning");
  EXPECT_STREQ(ExceptionTypeName(static_cast<Exception::ExceptionType>(7)), L"");
  EXPECT_EQ(ExceptionTypeFromString(L"warning"), Exception::kWarning);
  EXPECT_EQ(ExceptionTypeFromString(L"Warning"), Exception::kError);
  EXPECT_EQ(ExceptionTypeFromString(L"error"), Exception::kError);
  EXPECT_EQ(ExceptionTypeFromString(nullptr), Exception::kError);
}

TEST(ExceptionTest, ClassSignatures) {
  using S = Exception::Signature;
  EXPECT_EQ(Exception::StaticClassSignature(), (S{&typeid(Exception)}));
  const TestUnsignedChild unsigned_child(L"x");
  const Exception& as_base = unsigned_child;
  EXPECT_EQ(as_base.ClassSignature(), (S{&typeid(Exception)}));
  const WarningException w(L"w");
  const Exception& w_base = w;
  EXPECT_EQ(w_base.ClassSignature(), (S{&typeid(Exception), &typeid(WarningException)}));
  const TestLeafWarning leaf(L"l");
  const Exception& leaf_base = leaf;
  EXPECT_EQ(leaf_base.ClassSignature(),
            (S{&typeid(Exception), &typeid(WarningException), &typeid(TestLeafWarning)}));
  EXPECT_EQ(CommonException::StaticClassSignature(), (S{&typeid(Exception), &typeid(CommonException)}));
}

TEST(ExceptionTest, ExtraDataFirstOneWinsAndCopiesShare) {
  Exception e(L"x");
  EXPECT_EQ((e.GetErrorInfo<SourceTag, std::wstring>()), nullptr);
  e.AddErrorInfo<SourceTag>(std::wstring(L"first"));
  const Exception copy = e;
  e.AddErrorInfo<SourceTag>(std::wstring(L"second"));
  e.AddErrorInfo<OtherTag>(std::wstring(L"other"));
  ASSERT_NE((e.GetErrorInfo<SourceTag, std::wstring>()), nullptr);
  EXPECT_EQ((*e.GetErrorInfo<SourceTag, std::wstring>()), L"first");
  EXPECT_EQ(copy.ErrorInfos(), e.ErrorInfos());
  ASSERT_NE((copy.GetErrorInfo<OtherTag, std::wstring>()), nullptr);
  EXPECT_EQ((*copy.GetErrorInfo<OtherTag, std::wstring>()), L"other");
  EXPECT_EQ((e.GetErrorInfo<SourceTag, int>()), nullptr);
}

TEST(ExceptionTest, ErrorSourceFunctionDatum) {
  Exception e(L"x");
  e.AddErrorInfo<ErrorSourceFuncTag>(ErrorSourceFuncInfo{L"Method", L""});
  ASSERT_NE((e.GetErrorInfo<ErrorSourceFuncTag, ErrorSourceFuncInfo>()), nullptr);
  EXPECT_EQ((e.GetErrorInfo<ErrorSourceFuncTag, ErrorSourceFuncInfo>()->method), L"Method");
  EXPECT_NE(e.ErrorInfos()->Find(TypeIndex::Of<ErrorInfo<ErrorSourceFuncTag, ErrorSourceFuncInfo>>()), nullptr);
}

TEST(ExceptionTest, CatchAcrossTheFamily) {
  try {
    throw TestLeafWarning(9, L"deep");
  } catch (const WarningException& w) {
    EXPECT_EQ(w.ErrorCode(), 9);
  }
  try {
    throw CommonException(L"c");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "c");
  }
}

TEST(ThrowHelpersTest, InternalErrorsCarryTheStandardUserMessage) {
  EXPECT_EQ(INTERNAL_SERVER_ERROR_MSG, L"An internal server error occurred.\nPlease try again later.");
  struct Case {
    const char* name;
    std::function<void()> op;
    int code;
    std::wstring message;
  } cases[] = {
      {"ThrowError(const wchar_t*)", [] { detail::ThrowError(L"a"); }, -1, L"a"},
      {"ThrowError(StringView)", [] { detail::ThrowError(StringView(L"b")); }, -1, L"b"},
      {"ThrowError(int, wstring)", [] { detail::ThrowError(4, std::wstring(L"c")); }, 4, L"c"},
      {"ThrowError(int, literal)", [] { detail::ThrowError(5, L"d"); }, 5, L"d"},
      {"ThrowInternalError", [] { detail::ThrowInternalError(L"e", 6); }, 6, L"e"},
      {"ThrowFormattedError", [] { detail::ThrowFormattedError(L"%1%-%2%", 1, std::wstring(L"x")); }, -1, L"1-x"},
      {"ThrowFormattedError with code", [] { detail::ThrowFormattedError(8, L"n=%1%", 2u); }, 8, L"n=2"},
      {"ThrowError template", [] { detail::ThrowError<std::wstring>(L"[%1%]", L"y"); }, -1, L"[y]"},
  };
  for (const Case& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << c.name;
      EXPECT_EQ(e.ErrorMessage(), c.message) << c.name;
      EXPECT_EQ(e.ErrorUserMessage(), INTERNAL_SERVER_ERROR_MSG) << c.name;
      EXPECT_EQ(e.Type(), Exception::kError) << c.name;
    }
  }
  try {
    detail::ThrowWarning(L"w", 3);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Type(), Exception::kWarning);
    EXPECT_EQ(e.ErrorCode(), 3);
  }
}

TEST(ThrowHelpersTest, SystemErrorText) {
  errno = 0;
  EXPECT_EQ(GetSysErrorMsg(), L"");
  errno = ENOENT;
  EXPECT_FALSE(GetSysErrorMsg().empty());
}

}  // namespace
}  // namespace vuri
