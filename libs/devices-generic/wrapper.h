#pragma once

// Wrappers of native functions (of a loaded driver library or of the
// system's interfaces): a wrapper owns the conversion rules of its library
// and the callable that does the native work; error handlers judge a native
// result, describe its error and throw it. Static helpers find and load the
// libraries. None of the library helpers throws.

#include <netdb.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "base/system/shared_library.h"
#include "libs/devices-generic/error_conversion.h"
#include "libs/devices-generic/generic_exception.h"

namespace vuri {
namespace devices {
namespace generic {

namespace os_support {
// Families of system interfaces: POSIX calls, and the host-name resolver
// whose codes gai_strerror describes.
enum class ApiType : std::int32_t { Posix = 0, Resolver = 1 };
}  // namespace os_support

namespace callable {

// Judges the result of a native call and turns a failure into an error
// record and an exception.
template <class TResult>
class IErrorHandler {
 public:
  virtual ~IErrorHandler() = default;
  // Remembers |result|; true when it means failure.
  virtual bool IsError(const TResult& result) = 0;
  // The error record of the remembered result.
  virtual types::ErrorDetailed GetError() const = 0;
  [[noreturn]] virtual void ThrowError(const types::ExceptionStack& stack, const types::ErrorDetailed& error) const = 0;
};

class Wrapper : public ErrorConversion {
 public:
  using Function = std::function<int()>;

  Wrapper(Rules rules, Function function);
  Wrapper(Wrapper&& other) = default;
  ~Wrapper() override;

  // The library at |path| loaded, or absent: a missing file logs a WARNING
  // line, a file that does not load an ERR line.
  static boost::optional<SharedLibrary> GetDynamicLibrary(const boost::filesystem::path& path) noexcept;
  // "lib" + name + ".so".
  static String GetLibraryFileName(const String& name);
  // Where |name| was loaded from, when the process has already loaded it.
  static boost::optional<boost::filesystem::path> GetLibraryLocation(const String& name) noexcept;
  // The location of the first of |names| that the process has loaded.
  static boost::optional<boost::filesystem::path> FindLibraryLocation(const std::vector<String>& names) noexcept;

 protected:
  Function mFunction;
};

}  // namespace callable

namespace os_support {

// A wrapper of system calls: no conversion rules, so every error passes
// unchanged.
class ApiWrapper : public callable::Wrapper {
 public:
  explicit ApiWrapper(Function function);
  ~ApiWrapper() override;

  template <class TResult>
  class ErrorHandlerBase : public callable::IErrorHandler<TResult> {};

  template <class TResult>
  class PosixApiErrorHandlerBase : public ErrorHandlerBase<TResult> {};

  template <ApiType Type, class TResult>
  class ErrorHandler;
};

// The handler of POSIX calls: a result of -1 (any negative result) is a
// failure, and the error is the one the call left in errno, taken when
// IsError sees the failure; it is described by the system's text for that
// number and thrown as a SystemException.
template <>
class ApiWrapper::ErrorHandler<ApiType::Posix, int> : public ApiWrapper::PosixApiErrorHandlerBase<int> {
 public:
  bool IsError(const int& result) override;
  types::ErrorDetailed GetError() const override;
  [[noreturn]] void ThrowError(const types::ExceptionStack& stack, const types::ErrorDetailed& error) const override;

 protected:
  // The last result judged.
  std::int32_t mResult = 0;

 private:
  // errno as IsError found it after a failure; 0 after a success.
  std::int32_t mErrno = 0;
};

// The resolver's handler, a POSIX handler that judges and describes the
// resolver's own codes: a negative result (glibc's EAI_* codes) is a
// failure, described by gai_strerror; EAI_SYSTEM by the system's text for
// the number 11. Thrown as the POSIX handler throws.
template <>
class ApiWrapper::ErrorHandler<ApiType::Resolver, int> : public ApiWrapper::ErrorHandler<ApiType::Posix, int> {
 public:
  bool IsError(const int& result) override;
  types::ErrorDetailed GetError() const override;
};

}  // namespace os_support
}  // namespace generic
}  // namespace devices
}  // namespace vuri
