#include "libs/platform-utils/double_start_preventer.h"

#include "libs/platform-utils/log.h"

namespace vuri {
namespace farhand {

std::unique_ptr<DoubleStartPreventer> DoubleStartPreventer::Create(std::string_view /*app_name*/,
                                                                   std::string_view /*display_name*/) {
  return std::make_unique<NullDoubleStartPreventer>();
}

}  // namespace farhand
}  // namespace vuri

IGlobalAppMutex::IGlobalAppMutex(CommandLineParser* parser, const std::wstring& name)
    : LoggerUnit(nullptr, nullptr), parser_(parser), name_(name) {
  PU_LOG(kDebug, L"CONSTRUCTOR");
}

GlobalAppMutex::GlobalAppMutex(LoggerUnit* parent, CommandLineParser* parser, const std::wstring& name,
                               const char* unit_name)
    : LoggerUnit(parent, unit_name), IGlobalAppMutex(parser, name) {
  PU_LOG(kDebug, L"CONSTRUCTOR");
}

GlobalAppMutex::~GlobalAppMutex() {
  PU_LOG(kDebug, L"DESTRUCTOR");
  platform_.reset();
}

bool GlobalAppMutex::IsDoubleStart() { return platform_ ? platform_->IsDoubleStart() : false; }

void GlobalAppMutex::OnDoubleStart() {
  if (platform_) platform_->OnDoubleStart();
}

void GlobalAppMutex::OnSingleStart() {
  if (platform_) platform_->OnSingleStart();
}
