#include "libs/devices-generic/error_conversion.h"

#include "base/log/translation.h"
#include "base/strings/format.h"

namespace vuri {
namespace devices {
namespace generic {
namespace callable {

ErrorConvertible::ErrorConvertible(std::int32_t code, std::int32_t descriptionSource,
                                   const boost::optional<String>& description)
    : types::ErrorDetailed(code, description), mDescriptionSource(descriptionSource) {}

ErrorConversionRule::ErrorConversionRule(const boost::optional<ErrorConvertible>& target, Action action)
    : mTarget(target), mAction(std::move(action)) {}

ErrorConversionRule::ErrorConversionRule(const boost::optional<ErrorConvertible>& target,
                                         const SimpleAction& action)
    : mTarget(target) {
  if (action) {
    mAction = [action](boost::optional<ErrorConvertible>& copy, std::uint64_t, const String&) { action(copy); };
  }
}

ErrorConversionRule::~ErrorConversionRule() = default;

ErrorConversion::ErrorConversion(Rules rules) : mRules(std::move(rules)) { mCounters.max_load_factor(1.0f); }

ErrorConversion::ErrorConversion(ErrorConversion&& other) : mRules(other.mRules) {
  mCounters.max_load_factor(1.0f);
}

ErrorConversion::~ErrorConversion() = default;

boost::optional<types::ErrorDetailed> ErrorConversion::ConvertNativeError(const types::ErrorDetailed& native,
                                                                          const String& method) const {
  const auto rule = mRules.find(native.mCode);
  if (rule == mRules.end()) return native;

  boost::optional<ErrorConvertible> copy = rule->second.mTarget;
  if (rule->second.mAction) {
    const std::uint64_t count = ++mCounters[&rule->second.mAction];
    rule->second.mAction(copy, count, method);
  }

  const logging::MethodName here(__PRETTY_FUNCTION__);
  if (!copy) {
    logging::Log(logging::GenericLogLevel::WARNING, vuri::Format(L"SUPRESS NATIVE_ERROR %1%", native), here);
    return boost::none;
  }
  switch (copy->mDescriptionSource) {
    case kDescriptionFromRule:
      break;
    case kDescriptionFromTable:
      copy->mDescription = types::ErrorCodeEnum::GetDescription(static_cast<types::ErrorCode>(copy->mCode));
      break;
    default:
      copy->mDescription = native.mDescription;
      break;
  }
  const types::ErrorDetailed& result = *copy;
  logging::Log(logging::GenericLogLevel::WARNING, vuri::Format(L"CHANGE NATIVE_ERROR %1% -> %2%", native, result),
               here);
  return result;
}

}  // namespace callable
}  // namespace generic
}  // namespace devices
}  // namespace vuri
