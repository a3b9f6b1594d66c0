#pragma once

// Conversion rules for native errors. A wrapped library's caller lists, per
// native error code, what its failure becomes: nothing (suppressed), a
// framework error with a chosen code and description, or whatever an action
// decides from how often the rule has fired. One ErrorConversion must not be
// used by several threads at once: the counters are updated without a lock.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

#include <boost/optional.hpp>

#include "libs/devices-generic/error_detailed.h"

namespace vuri {
namespace devices {
namespace generic {
namespace callable {

// Where a converted error's description comes from.
enum DescriptionSource : std::int32_t {
  kDescriptionFromRule = 0,
  kDescriptionFromTable = 1,
  kDescriptionFromNative = 2,  // and any other value
};

// The target of a rule: an error record and the source of its description.
class ErrorConvertible : public types::ErrorDetailed {
 public:
  // |description| through vuri::rk when given.
  ErrorConvertible(std::int32_t code, std::int32_t descriptionSource,
                   const boost::optional<String>& description = boost::none);

  std::int32_t mDescriptionSource = kDescriptionFromRule;
};

class ErrorConversionRule {
 public:
  // Receives the working copy (which it may change or clear), how often the
  // rule has now been applied (1 the first time) and the calling method.
  using Action = std::function<void(boost::optional<ErrorConvertible>&, std::uint64_t, const String&)>;
  using SimpleAction = std::function<void(boost::optional<ErrorConvertible>&)>;

  // An empty action means none.
  ErrorConversionRule(const boost::optional<ErrorConvertible>& target, Action action = Action());
  // The action sees only the working copy; an empty one means none.
  ErrorConversionRule(const boost::optional<ErrorConvertible>& target, const SimpleAction& action);
  virtual ~ErrorConversionRule();
  ErrorConversionRule(const ErrorConversionRule&) = default;
  ErrorConversionRule(ErrorConversionRule&&) = default;
  ErrorConversionRule& operator=(const ErrorConversionRule&) = default;
  ErrorConversionRule& operator=(ErrorConversionRule&&) = default;

  // Absent: the error is suppressed.
  boost::optional<ErrorConvertible> mTarget;
  Action mAction;
};

class ErrorConversion {
 public:
  using Rules = std::map<std::int32_t, ErrorConversionRule>;

  explicit ErrorConversion(Rules rules);
  // The rules are copied and counting starts again: the counters belong to
  // the rules of the object they were counted for.
  ErrorConversion(ErrorConversion&& other);
  virtual ~ErrorConversion();

  // |native| after the rule for its code: unchanged without a rule; absent
  // when the rule suppresses it (a WARNING line "SUPRESS NATIVE_ERROR ...");
  // otherwise the rule's error (a WARNING line "CHANGE NATIVE_ERROR ...").
  // An exception of an action passes to the caller.
  virtual boost::optional<types::ErrorDetailed> ConvertNativeError(const types::ErrorDetailed& native,
                                                                   const String& method) const;

 protected:
  mutable std::unordered_map<const void*, std::uint64_t> mCounters;
  const Rules mRules;
};

}  // namespace callable
}  // namespace generic
}  // namespace devices
}  // namespace vuri
