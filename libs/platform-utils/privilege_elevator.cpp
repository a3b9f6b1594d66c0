#include "libs/platform-utils/privilege_elevator.h"

#include <unistd.h>

#include <functional>

#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/log.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/test_hook.h"

namespace {

platform_utils::TestHook<unsigned()>& EffectiveUserId() {
  static auto* euid = new platform_utils::TestHook<unsigned()>;
  return *euid;
}

bool RunsAsRoot() {
  const auto hook = EffectiveUserId().Get();
  return (hook ? (*hook)() : static_cast<unsigned>(geteuid())) == 0;
}

}  // namespace

ApplePrivilegeElevator::ApplePrivilegeElevator(LoggerUnit* parent, const CommandLineParser* parser,
                                               const char* name)
    : LoggerUnit(parent, name), parser_(parser), alias_source_(this, "CommandLineArgAlias") {
  PU_LOG(DEBUG, L"CONSTRUCTOR");
  aliases_ = alias_source_.GetAliases();
}

ApplePrivilegeElevator::~ApplePrivilegeElevator() { PU_LOG(DEBUG, L"DESTRUCTOR"); }

void ApplePrivilegeElevator::SetEffectiveUserIdForTesting(std::function<unsigned()> euid) {
  EffectiveUserId().Set(std::move(euid));
}

bool ApplePrivilegeElevator::IsUserMode() {
  if (parser_ == nullptr) return false;
  return parser_->HasArgument(aliases_["guid"]) || parser_->HasArgument(aliases_["service"]);
}

bool ApplePrivilegeElevator::PrivelegeElevationProcessIsFinished() {
  if (IsUserMode()) return true;
  mIsRoot = RunsAsRoot();
  mUseUserMode = false;
  PU_LOG(DEBUG, L"mUseUserMode: " + std::to_wstring(mUseUserMode ? 1 : 0));
  PU_LOG(INFO, L"mIsRoot: " + std::to_wstring(mIsRoot ? 1 : 0));
  if (!mIsRoot) return false;
  PU_LOG(INFO, L"Run as ROOT account");
  return true;
}

PrivilegeElevator::PrivilegeElevator(LoggerUnit* parent, const CommandLineParser* parser, const char* name)
    : LoggerUnit(parent, name), parser_(parser) {
  impl_ = platform_utils::CreateImplementation<std::unique_ptr<IPrivilegeElevator>>(
      "PrivilegeElevator", "ApplePrivilegeElevator", __PRETTY_FUNCTION__, [this, parser] {
        return std::make_unique<ApplePrivilegeElevator>(this, parser, "ApplePrivilegeElevator");
      });
}

PrivilegeElevator::~PrivilegeElevator() = default;

bool PrivilegeElevator::PrivelegeElevationProcessIsFinished() {
  return impl_ ? impl_->PrivelegeElevationProcessIsFinished() : true;
}
bool PrivilegeElevator::IsAdministrator() { return impl_ ? impl_->IsAdministrator() : false; }
bool PrivilegeElevator::IsElevated() { return impl_ ? impl_->IsElevated() : false; }
