#include "base/config/version_check.h"

#include <cstring>

#include "base/codecs/encoding.h"
#include "base/log/error_log.h"
#include "base/strings/allocator.h"
#include "base/strings/format.h"

namespace vuri {
namespace version {
namespace {

constexpr char kCoreVersion[] = "22.4100";
// The one file name the library knows: its own.
constexpr wchar_t kLibraryFile[] = L"vuri-viz300";

}  // namespace

const std::wstring& GetCoreVersion() {
  static const std::wstring version = DecodeFromASCII(kCoreVersion);
  return version;
}

bool CheckDllVer(void* /*module*/, const char* version) {
  const char* given = version ? version : "";
  if (std::strcmp(given, kCoreVersion) == 0) {
    return true;
  }
  std::wstring decoded;
  StlContainerAllocator<std::wstring> out(decoded);
  DecodeString(out, given, std::strlen(given), Encoding::FileSystem, ExceptionThrowPolicy{});
  ErrorMsg(Format(L"Не совпадают номера версий файлов \"%1%\" и \"vuri-viz300\": \"%2%\" != \"%3%\"",
                  std::wstring(kLibraryFile), decoded, GetCoreVersion()));
  return false;
}

}  // namespace version
}  // namespace vuri
