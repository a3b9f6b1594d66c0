#pragma once

// Helpers shared by the date and time tests.

#include <functional>
#include <stdexcept>
#include <string>

#include "base/codecs/exception.h"
#include "base/datetime/datetime_warning.h"

namespace vuri {
namespace testing {

// What a call threw: the kind, the code and the developer message.
struct Thrown {
  std::string kind;  // "warning" (DateTimeWarning), "error" (another vuri::Exception),
                     // "out_of_range", "none"
  int code = 0;
  std::wstring message;
  bool warning_mark = false;
  std::string what;
};

inline Thrown CatchFailure(const std::function<void()>& call) {
  Thrown t;
  try {
    call();
    t.kind = "none";
  } catch (const DateTimeWarning& e) {
    t = {"warning", e.ErrorCode(), e.ErrorMessage(), e.Type() == Exception::kWarning, e.what()};
  } catch (const Exception& e) {
    t = {"error", e.ErrorCode(), e.ErrorMessage(), e.Type() == Exception::kWarning, e.what()};
  } catch (const std::out_of_range& e) {
    t.kind = "out_of_range";
    t.what = e.what();
  }
  return t;
}

}  // namespace testing
}  // namespace vuri
