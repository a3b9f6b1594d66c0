// A stand-alone list of the computer's monitors with a one-line text
// description, in the global namespace. No component of the client creates
// it; the screen stream enumerates its displays through
// vuri::farhand::remotecontrol::DisplayManager instead.
//
// AppleDisplayManager lists the monitors of the X server (its RandR monitors,
// through libs/os-layer), in the server's order, the primary one first; the
// display whose top-left corner is the origin (0, 0) is the primary one.
// DisplayManager is the facade that makes an AppleDisplayManager and forwards
// to it; when making it fails, it logs why and answers as if there were no
// displays. Objects are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/os-layer/displays.h"

struct DisplayInfo {
  std::int32_t mX = 0;  // left edge in the global desktop space; negative left of the primary display
  std::int32_t mY = 0;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::int32_t mDepth = 0;  // bits per pixel: 32 for every enumerated display
  std::int32_t mScale = 1;
  std::uint32_t mIndex = 0;           // position in the system's display list, mirrors counted
  std::int32_t mAvailableWidth = 0;   // filled by GetPrimaryDisplay only
  std::int32_t mAvailableHeight = 0;  // filled by GetPrimaryDisplay only
  bool mPrimary = false;              // the origin (0, 0) is its top-left corner

  DisplayInfo() = default;
  // Every member but mScale, which is 1.
  DisplayInfo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t depth,
              std::uint32_t index, std::int32_t available_width, std::int32_t available_height, bool primary);

  bool operator==(const DisplayInfo& other) const;
  bool operator!=(const DisplayInfo& other) const { return !(*this == other); }
};

class IDisplayManager {
 public:
  virtual ~IDisplayManager() = default;
  // Lists the displays afresh, keeps the list in mDisplays and returns a
  // copy. Appends the text description to `description`, which it does not
  // clear: "1 monitor 0x0:1440x900@32[x1], 2 monitor 1440x0:1920x1080@32[x1]".
  virtual std::vector<DisplayInfo> EnumerateDisplays(std::string& description) = 0;
  // The primary display with its available size (the height without what
  // panels reserve at its bottom); the default record when there is none.
  virtual DisplayInfo GetPrimaryDisplay() const = 0;

 protected:
  std::vector<DisplayInfo> mDisplays;  // the last enumeration
};

class AppleDisplayManager final : public IDisplayManager {
 public:
  // Lists the displays of $DISPLAY; records "AppleDisplayManager" for the
  // calling thread in the thread-name registry.
  AppleDisplayManager();
  // The same over `displays` (null: no display server, so no displays).
  explicit AppleDisplayManager(std::unique_ptr<vuri::os::Displays> displays);
  ~AppleDisplayManager() override;

  std::vector<DisplayInfo> EnumerateDisplays(std::string& description) override;
  // Enumerates first when mDisplays is empty. Logs ERR "Error. Unreachable
  // code. No primary display found." when no display is primary.
  DisplayInfo GetPrimaryDisplay() const override;

 private:
  std::vector<DisplayInfo> Enumerate(std::string& description) const;

  std::unique_ptr<vuri::os::Displays> mSystem;
};

class DisplayManager final : public IDisplayManager {
 public:
  // Makes an AppleDisplayManager; when that throws, logs ERR "DisplayManager
  // create exception: <what>" (or "... create unhandled exception") and stays
  // without one.
  DisplayManager();
  ~DisplayManager() override;

  // Forwarded; without an implementation an empty list (and no text) and the
  // default record.
  std::vector<DisplayInfo> EnumerateDisplays(std::string& description) override;
  DisplayInfo GetPrimaryDisplay() const override;

 private:
  std::unique_ptr<IDisplayManager> mImpl;
};
