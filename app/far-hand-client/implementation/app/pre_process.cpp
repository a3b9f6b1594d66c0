#include "app/far-hand-client/implementation/app/pre_process.h"

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

PreProcess::PreProcess(int argc, const char* const* argv, std::string_view app_name, std::string_view display_name)
    : CommandLineParser(argc, argv),
      tuner_(this, "AppExecutionTuner"),
      guard_(DoubleStartPreventer::Create(app_name, display_name)) {}

PreProcess::~PreProcess() { guard_.reset(); }

std::optional<int> PreProcess::Process() {
  if (guard_->IsDoubleStart()) {
    FH_LOG(kDebug, L"DOUBLE START!");
    guard_->OnDoubleStart();
    return 0;
  }
  guard_->OnSingleStart();
  return std::nullopt;
}

void SwitchToCurrentDesktop() {}

}  // namespace farhand
}  // namespace vuri
