#include "libs/devices-generic/wrapper.h"

#include <cerrno>
#include <cstring>

#include "base/codecs/encoding.h"
#include "base/files/file_status.h"
#include "base/strings/format.h"

namespace vuri {
namespace devices {
namespace generic {
namespace callable {

Wrapper::Wrapper(Rules rules, Function function) : ErrorConversion(std::move(rules)), mFunction(std::move(function)) {}

Wrapper::~Wrapper() = default;

boost::optional<SharedLibrary> Wrapper::GetDynamicLibrary(const boost::filesystem::path& path) noexcept {
  const char* const method = "Wrapper::GetDynamicLibrary";
  try {
    bool exists = false;
    boost::system::error_code ec(0, boost::system::system_category());
    vuri::filesystem::FileExist(path, exists, &ec);
    if (exists) {
      try {
        return SharedLibrary(path.wstring(), SharedLibrary::Mode::Load);
      } catch (const std::exception& e) {
        logging::Log(logging::GenericLogLevel::ERR,
                     vuri::Format(L"Dynamic lib \"%1%\" LOAD FAIL: %2%", path.wstring(), e), std::string(method));
        return boost::none;
      }
    }
    logging::Log(logging::GenericLogLevel::WARNING,
                 vuri::Format(L"Dynamic lib \"%1%\" FILE NOT FOUND: (%2%) \"%3%\"", path.wstring(), ec.value(),
                              DecodeString(ec.message(), Encoding::UTF8)),
                 std::string(method));
  } catch (...) {
  }
  return boost::none;
}

String Wrapper::GetLibraryFileName(const String& name) { return vuri::Format(L"%1%%2%%3%", L"lib", name, L".so"); }

boost::optional<boost::filesystem::path> Wrapper::GetLibraryLocation(const String& name) noexcept {
  try {
    SharedLibrary library(name, SharedLibrary::Mode::AttachLoaded);
    return boost::filesystem::path(library.Location());
  } catch (...) {
    return boost::none;
  }
}

boost::optional<boost::filesystem::path> Wrapper::FindLibraryLocation(const std::vector<String>& names) noexcept {
  for (const auto& name : names) {
    if (auto location = GetLibraryLocation(name)) return location;
  }
  return boost::none;
}

}  // namespace callable

namespace os_support {

ApiWrapper::ApiWrapper(Function function) : Wrapper(Rules(), std::move(function)) {}

ApiWrapper::~ApiWrapper() = default;

bool ApiWrapper::ErrorHandler<ApiType::Posix, int>::IsError(const int& result) {
  mResult = result;
  mErrno = result < 0 ? errno : 0;
  return result < 0;
}

types::ErrorDetailed ApiWrapper::ErrorHandler<ApiType::Posix, int>::GetError() const {
  const char* text = std::strerror(mErrno);
  return types::ErrorDetailed(mErrno, DecodeString(std::string(text ? text : "NONE"), Encoding::UTF8));
}

void ApiWrapper::ErrorHandler<ApiType::Posix, int>::ThrowError(const types::ExceptionStack& stack,
                                                               const types::ErrorDetailed& error) const {
  throw types::SystemException(stack, error.mCode, error.mDescription ? *error.mDescription : String());
}

bool ApiWrapper::ErrorHandler<ApiType::Resolver, int>::IsError(const int& result) {
  mResult = result;
  return result < 0;
}

types::ErrorDetailed ApiWrapper::ErrorHandler<ApiType::Resolver, int>::GetError() const {
  const char* text = nullptr;
  if (mResult == EAI_SYSTEM) {
    text = std::strerror(11);
    if (text == nullptr) text = "NONE";
  } else {
    text = gai_strerror(mResult);
  }
  return types::ErrorDetailed(mResult, DecodeString(std::string(text ? text : ""), Encoding::UTF8));
}

}  // namespace os_support
}  // namespace generic
}  // namespace devices
}  // namespace vuri
