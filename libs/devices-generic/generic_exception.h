#pragma once

// The exceptions of the device framework. A GenericException carries the
// error record and the place of the failing call, writes one ERR line when
// it is made, and keeps its message in wide text (Message) and in UTF-8
// (what). The derived classes add no data; they let callers catch a kind of
// failure.

#include <exception>
#include <string>

#include "libs/devices-generic/error_detailed.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {

class GenericException : public std::exception {
 public:
  // Composes "Call method "<method>" FAIL: (<code>) "<description>"\n<file> :
  // <line>" ("null" / "unknown file" for absent parts) and logs it at ERR.
  // Never throws from composing or logging.
  GenericException(const ExceptionStack& stack, const ErrorDetailed& error);
  ~GenericException() override;

  const char* what() const noexcept override;
  virtual String Message() const noexcept;

  std::int32_t Code() const noexcept { return mError.mCode; }
  String DescriptionText() const { return mError.DescriptionText(); }
  const ExceptionStack& Stack() const noexcept { return mStack; }
  const ErrorDetailed& Error() const noexcept { return mError; }

  // Replaces the error by ErrorDetailed(code, description), keeping the
  // technical message, and appends "(CHANGE ERROR_DETAILED old -> new)" to
  // Message. what() keeps the text made by the constructor.
  void ChangeErrorDetailed(ErrorCode code, const wchar_t* description);
  // The same with the current code.
  void ChangeDescription(const wchar_t* description);

 protected:
  ExceptionStack mStack;
  ErrorDetailed mError;
  String mMessage;
  std::string mWhat;
};

#define GENERIC_DECLARE_EXCEPTION(Name)                                                                   \
  class Name : public GenericException {                                                                  \
   public:                                                                                                \
    Name(const ExceptionStack& stack, const ErrorDetailed& error) : GenericException(stack, error) {}   \
    ~Name() override;                                                                                     \
  }

GENERIC_DECLARE_EXCEPTION(TimeoutException);
GENERIC_DECLARE_EXCEPTION(IOException);
GENERIC_DECLARE_EXCEPTION(UnauthorizedAccessException);
GENERIC_DECLARE_EXCEPTION(ArgumentException);
GENERIC_DECLARE_EXCEPTION(InvalidFormatException);
GENERIC_DECLARE_EXCEPTION(AbortException);
GENERIC_DECLARE_EXCEPTION(MethodNotSupportedException);
GENERIC_DECLARE_EXCEPTION(MissingFieldException);

#undef GENERIC_DECLARE_EXCEPTION

class DeviceException : public GenericException {
 public:
  DeviceException(const ExceptionStack& stack, const ErrorDetailed& error) : GenericException(stack, error) {}
  // The error is ErrorDetailed(code, description); a null description takes
  // the code's table description.
  DeviceException(const ExceptionStack& stack, ErrorCode code, const wchar_t* description);
  DeviceException(const ExceptionStack& stack, ErrorCode code, const String& description);
  ~DeviceException() override;
};

class SystemException : public GenericException {
 public:
  SystemException(const ExceptionStack& stack, const ErrorDetailed& error) : GenericException(stack, error) {}
  SystemException(const ExceptionStack& stack, std::int32_t code, const String& description);
  ~SystemException() override;
};

class ProtocolException : public GenericException {
 public:
  ProtocolException(const ExceptionStack& stack, const ErrorDetailed& error) : GenericException(stack, error) {}
  // From another exception: a GenericException lends its place and, when
  // |description| is null, its description; any other exception gives the
  // place "UNKNOWN_METHOD" and its what() text as the description.
  ProtocolException(const std::exception& e, std::int32_t code, const wchar_t* description);
  ~ProtocolException() override;
};

}  // namespace types
}  // namespace generic
}  // namespace devices
}  // namespace vuri
