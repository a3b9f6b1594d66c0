#include "libs/platform-utils/string_convert.h"

#include <utility>

#include "base/codecs/encoding.h"
#include "base/strings/allocator.h"

namespace {

std::shared_ptr<IStringConverter>& Registered() {
  static std::shared_ptr<IStringConverter>* registered = new std::shared_ptr<IStringConverter>;
  return *registered;
}

std::shared_ptr<IStringConverter> Current() { return std::atomic_load(&Registered()); }

}  // namespace

void StringConvert::SetConverter(std::shared_ptr<IStringConverter> converter) {
  if (converter) std::atomic_store(&Registered(), std::move(converter));
}

std::wstring StringConvert::Utf8ToWide(const std::string& text) {
  if (auto converter = Current()) return converter->StringToWString(text);
  std::wstring result;
  vuri::StlContainerAllocator<std::wstring> out(result);
  vuri::DecodeString<vuri::Encoding::UTF8>(out, text.data(), text.size(),
                                           vuri::detail::BaseReplacePolicy<wchar_t>{L'\xFFFD'});
  return result;
}

std::string StringConvert::WideToUtf8(const std::wstring& text) {
  if (auto converter = Current()) return converter->WStringToString(text);
  std::string result;
  vuri::StlContainerAllocator<std::string> out(result);
  vuri::EncodeString<vuri::Encoding::UTF8>(out, text.data(), text.size(), vuri::ExceptionThrowPolicy());
  return result;
}
