#include "libs/platform-utils/system_actions.h"

#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

#include "libs/platform-utils/env_settings.h"
#include "libs/platform-utils/log.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/test_hook.h"

extern char** environ;

namespace {

// Asks systemd to restart the computer; the exit status of the request.
int RequestSystemRestart() {
  char program[] = "systemctl";
  char verb[] = "reboot";
  char* argv[] = {program, verb, nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (error != 0) return error;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

platform_utils::TestHook<int()>& RestartHook() {
  static auto* hook = new platform_utils::TestHook<int()>;
  return *hook;
}

}  // namespace

AppleSystemActions::AppleSystemActions(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  PU_LOG(DEBUG, L"CONSTRUCTOR");
}

AppleSystemActions::~AppleSystemActions() { PU_LOG(DEBUG, L"DESTRUCTOR"); }

void AppleSystemActions::SetRestartRequestForTesting(RestartRequest request) {
  RestartHook().Set(std::move(request));
}

int AppleSystemActions::SendRestartRequest() const {
  const auto hook = RestartHook().Get();
  const int status = hook ? (*hook)() : RequestSystemRestart();
  if (status != 0) PU_LOG(ERR, "Restart request failed with status " + std::to_string(status));
  return status;
}

void AppleSystemActions::Restart() {
  PU_LOG(DEBUG, L"Before restart");
  if (SendRestartRequest() != 0 && mErrorCallback) mErrorCallback("Failed to restart");
}

std::string AppleSystemActions::GetHostName() {
  char buffer[256] = {};
  if (gethostname(buffer, 255) != 0) return "Unknown hostname";
  return buffer;
}

std::string AppleSystemActions::GetUserName() {
  char buffer[256] = {};
  if (getlogin_r(buffer, 255) != 0) return "Unknown username";
  return buffer;
}

std::string AppleSystemActions::GetProcessorInfo() {
  AppleEnvSettings settings(this, "AppleEnvSettings");
  const std::wstring brand = settings.GetProcessorBrand();
  std::string result;
  for (wchar_t c : brand) result.push_back(static_cast<char>(static_cast<std::uint32_t>(c) & 0xFF));
  return result;
}

std::string AppleSystemActions::SystemExecute(const std::string& command) const {
  FILE* stream = nullptr;
  try {
    stream = popen(command.c_str(), "r");
    if (stream == nullptr) {
      PU_LOG(ERR, L"popen() failed!");
      return std::string();
    }
    std::string output;
    char buffer[512];
    while (!feof(stream)) {
      if (fgets(buffer, sizeof(buffer), stream) != nullptr) output += buffer;
      else if (ferror(stream)) break;
    }
    pclose(stream);
    stream = nullptr;
    if (!output.empty()) output.pop_back();
    return output;
  } catch (const std::exception& e) {
    if (stream) pclose(stream);
    PU_LOG(ERR, std::string("Exception caught: ") + e.what());
  } catch (...) {
    if (stream) pclose(stream);
    PU_LOG(ERR, L"Exception caught");
  }
  return std::string();
}

SystemActions::SystemActions(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  impl_ = platform_utils::CreateImplementation<std::unique_ptr<ISystemActions>>(
      "SystemActions", "AppleSystemActions", __PRETTY_FUNCTION__,
      [this] { return std::make_unique<AppleSystemActions>(this, "AppleSystemActions"); });
  if (impl_) {
    impl_->mErrorCallback = [this](std::string text) {
      if (mErrorCallback) mErrorCallback(text);
    };
  }
}

SystemActions::~SystemActions() { impl_.reset(); }

void SystemActions::PlatformAction() {
  if (impl_) impl_->PlatformAction();
}
void SystemActions::Restart() {
  if (impl_) impl_->Restart();
}
void SystemActions::LockScreen() {
  if (impl_) impl_->LockScreen();
}
std::string SystemActions::GetHostName() { return impl_ ? impl_->GetHostName() : std::string(); }
std::string SystemActions::GetUserName() { return impl_ ? impl_->GetUserName() : std::string(); }
std::string SystemActions::GetProcessorInfo() { return impl_ ? impl_->GetProcessorInfo() : std::string(); }
int SystemActions::FirstPlatformQuery() { return impl_ ? impl_->FirstPlatformQuery() : 0; }
int SystemActions::SecondPlatformQuery() { return impl_ ? impl_->SecondPlatformQuery() : 0; }
int SystemActions::ThirdPlatformQuery() { return impl_ ? impl_->ThirdPlatformQuery() : 0; }
