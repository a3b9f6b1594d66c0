#include "libs/fh-lib/implementation/remotecontrol/cursor_exports.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "libs/os-layer/cursor_source.h"

namespace {

std::mutex& SourceMutex() {
  static std::mutex mutex;
  return mutex;
}

// Made on first use; null while the desktop cannot be reached (asked again
// next time). Never closed: exported functions may be called until the
// process ends, and closing at exit would touch a display server that may
// already be gone.
vuri::os::CursorSource* Source() {
  static vuri::os::CursorSource* source = nullptr;
  if (!source) source = vuri::os::CreateCursorSource().release();
  return source;
}

}  // namespace

void InitMouseCapture() {
  std::lock_guard<std::mutex> lock(SourceMutex());
  Source();
}

void* GetCursor() {
  std::lock_guard<std::mutex> lock(SourceMutex());
  return Source();
}

unsigned char* GetCurrentMouseImage(std::int32_t* length, double* width, double* height, double* hot_x,
                                    double* hot_y) {
  std::optional<vuri::os::CursorImage> image;
  {
    std::lock_guard<std::mutex> lock(SourceMutex());
    if (vuri::os::CursorSource* source = Source()) image = source->Current();
  }
  if (hot_x) *hot_x = image ? image->hot_x : 0;
  if (hot_y) *hot_y = image ? image->hot_y : 0;
  if (!image) return nullptr;
  if (width) *width = image->width;
  if (height) *height = image->height;
  if (image->pixels.empty() || image->pixels.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
    return nullptr;
  }
  if (length) *length = static_cast<std::int32_t>(image->pixels.size());
  auto* buffer = static_cast<unsigned char*>(std::malloc(image->pixels.size()));
  if (!buffer) return nullptr;
  std::memcpy(buffer, image->pixels.data(), image->pixels.size());
  return buffer;
}

void LockScreen() {}
