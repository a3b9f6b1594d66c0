#include "libs/platform-utils/operation_system_qualifier.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "libs/platform-utils/log.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/string_operation.h"
#include "libs/platform-utils/thread_names.h"

namespace platform_utils {

std::optional<std::string> OsReleaseField(const std::string& os_release, const std::string& key) {
  std::istringstream lines(os_release);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != '=') continue;
    const std::string raw = line.substr(key.size() + 1);
    std::string value;
    if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
      const char quote = raw[0];
      bool closed = false;
      for (std::size_t i = 1; i < raw.size(); ++i) {
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) {
          value.push_back(raw[++i]);
        } else if (raw[i] == quote) {
          closed = true;
          break;
        } else {
          value.push_back(raw[i]);
        }
      }
      if (!closed) continue;
    } else {
      value = raw;
    }
    found = value;  // a later assignment overrides an earlier one
  }
  return found;
}

std::string OsDescription(const std::string& os_release, const std::string& kernel_release) {
  std::string text;
  for (const char* key : {"NAME", "VERSION_ID"}) {
    if (auto value = OsReleaseField(os_release, key)) text += *value + "\n";
  }
  if (!kernel_release.empty()) text += kernel_release + "\n";
  return text;
}

}  // namespace platform_utils

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

}  // namespace

OperationSystemQualifierApple::OperationSystemQualifierApple(LoggerUnit* parent, const char* name)
    : LoggerUnit(parent, name) {
  ThreadInfo::ThreadNames::SetThreadContext("OperationSystemQualifierApple");
}

OperationSystemQualifierApple::~OperationSystemQualifierApple() { PU_LOG(kDebug, L"DESTRUCTOR"); }

std::wstring OperationSystemQualifierApple::GetOperationSystemName() {
  std::string os_release = ReadFile("/etc/os-release");
  if (os_release.empty()) os_release = ReadFile("/usr/lib/os-release");
  struct utsname host = {};
  const std::string kernel = uname(&host) == 0 ? host.release : "";
  return NameFromDescription(platform_utils::OsDescription(os_release, kernel));
}

std::wstring OperationSystemQualifierApple::NameFromDescription(std::string description) {
  for (char& c : description) {
    if (c == '\n') c = ' ';
  }
  StringOperation operation("StringOperation");
  std::wstring name = operation.ConvertStringToWString(description);
  if (name.empty()) name = L"Mac OS X by default";
  return name;
}

OperationSystemQualifier::OperationSystemQualifier(LoggerUnit* parent, const char* name)
    : LoggerUnit(parent, name) {
  impl_ = platform_utils::CreateImplementation<std::unique_ptr<IOperationSystemQualifier>>(
      "OperationSystemQualifier", "OperationSystemQualifierApple", __PRETTY_FUNCTION__, [this] {
        return std::make_unique<OperationSystemQualifierApple>(this, "OperationSystemQualifierApple");
      });
}

OperationSystemQualifier::~OperationSystemQualifier() = default;

int OperationSystemQualifier::FirstPlatformQuery() { return impl_ ? impl_->FirstPlatformQuery() : 0; }
bool OperationSystemQualifier::SecondPlatformQuery() { return impl_ ? impl_->SecondPlatformQuery() : false; }
int OperationSystemQualifier::ThirdPlatformQuery() { return impl_ ? impl_->ThirdPlatformQuery() : 0; }
int OperationSystemQualifier::FourthPlatformQuery() { return impl_ ? impl_->FourthPlatformQuery() : 0; }
std::wstring OperationSystemQualifier::GetOperationSystemName() {
  return impl_ ? impl_->GetOperationSystemName() : std::wstring();
}
