#pragma once

#include <string>

namespace vuri {

// The tag of the extra datum that names the registered method an exception
// left; the datum is attached once, by the innermost method.
struct ErrorSourceFuncTag {};

// The value of that datum.
struct ErrorSourceFuncInfo {
  std::wstring method;  // the name of the method that was executing
  std::wstring detail;  // further text about where the error arose
};

}  // namespace vuri
