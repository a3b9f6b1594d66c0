#include "base/codecs/exception.h"

#include <cwchar>

#include "base/codecs/encoding.h"

namespace vuri {

ErrorInfoBase::~ErrorInfoBase() = default;

void ErrorInfoContainer::Insert(Key type, const std::shared_ptr<ErrorInfoBase>& info) {
  items_.emplace(type, info);
}

ErrorInfoBase* ErrorInfoContainer::Find(Key type) const {
  const auto it = items_.find(type);
  return it == items_.end() ? nullptr : it->second.get();
}

Exception::Exception(const std::wstring& message) : message_(message) {}
Exception::Exception(const std::wstring& message, const std::wstring& user_message)
    : message_(message), user_message_(user_message) {}
Exception::Exception(const std::wstring& message, const std::wstring& user_message, const std::wstring& user_hint)
    : message_(message), user_message_(user_message), user_hint_(user_hint) {}
Exception::Exception(int code, const std::wstring& message) : code_(code), message_(message) {}
Exception::Exception(int code, const std::wstring& message, const std::wstring& user_message)
    : code_(code), message_(message), user_message_(user_message) {}
Exception::Exception(int code, const std::wstring& message, const std::wstring& user_message,
                     const std::wstring& user_hint)
    : code_(code), message_(message), user_message_(user_message), user_hint_(user_hint) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
  try {
    what_cache_.clear();
    StlContainerAllocator<std::string> out(what_cache_);
    EncodeString<Encoding::UTF8>(out, message_.data(), message_.size(),
                                 detail::BaseReplacePolicy<char>{'?'});
  } catch (...) {
    // what() cannot report; a failed encoding leaves what fitted.
  }
  return what_cache_.c_str();
}

const std::wstring& Exception::ErrorMessageSafe() const noexcept { return message_; }

Exception::Signature Exception::StaticClassSignature() { return Signature{&typeid(Exception)}; }

Exception::Signature Exception::ClassSignature() const { return StaticClassSignature(); }

std::wstring Exception::FormatErrorMessage() const {
  std::wstring out;
  out.reserve(256);
  out += L" : error";
  if (code_ != 0) {
    out += L' ';
    out += std::to_wstring(code_);
  }
  if (!message_.empty()) {
    out += L' ';
    out += message_;
  } else {
    out += L" no error info specified";
  }
  return out;
}

const wchar_t* ExceptionTypeName(Exception::ExceptionType type) noexcept {
  switch (static_cast<int32_t>(type)) {
    case 0:
      return L"error";
    case 1:
      return L"warning";
    default:
      return L"";
  }
}

Exception::ExceptionType ExceptionTypeFromString(const wchar_t* text) noexcept {
  if (text != nullptr && std::wcscmp(text, L"warning") == 0) return Exception::kWarning;
  return Exception::kError;
}

const std::wstring INTERNAL_SERVER_ERROR_MSG = L"An internal server error occurred.\nPlease try again later.";

VURI_DEFINE_EXCEPTION(CommonException);

WarningException::WarningException(const std::wstring& message) : Exception(message) { SetType(kWarning); }
WarningException::WarningException(const std::wstring& message, const std::wstring& user_message)
    : Exception(message, user_message) {
  SetType(kWarning);
}
WarningException::WarningException(const std::wstring& message, const std::wstring& user_message,
                                   const std::wstring& user_hint)
    : Exception(message, user_message, user_hint) {
  SetType(kWarning);
}
WarningException::WarningException(int code, const std::wstring& message) : Exception(code, message) {
  SetType(kWarning);
}
WarningException::WarningException(int code, const std::wstring& message, const std::wstring& user_message)
    : Exception(code, message, user_message) {
  SetType(kWarning);
}
WarningException::WarningException(int code, const std::wstring& message, const std::wstring& user_message,
                                   const std::wstring& user_hint)
    : Exception(code, message, user_message, user_hint) {
  SetType(kWarning);
}
VURI_DEFINE_EXCEPTION(WarningException);

}  // namespace vuri
