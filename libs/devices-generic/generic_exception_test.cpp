#include "libs/devices-generic/generic_exception.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "base/codecs/encoding.h"
#include "libs/devices-generic/test_log_capture.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {
namespace {

class GenericExceptionTest : public ::testing::Test {
 protected:
  testing::LogCapture log_;
};

TEST_F(GenericExceptionTest, MessageTextsOfTheFamily) {
  const DeviceException device(ExceptionStack("Open", L"dev.cpp", 12), ErrorCode::INPUT_ARGUMENT_MISSING,
                               static_cast<const wchar_t*>(nullptr));
  const GenericException bare(ExceptionStack(), ErrorDetailed(17, boost::optional<String>()));
  const SystemException system(ExceptionStack(String(L"Resolve")), -2, L"Name or service not known");

  const struct {
    const char* name;
    const GenericException& e;
    const wchar_t* message;
  } cases[] = {
      {"device", device,
       L"Call method \"Open\" FAIL: (-100025) \"Отсутствует обязательный входной аргумент\"\ndev.cpp : 12"},
      {"no place, no description", bare, L"Call method \"UNKNOWN_METHOD\" FAIL: (17) \"null\"\nunknown file : 0"},
      {"method only", system, L"Call method \"Resolve\" FAIL: (-2) \"Name or service not known\"\nunknown file : null"},
  };
  const auto lines = log_.Lines();
  ASSERT_EQ(3u, lines.size());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cases[i].message, cases[i].e.Message()) << cases[i].name;
    EXPECT_EQ(EncodeString(cases[i].message, Encoding::UTF8), cases[i].e.what()) << cases[i].name;
    EXPECT_EQ(std::wstring(L"ERROR   <GenericException::GenericException> ") + cases[i].message, lines[i].text)
        << cases[i].name;
    EXPECT_EQ(2, lines[i].type) << cases[i].name;
  }
}

TEST_F(GenericExceptionTest, ChangeKeepsWhatAndAppendsToMessage) {
  DeviceException e(ExceptionStack("Open", nullptr, 3), ErrorCode::UNKNOWN_ERROR, L"x");
  const std::string what = e.what();
  e.ChangeErrorDetailed(ErrorCode::UNSUPPORTED_METHOD, nullptr);
  EXPECT_EQ(what, e.what());
  EXPECT_EQ(-100001, e.Code());
  EXPECT_EQ(L"Метод не поддерживается", e.DescriptionText());
  EXPECT_EQ(L"Call method \"Open\" FAIL: (-100100) \"x\"\nunknown file : 3 (CHANGE ERROR_DETAILED Code: -100100, "
            L"Desc: x -> Code: -100001, Desc: Метод не поддерживается)",
            e.Message());
  e.ChangeDescription(L"y");
  EXPECT_EQ(-100001, e.Code());
  EXPECT_EQ(L"y", e.DescriptionText());
}

TEST_F(GenericExceptionTest, ProtocolExceptionFromOtherExceptions) {
  const DeviceException inner(ExceptionStack("Read", L"io.cpp", 7), ErrorCode::UNKNOWN_ERROR, L"inner text");
  const ProtocolException borrowed(inner, 5, nullptr);
  EXPECT_EQ(L"Read", borrowed.Stack().mMethod);
  EXPECT_EQ(L"inner text", borrowed.DescriptionText());
  const ProtocolException given(inner, 5, L"given");
  EXPECT_EQ(L"given", given.DescriptionText());
  const ProtocolException plain(std::runtime_error("bad frame"), 6, nullptr);
  EXPECT_EQ(L"UNKNOWN_METHOD", plain.Stack().mMethod);
  EXPECT_EQ(L"bad frame", plain.DescriptionText());
  EXPECT_EQ(6, plain.Code());
}

TEST_F(GenericExceptionTest, ErrorDetailedRoundTripsALibraryException) {
  const vuri::Exception original(5, L"m", L"u");
  const ErrorDetailed error(original);
  const vuri::Exception back = error.ToException();
  EXPECT_EQ(5, back.ErrorCode());
  EXPECT_EQ(L"m", back.ErrorMessage());
  EXPECT_EQ(L"u", back.ErrorUserMessage());

  EXPECT_EQ(L"Неизвестная ошибка", ErrorDetailed().DescriptionText());
  EXPECT_EQ(-100100, ErrorDetailed(std::runtime_error("boom")).mCode);
  EXPECT_EQ(L"boom", ErrorDetailed(std::runtime_error("boom")).DescriptionText());
}

TEST_F(GenericExceptionTest, CodeWithoutRowHasEmptyDescriptionAndWarns) {
  const ErrorDetailed error(17, boost::optional<String>());
  EXPECT_EQ(L"Code: 17, Desc: ", ToWString(error));
  const auto lines = log_.Texts();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(L"WARNING <BaseEnum::GetDescription> NO DESCRIPTION DEFINED FOR ENUM VALUE \"17\"", lines[0]);
  EXPECT_EQ(L"-5", DescriptionOrNumber(static_cast<ErrorCode>(-5)));
  EXPECT_EQ(L"Метод не поддерживается", DescriptionOrNumber(ErrorCode::UNSUPPORTED_METHOD));
  EXPECT_EQ(1u, log_.Lines().size());
}

TEST_F(GenericExceptionTest, StackMacroNamesThePlace) {
  struct Device {
    static ExceptionStack Here() { return GENERIC_EXCEPTION_STACK(); }
  };
  const ExceptionStack stack = Device::Here();
  EXPECT_EQ(L"Device::Here", stack.mMethod);
  ASSERT_TRUE(stack.mFile);
  EXPECT_NE(String::npos, stack.mFile->find(L"generic_exception_test.cpp"));
  EXPECT_TRUE(stack.mLine);
}

}  // namespace
}  // namespace types
}  // namespace generic
}  // namespace devices
}  // namespace vuri
