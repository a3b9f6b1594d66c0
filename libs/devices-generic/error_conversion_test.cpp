#include "libs/devices-generic/error_conversion.h"

#include <gtest/gtest.h>

#include "libs/devices-generic/test_log_capture.h"

namespace vuri {
namespace devices {
namespace generic {
namespace callable {
namespace {

using types::ErrorCode;
using types::ErrorDetailed;

constexpr std::int32_t kUnsupported = static_cast<std::int32_t>(ErrorCode::UNSUPPORTED_METHOD);

class ErrorConversionTest : public ::testing::Test {
 protected:
  testing::LogCapture log_;
};

TEST_F(ErrorConversionTest, SuppressChangeAndPassThrough) {
  ErrorConversion::Rules rules;
  rules.emplace(2, ErrorConversionRule(boost::none));
  rules.emplace(4, ErrorConversionRule(ErrorConvertible(kUnsupported, kDescriptionFromTable)));
  rules.emplace(5, ErrorConversionRule(ErrorConvertible(9, kDescriptionFromNative)));
  rules.emplace(6, ErrorConversionRule(ErrorConvertible(10, kDescriptionFromRule, String(L"rule text"))));
  const ErrorConversion conversion(std::move(rules));

  EXPECT_FALSE(conversion.ConvertNativeError(ErrorDetailed(2, String(L"no such file")), L"Open"));
  auto lines = log_.Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(L"WARNING <ErrorConversion::ConvertNativeError> SUPRESS NATIVE_ERROR Code: 2, Desc: no such file",
            lines[0].text);
  EXPECT_EQ(1, lines[0].type);
  log_.Clear();

  const auto same = conversion.ConvertNativeError(ErrorDetailed(3, String(L"three")), L"Open");
  ASSERT_TRUE(same);
  EXPECT_EQ(3, same->mCode);
  EXPECT_EQ(L"three", *same->mDescription);
  EXPECT_TRUE(log_.Lines().empty());

  const auto table = conversion.ConvertNativeError(ErrorDetailed(4, String(L"native")), L"Open");
  ASSERT_TRUE(table);
  EXPECT_EQ(kUnsupported, table->mCode);
  EXPECT_EQ(L"Метод не поддерживается", *table->mDescription);
  EXPECT_EQ((std::vector<std::wstring>{L"WARNING <ErrorConversion::ConvertNativeError> CHANGE NATIVE_ERROR Code: 4, "
                                       L"Desc: native -> Code: -100001, Desc: Метод не поддерживается"}),
            log_.Texts());

  // The native error has no description: neither has the result, and its
  // text falls back to the table.
  const auto native = conversion.ConvertNativeError(ErrorDetailed(5, boost::optional<String>()), L"Open");
  ASSERT_TRUE(native);
  EXPECT_EQ(9, native->mCode);
  EXPECT_FALSE(native->mDescription);

  const auto rule = conversion.ConvertNativeError(ErrorDetailed(6, String(L"native")), L"Open");
  ASSERT_TRUE(rule);
  EXPECT_EQ(L"rule text", *rule->mDescription);
}

TEST_F(ErrorConversionTest, ActionSeesCountsAndMethod) {
  std::vector<std::uint64_t> counts;
  std::vector<String> methods;
  ErrorConversion::Rules rules;
  rules.emplace(7, ErrorConversionRule(ErrorConvertible(70, kDescriptionFromRule, String(L"seventy")),
                                       [&](boost::optional<ErrorConvertible>& copy, std::uint64_t count,
                                           const String& method) {
                                         counts.push_back(count);
                                         methods.push_back(method);
                                         if (count == 1) copy = boost::none;
                                       }));
  rules.emplace(8, ErrorConversionRule(ErrorConvertible(80, kDescriptionFromRule),
                                       ErrorConversionRule::SimpleAction()));
  const ErrorConversion conversion(std::move(rules));
  EXPECT_FALSE(conversion.ConvertNativeError(ErrorDetailed(7, String(L"x")), L"First"));
  const auto second = conversion.ConvertNativeError(ErrorDetailed(7, String(L"x")), L"Second");
  ASSERT_TRUE(second);
  EXPECT_EQ(70, second->mCode);
  EXPECT_EQ((std::vector<std::uint64_t>{1, 2}), counts);
  EXPECT_EQ((std::vector<String>{L"First", L"Second"}), methods);
  // An empty one-argument action is no action.
  const auto eighty = conversion.ConvertNativeError(ErrorDetailed(8, String(L"x")), L"Any");
  ASSERT_TRUE(eighty);
  EXPECT_EQ(80, eighty->mCode);
}

TEST_F(ErrorConversionTest, ActionExceptionReachesTheCaller) {
  ErrorConversion::Rules rules;
  rules.emplace(1, ErrorConversionRule(boost::none, [](boost::optional<ErrorConvertible>&, std::uint64_t,
                                                       const String&) { throw std::runtime_error("action"); }));
  const ErrorConversion conversion(std::move(rules));
  EXPECT_THROW(conversion.ConvertNativeError(ErrorDetailed(1, String(L"x")), L"M"), std::runtime_error);
  EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
}  // namespace callable
}  // namespace generic
}  // namespace devices
}  // namespace vuri
