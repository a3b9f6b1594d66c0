#pragma once

// An immediate-mode interface context without a window system, for tests of
// views: a 1024 x 768 display, the client's fonts built, no ini file. Mouse
// and keys are set per frame; items are found by their id and their place on
// screen, the way a person's pointer finds them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/far-hand-client/implementation/views/fonts.h"

namespace vuri {
namespace farhand {
namespace testing {

class HeadlessImGui {
 public:
  using DrawFn = std::function<void()>;
  // Key indices of the interface's key map (any index that is not mapped,
  // 65 and up, stands for a letter).
  static constexpr int kEscape = 1;
  static constexpr int kEnter = 2;
  static constexpr int kTab = 3;
  static constexpr int kLeft = 4;
  static constexpr int kRight = 5;
  static constexpr int kUp = 6;
  static constexpr int kDown = 7;
  static constexpr int kPageUp = 8;
  static constexpr int kPageDown = 9;
  static constexpr int kHome = 10;
  static constexpr int kEnd = 11;
  static constexpr int kSpace = 12;
  static constexpr int kKeypadEnter = 13;
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  HeadlessImGui() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DeltaTime = kFrameSeconds;
    const std::pair<ImGuiKey, int> keys[] = {
        {ImGuiKey_Escape, kEscape},     {ImGuiKey_Enter, kEnter},       {ImGuiKey_Tab, kTab},
        {ImGuiKey_LeftArrow, kLeft},    {ImGuiKey_RightArrow, kRight},  {ImGuiKey_UpArrow, kUp},
        {ImGuiKey_DownArrow, kDown},    {ImGuiKey_PageUp, kPageUp},     {ImGuiKey_PageDown, kPageDown},
        {ImGuiKey_Home, kHome},         {ImGuiKey_End, kEnd},           {ImGuiKey_Space, kSpace},
        {ImGuiKey_KeyPadEnter, kKeypadEnter}};
    for (const auto& [key, index] : keys) io.KeyMap[key] = index;
    fonts = LoadDefaultFonts();
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessImGui() { ImGui::DestroyContext(context_); }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  // One frame with the mouse at `pos` (far away by default).
  void Frame(const DrawFn& draw, ImVec2 pos = ImVec2(-100, -100), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pos;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    draw();
    ImGui::Render();
  }
  void Frames(const DrawFn& draw, int n) {
    for (int i = 0; i < n; ++i) Frame(draw);
  }

  // A click at `pos`: the button goes down in one frame and up in the next.
  void Click(const DrawFn& draw, ImVec2 pos) {
    Frame(draw, pos, false);
    Frame(draw, pos, true);
    Frame(draw, pos, false);
  }

  // One key goes down in one frame and up in the next; `shift` is held
  // meanwhile.
  void Key(const DrawFn& draw, int key, bool shift = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = shift;
    io.KeysDown[key] = true;
    Frame(draw);
    io.KeysDown[key] = false;
    Frame(draw);
    io.KeyShift = false;
  }

  // Frames with nothing pressed for `seconds` of the interface's clock.
  void Wait(const DrawFn& draw, float seconds) {
    Frames(draw, static_cast<int>(seconds / kFrameSeconds + 0.5f));
  }

  // The window whose name contains `part`, or null.
  static ImGuiWindow* FindWindow(const std::string& part) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (w->Active && std::string(w->Name).find(part) != std::string::npos) return w;
    }
    return nullptr;
  }

  // The centre of the item `id` drawn straight into the window named with
  // `window_part`, found by hovering the window's area; (-1, -1) when no
  // point hovers it.
  ImVec2 Locate(const DrawFn& draw, const std::string& window_part, const std::string& id) {
    ImGuiWindow* window = FindWindow(window_part);
    if (!window) return ImVec2(-1, -1);
    const ImGuiID wanted = ImHashStr(id.c_str(), 0, window->ID);
    const ImRect area = window->Rect();
    float sx = 0, sy = 0;
    int hits = 0;
    for (float y = area.Min.y + 1; y < area.Max.y; y += 8) {
      for (float x = area.Min.x + 1; x < area.Max.x; x += 8) {
        Frame(draw, ImVec2(x, y));
        if (ImGui::GetCurrentContext()->HoveredId == wanted) {
          sx += x;
          sy += y;
          ++hits;
        }
      }
    }
    Frame(draw);
    return hits ? ImVec2(sx / hits, sy / hits) : ImVec2(-1, -1);
  }

  FontList fonts;

 private:
  ImGuiContext* context_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
