#include "libs/devices-generic/error_detailed.h"

#include "base/codecs/encoding.h"
#include "base/log/translation.h"
#include "base/strings/format.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {
namespace {

// The library's display form of an exception's what(): UTF-8 decoded.
String WhatText(const std::exception& e) { return ToWString(e); }

}  // namespace

ErrorDetailed::ErrorDetailed() : mDescription(vuri::rk(DescriptionOrNumber(ErrorCode::UNKNOWN_ERROR))) {}

ErrorDetailed::ErrorDetailed(std::int32_t code, const String& description) : mCode(code) {
  try {
    mDescription = vuri::rk(description);
  } catch (...) {
    mDescription = String();
  }
}

ErrorDetailed::ErrorDetailed(ErrorCode code, const wchar_t* description)
    : mCode(static_cast<std::int32_t>(code)),
      mDescription(description != nullptr ? vuri::rk(description) : vuri::rk(ErrorCodeEnum::GetDescription(code))) {}

ErrorDetailed::ErrorDetailed(std::int32_t code, const boost::optional<String>& description) : mCode(code) {
  if (description) mDescription = vuri::rk(*description);
}

ErrorDetailed::ErrorDetailed(const vuri::Exception& e)
    : mCode(e.ErrorCode()), mDescription(vuri::rk(e.ErrorUserMessage())), mMessage(e.ErrorMessage()) {}

ErrorDetailed::ErrorDetailed(const std::exception& e)
    : mCode(static_cast<std::int32_t>(ErrorCode::UNKNOWN_ERROR)), mDescription(vuri::rk(WhatText(e))) {}

String ErrorDetailed::DescriptionText() const {
  if (mDescription) return *mDescription;
  return vuri::rk(ErrorCodeEnum::GetDescription(static_cast<ErrorCode>(mCode)));
}

vuri::Exception ErrorDetailed::ToException() const {
  const String description = DescriptionText();
  return vuri::Exception(mCode, mMessage ? *mMessage : description, description);
}

ExceptionStack::ExceptionStack(const char* method, const wchar_t* file, std::int32_t line)
    : mMethod(method != nullptr ? DecodeString(std::string(method), Encoding::UTF8) : String(L"UNKNOWN_METHOD")),
      mLine(line) {
  if (file != nullptr) mFile = String(file);
}

ExceptionStack::ExceptionStack(const std::string& method, const wchar_t* file, std::int32_t line)
    : mMethod(DecodeString(method, Encoding::UTF8)), mLine(line) {
  if (file != nullptr) mFile = String(file);
}

ExceptionStack::ExceptionStack(const String& method, const wchar_t* file, std::int32_t line)
    : mMethod(method), mLine(line) {
  if (file != nullptr) mFile = String(file);
}

ExceptionStack::ExceptionStack(const String& method) noexcept {
  mMethod = logging::SafeCopy(method);
}

}  // namespace types
}  // namespace generic
}  // namespace devices

void Stringify<devices::generic::types::ErrorDetailed>::ToString(
    const Allocator<wchar_t>& a, const devices::generic::types::ErrorDetailed& e) {
  Format(a, L"Code: %1%, Desc: %2%", e.mCode, e.DescriptionText());
}

}  // namespace vuri
