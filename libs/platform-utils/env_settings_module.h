// EnvSettingsModule: the environment settings that callers construct. It
// creates the platform's implementation (AppleEnvSettings) and forwards every
// operation to it; when creation fails it logs, holds none and answers false,
// empty texts and leaves output arguments untouched.
#pragma once

#include <memory>

#include "libs/platform-utils/env_settings.h"

class EnvSettingsModule : public IEnvSettings {
 public:
  EnvSettingsModule(LoggerUnit* parent, const char* name);
  ~EnvSettingsModule() override;

  bool GetDesktopPath(std::wstring& out) override;
  bool GetHomePath(std::wstring& out) override;
  std::string GetServerHost() override;
  bool FirstPlatformFlag() override;
  bool IsElevationNotRequired() override;
  bool SecondPlatformFlag() override;
  bool ThirdPlatformFlag() override;
  std::wstring PlatformText() override;
  bool GetDrives(DriveList& drives) override;
  bool GetCurrentExePath(std::wstring& out) const override;

  bool HasImplementation() const { return impl_ != nullptr; }

 private:
  std::unique_ptr<IEnvSettings> impl_;
};
