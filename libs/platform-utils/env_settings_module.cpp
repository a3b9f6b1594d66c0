#include "libs/platform-utils/env_settings_module.h"

#include "libs/platform-utils/platform_wrapper.h"

EnvSettingsModule::EnvSettingsModule(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  impl_ = platform_utils::CreateImplementation<std::unique_ptr<IEnvSettings>>(
      "EnvSettingsModule", "AppleEnvSettings", __PRETTY_FUNCTION__,
      [this] { return std::make_unique<AppleEnvSettings>(this, "AppleEnvSettings"); });
}

EnvSettingsModule::~EnvSettingsModule() = default;

bool EnvSettingsModule::GetDesktopPath(std::wstring& out) { return impl_ ? impl_->GetDesktopPath(out) : false; }
bool EnvSettingsModule::GetHomePath(std::wstring& out) { return impl_ ? impl_->GetHomePath(out) : false; }
std::string EnvSettingsModule::GetServerHost() { return impl_ ? impl_->GetServerHost() : std::string(); }
bool EnvSettingsModule::FirstPlatformFlag() { return impl_ ? impl_->FirstPlatformFlag() : false; }
bool EnvSettingsModule::IsElevationNotRequired() { return impl_ ? impl_->IsElevationNotRequired() : false; }
bool EnvSettingsModule::SecondPlatformFlag() { return impl_ ? impl_->SecondPlatformFlag() : false; }
bool EnvSettingsModule::ThirdPlatformFlag() { return impl_ ? impl_->ThirdPlatformFlag() : false; }
std::wstring EnvSettingsModule::PlatformText() { return impl_ ? impl_->PlatformText() : std::wstring(); }
bool EnvSettingsModule::GetDrives(DriveList& drives) { return impl_ ? impl_->GetDrives(drives) : false; }
bool EnvSettingsModule::GetCurrentExePath(std::wstring& out) const {
  return impl_ ? impl_->GetCurrentExePath(out) : false;
}
