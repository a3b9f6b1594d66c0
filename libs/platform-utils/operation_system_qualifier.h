// Operating-system identification: a readable name and version of the
// running system and a few fixed facts. OperationSystemQualifierApple builds
// the name from /etc/os-release and uname (the product name, its version and
// the kernel release, one per line, then joined by spaces);
// OperationSystemQualifier is the wrapper that callers construct. No state.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "libs/platform-utils/logger_unit.h"

class IOperationSystemQualifier : public virtual LoggerUnit {
 public:
  IOperationSystemQualifier() : LoggerUnit(nullptr, nullptr) {}
  virtual int FirstPlatformQuery() = 0;
  virtual bool SecondPlatformQuery() = 0;
  virtual int ThirdPlatformQuery() = 0;
  virtual int FourthPlatformQuery() = 0;
  virtual std::wstring GetOperationSystemName() = 0;
  ~IOperationSystemQualifier() override = default;
};

class OperationSystemQualifierApple : public IOperationSystemQualifier {
 public:
  // Adds "OperationSystemQualifierApple" to the calling thread's context.
  OperationSystemQualifierApple(LoggerUnit* parent, const char* name);
  ~OperationSystemQualifierApple() override;

  int FirstPlatformQuery() override { return 0; }
  bool SecondPlatformQuery() override { return true; }
  int ThirdPlatformQuery() override { return 0; }
  int FourthPlatformQuery() override { return 0; }
  // The description lines with every line feed turned into a space, or
  // "Mac OS X by default" when that is empty.
  std::wstring GetOperationSystemName() override;

  // The name for a given description text (the step after reading it).
  static std::wstring NameFromDescription(std::string description);
};

class OperationSystemQualifier : public IOperationSystemQualifier {
 public:
  OperationSystemQualifier(LoggerUnit* parent, const char* name);
  ~OperationSystemQualifier() override;

  // Without implementation: 0, false, 0, 0 and an empty name.
  int FirstPlatformQuery() override;
  bool SecondPlatformQuery() override;
  int ThirdPlatformQuery() override;
  int FourthPlatformQuery() override;
  std::wstring GetOperationSystemName() override;

 private:
  std::unique_ptr<IOperationSystemQualifier> impl_;
};

namespace platform_utils {
// The value of `key` in an os-release text (KEY=value, the value optionally
// in single or double quotes, backslash escapes inside double quotes).
std::optional<std::string> OsReleaseField(const std::string& os_release, const std::string& key);
// "NAME\nVERSION_ID\n<kernel release>\n", each line left out when unknown.
std::string OsDescription(const std::string& os_release, const std::string& kernel_release);
}  // namespace platform_utils
