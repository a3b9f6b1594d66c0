#include "libs/fh-lib/implementation/files/explorer_directory.h"

#include <exception>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"
#include "libs/os-layer/focused_window.h"

namespace vuri {
namespace farhand {

ExplorerDirectoryApple::ExplorerDirectoryApple(std::string x_display) : mXDisplay(std::move(x_display)) {}

ExplorerDirectoryApple::~ExplorerDirectoryApple() { FH_LOG(kDebug, L"DESTRUCTOR"); }

std::optional<boost::filesystem::path> ExplorerDirectoryApple::GetDirectory() const {
  std::string name;
  GetFocusedWindowClassName(name);
  return std::nullopt;
}

void ExplorerDirectoryApple::GetFocusedWindowClassName(std::string& name) const {
  name = os::FocusedWindowClassName(mXDisplay);
  FH_LOG(kInfo, L"ObjcGetFocusedWindowClassName() returned: %1%", files::U8(name));
}

std::unique_ptr<IExplorerDirectory> ExplorerDirectoryFactory::MakeExplorerDirectory() {
  try {
    return std::make_unique<ExplorerDirectoryApple>();
  } catch (const std::exception& e) {
    FH_LOG(kError, L"ExplorerDirectory create exception: %1%", files::U8(e.what()));
  } catch (...) {
    FH_LOG(kError, L"ExplorerDirectory create unhandled exception");
  }
  return nullptr;
}

}  // namespace farhand
}  // namespace vuri
