// Privilege elevation: whether the process may go on with the rights it has.
// ApplePrivilegeElevator decides from the command line ("--guid" or
// "--service" mean user mode: go on) and the effective user id; it starts
// nothing and asks for nothing. PrivilegeElevator is the wrapper that callers
// construct. Used on the start-up thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "libs/platform-utils/command_line_arg_alias.h"
#include "libs/devices-generic/logger_unit.h"

class CommandLineParser;

class IPrivilegeElevator : public virtual LoggerUnit {
 public:
  IPrivilegeElevator() : LoggerUnit(nullptr, nullptr) {}
  ~IPrivilegeElevator() override = default;
  // True when the process may go on as it is.
  virtual bool PrivelegeElevationProcessIsFinished() = 0;
  virtual bool IsAdministrator() = 0;
  virtual bool IsElevated() = 0;
  virtual void PlatformHook() {}

  // The same question as IsAdministrator, under the name its callers use.
  bool IsRoot() { return IsAdministrator(); }
};

class ApplePrivilegeElevator : public IPrivilegeElevator {
 public:
  // `parser` is not owned and may be null; it must outlive this object.
  ApplePrivilegeElevator(LoggerUnit* parent, const CommandLineParser* parser, const char* name);
  ~ApplePrivilegeElevator() override;

  // True at once in user mode (the "guid" or "service" option present);
  // otherwise records whether the effective user id is 0 and answers that.
  bool PrivelegeElevationProcessIsFinished() override;
  // Both answer the root flag recorded by the last check (false before).
  bool IsAdministrator() override { return mIsRoot; }
  bool IsElevated() override { return mIsRoot; }

  // The effective user id that the check reads; tests replace it (null
  // restores geteuid), also while other threads run checks.
  static void SetEffectiveUserIdForTesting(std::function<unsigned()> euid);

 private:
  bool IsUserMode();

  const CommandLineParser* parser_;
  std::unordered_map<std::string, std::wstring> aliases_;
  bool mIsRoot = false;
  bool mUseUserMode = false;
  CommandLineArgAlias alias_source_;
};

class PrivilegeElevator : public IPrivilegeElevator {
 public:
  PrivilegeElevator(LoggerUnit* parent, const CommandLineParser* parser, const char* name);
  ~PrivilegeElevator() override;

  // Without implementation: true, false, false.
  bool PrivelegeElevationProcessIsFinished() override;
  bool IsAdministrator() override;
  bool IsElevated() override;

 private:
  std::unique_ptr<IPrivilegeElevator> impl_;
  const CommandLineParser* parser_;
};
