#pragma once

#include <string>
#include <utility>

#include "base/codecs/exception.h"

namespace vuri {

// The tag of the extra datum that names the registered method an exception
// left; the datum is attached once, by the innermost method.
struct ErrorSourceFuncTag {};

// The value of that datum.
struct ErrorSourceFuncInfo {
  std::wstring method;  // the name of the method that was executing
  std::wstring detail;  // further text about where the error arose
};

// Runs the body of the registered method `method` and returns its result. A
// vuri::Exception that leaves the body gets the method's name attached as
// its error source (unless an inner method attached one first) and goes on
// unchanged to the caller.
template <class Body>
decltype(auto) RunRegisteredMethod(const std::wstring& method, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (Exception& error) {
    error.AddErrorInfo<ErrorSourceFuncTag>(ErrorSourceFuncInfo{method, std::wstring()});
    throw;
  }
}

}  // namespace vuri
