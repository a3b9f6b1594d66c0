// System actions: restart the computer, lock the screen, and facts about the
// computer (host, user, processor). Failures the owner should hear about go
// to mErrorCallback. AppleSystemActions does the work; SystemActions is the
// wrapper that callers construct. Everything runs on the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "libs/devices-generic/logger_unit.h"

class ISystemActions : public virtual LoggerUnit {
 public:
  ISystemActions() : LoggerUnit(nullptr, nullptr) {}
  ~ISystemActions() override = default;
  virtual void PlatformAction() = 0;
  virtual void Restart() = 0;
  virtual void LockScreen() = 0;
  virtual std::string GetHostName() = 0;
  virtual std::string GetUserName() = 0;
  virtual std::string GetProcessorInfo() = 0;
  virtual int FirstPlatformQuery() { return 0; }
  virtual int SecondPlatformQuery() { return 0; }
  virtual int ThirdPlatformQuery() { return 0; }

  // Called with a short English text when an action fails; may be empty.
  std::function<void(std::string)> mErrorCallback;
};

class AppleSystemActions : public ISystemActions {
 public:
  // Asks the system to restart the computer; 0 when the request was taken.
  using RestartRequest = std::function<int()>;

  AppleSystemActions(LoggerUnit* parent, const char* name);
  ~AppleSystemActions() override;

  void PlatformAction() override {}
  // Sends the restart request; when it fails, "Failed to restart" goes to
  // mErrorCallback (if set).
  void Restart() override;
  // Nothing to do on this platform.
  void LockScreen() override {}
  // gethostname, or "Unknown hostname".
  std::string GetHostName() override;
  // getlogin_r, or "Unknown username".
  std::string GetUserName() override;
  // The processor's brand text, one byte per character (the low 8 bits).
  std::string GetProcessorInfo() override;

  // Runs the restart request and logs a failure; returns its status.
  int SendRestartRequest() const;
  // Runs `command` through the shell and returns its output without the
  // last character; empty when it cannot be started.
  std::string SystemExecute(const std::string& command) const;

  // Replaces the restart request (tests never restart anything); null
  // restores the system's. Safe while other threads send requests.
  static void SetRestartRequestForTesting(RestartRequest request);
};

class SystemActions : public ISystemActions {
 public:
  SystemActions(LoggerUnit* parent, const char* name);
  ~SystemActions() override;

  // Without implementation: nothing, empty texts, 0.
  void PlatformAction() override;
  void Restart() override;
  void LockScreen() override;
  std::string GetHostName() override;
  std::string GetUserName() override;
  std::string GetProcessorInfo() override;
  int FirstPlatformQuery() override;
  int SecondPlatformQuery() override;
  int ThirdPlatformQuery() override;

 private:
  std::unique_ptr<ISystemActions> impl_;
};
