#pragma once

// What the client draws with: the window, the graphics device with its
// textures, the text clipboard and the immediate-mode interface, bundled in
// a GUIContext. Built once on the main thread by Application::Create and
// driven by the window loop; the views reach it through the AppContext.
//
// Threads: everything on the main thread except Window::PostEmptyEvent
// (any thread). The logic thread never touches the clipboard: it hands the
// text to the main thread through the views' state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/gui/focus_policy.h"
#include "app/far-hand-client/implementation/gui/input_moments.h"
#include "app/far-hand-client/implementation/gui/key_mapper.h"
#include "app/far-hand-client/implementation/views/fonts.h"
#include "libs/devices-generic/codecs/texture_format.h"

namespace vuri {
namespace farhand {

// The description a GUI context is built from.
struct GUIContextCreateInfo {
  std::string title = "Gui Context Window";
  std::int32_t width = 1024;
  std::int32_t height = 768;
  bool vsync = true;
  std::optional<std::int32_t> forced_rendering_type;
};

// One candidate back-end: window system, renderer, rendering type. The only
// implementation (a GLFW window drawn with OpenGL 2) is {0, 0, 0}.
struct GUIContextBackend {
  std::int32_t window_system = 0;
  std::int32_t renderer = 0;
  std::int32_t rendering_type = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Whether Show was called since the window was made or last hidden; the
  // window loop clears and presents the window's own frame only then.
  virtual bool IsVisible() const = 0;
  virtual bool IsVSync() const = 0;
  virtual bool ShouldClose() const = 0;
  virtual void PollEvents() = 0;
  virtual void WaitEvents() = 0;
  // Wakes a waiting WaitEvents; callable from any thread.
  virtual void PostEmptyEvent() = 0;
  virtual const KeyMapper& GetKeyMapper() const = 0;
  virtual void* GetNativeHandle() const = 0;
  // Minimises the window (the title bar's minimise button).
  virtual void Iconify() {}

  // Platform windows of the interface windows. The host window above stays
  // hidden; each top-level interface window that the view kit opens with its
  // own platform handling is shown in a platform window of its own, named by
  // the interface window's id. `native` below is such a window's handle;
  // null handles are ignored. Implementations without platform windows (the
  // tests' fake) give null handles and do nothing.

  // Whether interface windows get platform windows of their own.
  virtual bool HasPlatformWindows() const { return false; }
  // The platform window of interface window `id`, created hidden on first
  // use and marked as in use for this frame; a window not asked for in a
  // frame is withdrawn after it, whatever state the window manager holds it
  // in. `title` names it to the window system, and a new title renames it.
  virtual void* PlatformWindowFor(std::uint32_t /*id*/, const std::string& /*title*/) { return nullptr; }
  // The platform window of interface window `id` when it has one, without
  // marking it as in use; null otherwise.
  virtual void* FindPlatformWindow(std::uint32_t /*id*/) const { return nullptr; }
  // Makes `native` a dialog that belongs to `owner` (a question box and the
  // window it asks about): a window manager keeps it above its owner.
  virtual void SetOwner(void* /*native*/, void* /*owner*/) {}
  // Whether the client shows that platform window (asked to show it and has
  // not hidden it since), whatever the window manager does with it.
  virtual bool IsShown(void* /*native*/) const { return false; }
  // Minimises that platform window.
  virtual void Iconify(void* /*native*/) {}
  // Shows that platform window. `opener` says who opened it: it takes the
  // keyboard focus only when the person did, by an act in the client (a
  // click on a window of the client, its close request) or by starting the
  // client (its first window); a window the client shows on its own takes no
  // input until a press on it that its guard takes (TakeKeyboard). A focus
  // it took is given back when the window is hidden again.
  virtual void ShowPlatformWindow(void* /*native*/, FocusPolicy::Opener /*opener*/) {}
  // A press on that platform window that its guard took: a window that took
  // no input takes it from now on and gets the keyboard focus.
  virtual void TakeKeyboard(void* /*native*/) {}
  // The client asks something new in that platform window, as if it showed
  // it on its own again: it takes no input until the next press its guard
  // takes, and a focus it holds goes back to where it came from.
  virtual void ReleaseKeyboard(void* /*native*/) {}
  // Whether that platform window can be seen: mapped, not iconified and not
  // fully covered by other windows.
  virtual bool IsOnScreen(void* /*native*/) const { return false; }
  // How many times it came to be seen (mapped, uncovered, restored) or what
  // covers it changed while it could be seen (a part covered or uncovered,
  // moved, resized): a change tells that it was not in sight, as it stands,
  // in between.
  virtual unsigned SeenCount(void* /*native*/) const { return 0; }
  // A window system that stamps its events (see input_moments.h): the
  // moments of this frame's input, null for none; and what stood for that
  // platform window when the frame's press went down.
  virtual const InputMoments* FrameInputMoments() const { return nullptr; }
  virtual WindowMoments Moments(void* /*native*/) const { return WindowMoments(); }
  // The interface window's rectangle at the end of a frame (screen
  // coordinates): the platform window is moved and sized there where the
  // interface moved it itself; where the window system moved it, the
  // interface window followed before the frame.
  virtual void SetRect(void* /*native*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  // Its position and size; false when there is none.
  virtual bool GetRect(void* /*native*/, int& /*x*/, int& /*y*/, int& /*width*/, int& /*height*/) const {
    return false;
  }
  // Whether it holds the keyboard: the window system's focus, and it takes input.
  virtual bool IsFocused(void* /*native*/) const { return false; }
  virtual bool IsIconified(void* /*native*/) const { return false; }
  // Whether the window system asked to close it (its close button, a close
  // request); the request is taken, so it is reported once.
  virtual bool TakeCloseRequest(void* /*native*/) { return false; }
  // The main monitor's work area (screen coordinates), where windows are
  // placed when they open; false when the window system gives none (the
  // interface's main viewport then stands for it).
  virtual bool GetMainWorkArea(int& /*x*/, int& /*y*/, int& /*width*/, int& /*height*/) const { return false; }
};

// Pixel layout of a texture (TextureFormat, shared with the image decoder):
// 1 BGRA, 2 RGB, 3 BGR, anything else RGBA.

// Bytes per pixel of a format: 3 for RGB and BGR, 4 otherwise.
std::size_t BytesPerPixel(TextureFormat format);

class Texture {
 public:
  virtual ~Texture() = default;
  // Uploads a whole image of width x height pixels in the texture's format.
  // A vector of any other size is refused (false) and nothing is uploaded.
  virtual bool Update(const std::vector<std::uint8_t>& pixels) = 0;
  // The handle the interface draws the texture by.
  virtual std::uintptr_t GetHandle() const = 0;
};

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;
  virtual void Present() = 0;
  // Clears the frame to the colour with its components multiplied by alpha.
  virtual void Clear(const float (&rgba)[4]) = 0;
  virtual std::unique_ptr<Texture> CreateTexture(std::uint32_t width, std::uint32_t height,
                                                 TextureFormat format) = 0;
};

class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  virtual bool SetText(const std::string& text) = 0;
  // Empty when the clipboard holds no text.
  virtual std::optional<std::string> GetText() const = 0;
};

class GUIContext {
 public:
  virtual ~GUIContext() = default;
  virtual Window& GetWindow() = 0;
  virtual GraphicsDevice& GetGraphicsDevice() = 0;
  virtual void NewFrame() = 0;
  virtual void Render() = 0;
  virtual void RenderDrawData() = 0;
  virtual TextClipboard& GetTextClipboard() = 0;
  // The fonts registered when the context was made, in registration order.
  virtual const FontList& GetFonts() const = 0;
};

// The candidate list: exactly {0, 0, 0}.
std::vector<GUIContextBackend> GetGuiContextBackends();
// The GLFW + OpenGL 2 creator: a context for {0, 0, 0}, none for any other
// entry or when any step of the creation fails.
std::unique_ptr<GUIContext> CreateGuiContextGLFWOpenGL2(const GUIContextCreateInfo& info,
                                                        const GUIContextBackend& backend);

}  // namespace farhand
}  // namespace vuri
