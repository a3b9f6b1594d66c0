#pragma once

// The folder that the user has open in the file manager, where received
// files may go instead of the download folder.
//
// ExplorerDirectoryApple asks the desktop which window is active (its class,
// from the window manager's _NET_ACTIVE_WINDOW and the window's WM_CLASS) and
// logs it. No file manager of a Linux desktop tells other programs which
// folder its window shows, so GetDirectory always answers "no folder" here
// and received files go to the download folder.
//
// An object lives for one question: the receiving controller makes it with
// ExplorerDirectoryFactory::MakeExplorerDirectory, calls GetDirectory once and
// drops it. No state; any thread (the logic thread in the client).

#include <memory>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace vuri {
namespace farhand {

class IExplorerDirectory {
 public:
  // The file manager's current folder; empty when there is none.
  virtual std::optional<boost::filesystem::path> GetDirectory() const = 0;
  virtual ~IExplorerDirectory() = default;
};

class ExplorerDirectoryApple final : public IExplorerDirectory {
 public:
  // `x_display`: the X server to ask (empty: $DISPLAY).
  explicit ExplorerDirectoryApple(std::string x_display = {});
  ~ExplorerDirectoryApple() override;

  // Logs the active window's class, then answers "no folder" (see above).
  std::optional<boost::filesystem::path> GetDirectory() const override;

  // The class of the active window, empty when none; overwrites `name` and
  // logs INFO "ObjcGetFocusedWindowClassName() returned: <name>".
  void GetFocusedWindowClassName(std::string& name) const;

 private:
  std::string mXDisplay;
};

class ExplorerDirectoryFactory {
 public:
  // A new ExplorerDirectoryApple; empty (after logging "ExplorerDirectory
  // create exception: ..." or "... create unhandled exception" at ERR) when
  // it cannot be made.
  static std::unique_ptr<IExplorerDirectory> MakeExplorerDirectory();
};

}  // namespace farhand
}  // namespace vuri
