// A private X server for one test: Xvfb on a display number it picks itself,
// with two monitors set up through xrandr, the primary one ("MAIN", 1920x1200
// at root x 1920) and one left of it ("LEFT", 1920x1080 at root x 0), so that
// the left one has global x -1920. Stopped on destruction.
#pragma once

#include <sys/types.h>

#include <string>

namespace vuri::os::testing {

class XvfbServer {
 public:
  static constexpr int kRootWidth = 3840;
  static constexpr int kRootHeight = 1200;

  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts the server and sets up the monitors; false (with the reason in
  // error()) when Xvfb or xrandr is missing or fails.
  bool Start();
  void Stop();

  // ":<n>"
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

}  // namespace vuri::os::testing
