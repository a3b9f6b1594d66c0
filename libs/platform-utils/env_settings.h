// IEnvSettings: questions about the user's environment that differ between
// operating systems (desktop and home folders, the built-in server host,
// drives, the current folder). AppleEnvSettings answers them on this
// platform; EnvSettingsModule (env_settings_module.h) is the wrapper that
// callers construct. No state, no locks.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libs/platform-utils/logger_unit.h"

namespace vuri {
namespace farhand {
// A copy of the client's built-in default server host name.
std::string GetDefaultServerHost();
}  // namespace farhand
}  // namespace vuri

class IEnvSettings : public virtual LoggerUnit {
 public:
  using DriveList = std::vector<std::pair<std::wstring, std::wstring>>;

  IEnvSettings() : LoggerUnit(nullptr, nullptr) {}
  ~IEnvSettings() override = default;
  virtual bool GetDesktopPath(std::wstring& out) = 0;
  virtual bool GetHomePath(std::wstring& out) = 0;
  virtual std::string GetServerHost() = 0;
  virtual bool FirstPlatformFlag() = 0;
  // True when the execution tuner's elevation check needs no elevator.
  virtual bool IsElevationNotRequired() { return false; }
  virtual bool SecondPlatformFlag() = 0;
  virtual bool ThirdPlatformFlag() = 0;
  virtual std::wstring PlatformText() { return std::wstring(); }
  // Appends (drive name, root path) pairs.
  virtual bool GetDrives(DriveList& drives) = 0;
  virtual bool GetCurrentExePath(std::wstring& out) const = 0;
};

class AppleEnvSettings : public IEnvSettings {
 public:
  AppleEnvSettings(LoggerUnit* parent, const char* name);

  // The desktop folder of the user (XDG), decoded from UTF-8. False when
  // there is none or it does not convert.
  bool GetDesktopPath(std::wstring& out) override;
  // $HOME widened byte by byte, then "/"; false and `out` untouched when
  // HOME is not set.
  bool GetHomePath(std::wstring& out) override;
  std::string GetServerHost() override;
  bool FirstPlatformFlag() override { return false; }
  bool SecondPlatformFlag() override { return false; }
  bool ThirdPlatformFlag() override { return false; }
  // Appends ("Root", "/").
  bool GetDrives(DriveList& drives) override;
  // The current working folder (not the executable's) followed by "/".
  bool GetCurrentExePath(std::wstring& out) const override;

  // The processor's brand text, or "Unknown processor info".
  static std::wstring GetProcessorBrand();
};

namespace platform_utils {
// The first "model name" value of a /proc/cpuinfo text; empty when there is
// none or it is longer than 255 bytes.
std::optional<std::string> CpuModelName(const std::string& cpuinfo);
}  // namespace platform_utils
