#include "libs/platform-utils/app_execution_tuner.h"

#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/env_settings_module.h"
#include "libs/platform-utils/log.h"

AppExecutionTuner::AppExecutionTuner(const CommandLineParser* parser, const char* /*name*/)
    : parser_(parser), elevator_(nullptr, parser, "PrivilegeElevator") {
  PU_LOG(kDebug, L"CONSTRUCTOR");
}

AppExecutionTuner::~AppExecutionTuner() { PU_LOG(kDebug, L"DESTRUCTOR"); }

bool AppExecutionTuner::IsElevationDone() {
  EnvSettingsModule settings(nullptr, "EnvSettingsModule");
  if (settings.HasImplementation() && settings.IsElevationNotRequired()) return true;
  if (parser_ != nullptr && parser_->HasArgument(L"--noelevation")) return true;
  return elevator_.PrivelegeElevationProcessIsFinished();
}

bool AppExecutionTuner::IsRoot() { return elevator_.IsAdministrator(); }

bool AppExecutionTuner::IsElevated() { return elevator_.IsElevated(); }
