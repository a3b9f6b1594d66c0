#include "libs/devices-generic/generic_exception.h"

#include "base/codecs/encoding.h"
#include "base/log/translation.h"
#include "base/strings/format.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {
namespace {

const String kNull = L"null";
const String kUnknownFile = L"unknown file";

// The parts of a ProtocolException made from another exception.
ExceptionStack StackOf(const std::exception& e) {
  if (const auto* generic = dynamic_cast<const GenericException*>(&e)) return generic->Stack();
  return ExceptionStack();
}

ErrorDetailed ErrorOf(const std::exception& e, std::int32_t code, const wchar_t* description) {
  if (const auto* generic = dynamic_cast<const GenericException*>(&e)) {
    boost::optional<String> text;
    if (description != nullptr) {
      text = String(description);
    } else if (generic->Error().mDescription) {
      text = *generic->Error().mDescription;
    }
    return ErrorDetailed(code, text);
  }
  return ErrorDetailed(code, description != nullptr ? String(description) : ToWString(e));
}

}  // namespace

GenericException::GenericException(const ExceptionStack& stack, const ErrorDetailed& error)
    : mStack(stack), mError(error) {
  try {
    mMessage = vuri::Format(L"Call method \"%1%\" FAIL: (%2%) \"%3%\"\n%4% : %5%", mStack.mMethod, mError.mCode,
                          mError.mDescription ? *mError.mDescription : kNull,
                          mStack.mFile ? *mStack.mFile : kUnknownFile,
                            mStack.mLine ? ToWString(*mStack.mLine) : kNull);
  } catch (...) {
    mMessage.clear();
  }
  logging::Log(logging::GenericLogLevel::ERR, logging::SafeCopy(mMessage), "GenericException::GenericException");
  try {
    mWhat = EncodeString(mMessage, Encoding::UTF8);
  } catch (...) {
    mWhat.clear();
  }
}

GenericException::~GenericException() = default;

const char* GenericException::what() const noexcept { return mWhat.c_str(); }

String GenericException::Message() const noexcept { return logging::SafeCopy(mMessage); }

void GenericException::ChangeErrorDetailed(ErrorCode code, const wchar_t* description) {
  ErrorDetailed changed(code, description);
  changed.mMessage = mError.mMessage;
  mMessage = vuri::Format(L"%1% (CHANGE ERROR_DETAILED %2% -> %3%)", mMessage, mError, changed);
  mError = std::move(changed);
}

void GenericException::ChangeDescription(const wchar_t* description) {
  ChangeErrorDetailed(static_cast<ErrorCode>(mError.mCode), description);
}

TimeoutException::~TimeoutException() = default;
IOException::~IOException() = default;
UnauthorizedAccessException::~UnauthorizedAccessException() = default;
ArgumentException::~ArgumentException() = default;
InvalidFormatException::~InvalidFormatException() = default;
AbortException::~AbortException() = default;
MethodNotSupportedException::~MethodNotSupportedException() = default;
MissingFieldException::~MissingFieldException() = default;

DeviceException::DeviceException(const ExceptionStack& stack, ErrorCode code, const wchar_t* description)
    : GenericException(stack, ErrorDetailed(code, description)) {}

DeviceException::DeviceException(const ExceptionStack& stack, ErrorCode code, const String& description)
    : GenericException(stack, ErrorDetailed(code, description.c_str())) {}

DeviceException::~DeviceException() = default;

SystemException::SystemException(const ExceptionStack& stack, std::int32_t code, const String& description)
    : GenericException(stack, ErrorDetailed(code, description)) {}

SystemException::~SystemException() = default;

ProtocolException::ProtocolException(const std::exception& e, std::int32_t code, const wchar_t* description)
    : GenericException(StackOf(e), ErrorOf(e, code, description)) {}

ProtocolException::~ProtocolException() = default;

}  // namespace types
}  // namespace generic
}  // namespace devices
}  // namespace vuri
