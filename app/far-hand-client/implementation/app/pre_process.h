#pragma once

// The platform start-up services, asked once before the application is
// created: the command-line parser of the platform utilities, the execution
// tuner with its privilege elevator and the single-instance guard.

#include <memory>
#include <optional>
#include <string_view>

#include "libs/platform-utils/app_execution_tuner.h"
#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/double_start_preventer.h"

namespace vuri {
namespace farhand {

class PreProcess : public CommandLineParser {
 public:
  PreProcess(int argc, const char* const* argv, std::string_view app_name, std::string_view display_name);
  ~PreProcess() override;

  // The exit code when start-up must end now (0 when another instance
  // runs: it takes over), empty when start-up may go on.
  std::optional<int> Process();

 private:
  AppExecutionTuner tuner_;
  std::unique_ptr<DoubleStartPreventer> guard_;
};

// Switches to the desktop the user sees now; nothing to do on this system.
void SwitchToCurrentDesktop();

}  // namespace farhand
}  // namespace vuri
