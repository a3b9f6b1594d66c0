#include "app/far-hand-client/implementation/views/view_draw_context.h"

#include <algorithm>

#include <imgui_internal.h>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/gui/gui_context.h"
#include "app/far-hand-client/implementation/views/palette.h"

namespace vuri {
namespace farhand {

namespace {
constexpr float kTitleBarHeight = 40.0f;
constexpr float kTitleStart = 8.0f;
}  // namespace

ViewDrawContext::ViewDrawContext(AppContext& context)
    : ViewDrawContext(context.gui.GetWindow(), context.gui.GetFonts(), context.events) {}

ViewDrawContext::ViewDrawContext(Window& window, const FontList& fonts, EventSystem& events)
    : mWindow(window), mFonts(fonts), mEvents(events) {}

void ViewDrawContext::PushFont(const FontKey& key) {
  for (const RegisteredFont& f : mFonts) {
    if (f.mKey.Matches(key) && f.mFont) {
      ImGui::PushFont(f.mFont);
      return;
    }
  }
  ImGui::PushFont(ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0]);
}

void ViewDrawContext::PopFont() { ImGui::PopFont(); }

ImRect ViewDrawContext::MainWorkArea() const {
  int x = 0, y = 0, width = 0, height = 0;
  if (mWindow.GetMainWorkArea(x, y, width, height)) {
    return ImRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                  static_cast<float>(y + height));
  }
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  if (!viewport) return ImRect();
  return ImRect(viewport->WorkPos, ImVec2(viewport->WorkPos.x + viewport->WorkSize.x,
                                          viewport->WorkPos.y + viewport->WorkSize.y));
}

void ViewDrawContext::CenterNextWindowOnMonitor(const ImVec2& size) {
  if (!ImGui::GetMainViewport()) return;
  const ImRect area = MainWorkArea();
  const ImVec2 pos(area.Min.x + (area.GetWidth() - size.x) / 2.0f, area.Min.y + (area.GetHeight() - size.y) / 2.0f);
  ImGui::SetNextWindowPos(ImVec2(std::floor(pos.x), std::floor(pos.y)), ImGuiCond_Appearing);
}

void ViewDrawContext::CenterNextWindow(const ImVec2& size) {
  const ImGuiWindow* current = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr;
  if (mWindow.HasPlatformWindows() && current && !current->IsFallbackWindow) {
    // The window's own platform window stands where its root window is.
    const ImGuiWindow* root = current->RootWindow;
    if (root->Pos.x < 0 || root->Pos.y < 0) {
      CenterNextWindowOnMonitor(size);
      return;
    }
    const ImVec2 pos(root->Pos.x + (root->Size.x - size.x) / 2.0f, root->Pos.y + (root->Size.y - size.y) / 2.0f);
    ImGui::SetNextWindowPos(ImVec2(std::floor(pos.x), std::floor(pos.y)), ImGuiCond_Appearing);
    return;
  }
  // Without platform windows every window shares the main viewport.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  if (!viewport || viewport->Pos.x < 0 || viewport->Pos.y < 0) {
    CenterNextWindowOnMonitor(size);
    return;
  }
  const ImVec2 pos(viewport->WorkPos.x + (viewport->WorkSize.x - size.x) / 2.0f,
                   viewport->WorkPos.y + (viewport->WorkSize.y - size.y) / 2.0f);
  ImGui::SetNextWindowPos(ImVec2(std::floor(pos.x), std::floor(pos.y)), ImGuiCond_Appearing);
}

bool ViewDrawContext::PressHeld() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return false;
  const ImGuiIO& io = ImGui::GetIO();
  for (bool down : io.MouseDown) {
    if (down) return true;
  }
  // The frame that hands the release: the item still waits for it.
  return context->ActiveId != 0 && context->ActiveIdSource == ImGuiInputSource_Mouse;
}

void ViewDrawContext::CloseCurrentBox() {
  if (!PressHeld()) {
    ImGui::CloseCurrentPopup();
    return;
  }
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const int level = g.BeginPopupStack.Size - 1;
  if (level < 0 || level >= g.OpenPopupStack.Size ||
      g.BeginPopupStack[level].PopupId != g.OpenPopupStack[level].PopupId) {
    return;
  }
  ImGui::ClosePopupToLevel(level, false);
}

std::int32_t ViewDrawContext::BeginWindow(std::int32_t kind, const std::string& id, const std::string& title,
                                          float width, float height, WindowState& state, bool ownPlatformWindow,
                                          const Content& content, ImGuiCond sizeCondition) {
  PushFont(FontKey{0, 18});
  ImGui::SetNextWindowSize(ImVec2(width, height), sizeCondition);
  ImGui::PushStyleColor(ImGuiCol_Border, palette::kTitleBlue.Vec());
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::kWhite.Vec());
  ImGui::PushStyleColor(ImGuiCol_ResizeGrip, palette::kWhite.Vec());
  ImGui::PushStyleColor(ImGuiCol_ResizeGripHovered, palette::kWhite.Vec());
  ImGui::PushStyleColor(ImGuiCol_ResizeGripActive, palette::kWhite.Vec());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));

  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysUseWindowPadding;
  if (ownPlatformWindow && state.mMaximized) flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;
  if (kind != 1) flags |= ImGuiWindowFlags_NoResize;
  // A window that appears while a press is held takes the focus once it is
  // let go (DrawContent).
  const bool pressHeld = PressHeld();
  if (pressHeld) flags |= ImGuiWindowFlags_NoFocusOnAppearing;

  const bool popup = kind == 2 || kind == 3;
  // The window a question box is drawn in is the one it asks about.
  const ImGuiWindow* parent = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr;
  bool open = true;
  bool begun = false;
  if (kind == 3) {
    // In the frame after a popup was laid out unseen, the interface places it
    // anew as it would a menu, a pixel away from where it stood: a question
    // box keeps the place it was given, only kept inside the screen.
    const ImGuiWindow* box = ImGui::FindWindowByName(id.c_str());
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    if (box && screen && box->WasActive && box->HiddenFramesCannotSkipItems > 0) {
      const ImVec2 last(screen->WorkPos.x + screen->WorkSize.x - box->Size.x,
                        screen->WorkPos.y + screen->WorkSize.y - box->Size.y);
      ImGui::SetNextWindowPos(ImVec2(std::max(screen->WorkPos.x, std::min(box->Pos.x, last.x)),
                                     std::max(screen->WorkPos.y, std::min(box->Pos.y, last.y))),
                              ImGuiCond_Always);
    }
    begun = ImGui::BeginPopupModal(id.c_str(), &open, flags);
  } else if (kind == 2) {
    begun = ImGui::BeginPopup(id.c_str(), flags);
  } else {
    begun = ImGui::Begin(id.c_str(), &open, flags);
  }

  std::int32_t result = 0;
  bool visible = false;
  bool focusScope = false;
  if (!open) {
    result = kWindowClosed;
  } else if (begun) {
    PlatformState platform;
    if (ownPlatformWindow) {
      ImGuiWindow* window = ImGui::GetCurrentWindow();
      state.mPlatformHandle = mWindow.PlatformWindowFor(window->ID, title);
      // A view that skips its window for a while (the transfer dialog between
      // transfers) never reports it invisible; its platform window was hidden
      // meanwhile, so it is shown and focused again as the first time.
      if (state.mPlatformHandle && state.mShownOnce && !mWindow.IsShown(state.mPlatformHandle)) {
        state.mShownOnce = false;
        state.mFocusedOnce = false;
      }
      if (kind == 3 && parent && !parent->IsFallbackWindow) {
        mWindow.SetOwner(state.mPlatformHandle, mWindow.FindPlatformWindow(parent->RootWindow->ID));
      }
      platform.own = state.mPlatformHandle != nullptr;
      platform.viewable = platform.own && mWindow.IsOnScreen(state.mPlatformHandle);
      platform.seen = platform.own ? mWindow.SeenCount(state.mPlatformHandle) : 0;
      platform.focused = platform.own && mWindow.IsFocused(state.mPlatformHandle);
      platform.input = mWindow.FrameInputMoments();
      if (platform.own) platform.moments = mWindow.Moments(state.mPlatformHandle);
      // The person gave the platform window the keyboard (a click, a window
      // manager's switcher, where the window takes input): its interface
      // window takes the keys too, unless a question box holds them. A
      // press held on another window (its button, its title bar; one that
      // takes no input gets the keyboard only once the button is up) keeps
      // the interface's focus where the press put it until it is let go
      // (PressHeld).
      if (platform.focused && !state.mButtons.mHadKeys &&
          !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
          !ImGui::GetTopMostPopupModal() && !pressHeld) {
        ImGui::FocusWindow(ImGui::GetCurrentWindow());
      }
    }
    // A window opens with no button focused and takes no press until it
    // has been shown, and no key until it has been focused, for a while (see
    // button_focus.h).
    const bool appearing = ImGui::IsWindowAppearing() || (state.mPlatformHandle && !state.mShownOnce);
    // A press the guard took gives a window that took no input the keyboard.
    if (BeginButtonFocus(state.mButtons, appearing, platform) && platform.own) {
      mWindow.TakeKeyboard(state.mPlatformHandle);
    }
    focusScope = true;
    // Escape answers a question box as its close button does.
    if (kind == 3 && state.mButtons.mEscape) result |= kWindowClosed;
    visible = !ImGui::GetCurrentWindow()->SkipItems;
    if (visible) {
      result |= DrawTitleBar(kind, title, ImGui::GetWindowWidth(), state, ownPlatformWindow);
      DrawContent(state, ownPlatformWindow, content);
    }
  }
  if (focusScope) EndButtonFocus();
  if (ownPlatformWindow && result != kWindowClosed) result |= SyncPlatformWindow(state, visible);

  if (popup) {
    if (begun) ImGui::EndPopup();
  } else {
    ImGui::End();
  }
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor(5);
  PopFont();
  return result;
}

std::int32_t ViewDrawContext::DrawTitleBar(std::int32_t kind, const std::string& title, float width,
                                           WindowState& state, bool ownPlatformWindow) {
  std::int32_t result = 0;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::kTitleBlue.Vec());
  ImGui::PushStyleColor(ImGuiCol_Text, palette::kWhite.Vec());
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysUseWindowPadding;
  if (ownPlatformWindow && state.mMaximized) flags |= ImGuiWindowFlags_NoMove;
  if (ImGui::BeginChild("Title", ImVec2(width, kTitleBarHeight), false, flags)) {
    ImGui::BeginGroup();
    ImGui::SetCursorPosX(kTitleStart);
    const float titleWidth = DrawTitleText(title, state);
    const bool maximise = kind == 1 && ownPlatformWindow;
    const float buttons = TitleBarButtonsWidth(kind, maximise);
    ImGui::SameLine(0, 0);
    ImGui::Dummy(ImVec2(std::max(0.0f, width - kTitleStart - titleWidth - buttons), 1.0f));

    ImGui::PushStyleColor(ImGuiCol_Button, palette::kTitleBlue.Vec());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, palette::kTitleBlue.Vec());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, palette::kTitleBlue.Vec());
    PushFont(FontKey{2, 18});
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosY(3);
    // A question box cannot be minimised: it would vanish while the window
    // it holds refuses every click.
    if (kind != 3 && VuriButtons::TitlebarButton(VuriButtons::kMinimiseGlyph, "minimize_button").Draw()) {
      // The window's own platform window when it has one, else the host.
      if (state.mPlatformHandle) {
        mWindow.Iconify(state.mPlatformHandle);
      } else {
        mWindow.Iconify();
      }
      result |= kWindowMinimised;
    }
    if (maximise) {
      ImGui::SameLine(0, 0);
      ImGui::SetCursorPosY(3);
      if (VuriButtons::TitlebarButton(VuriButtons::kMaximiseGlyph, "maximize_button").Draw()) {
        if (state.mMaximized) {
          state.mRestoreRequested = true;
          result |= kWindowRestoreRequested;
        } else {
          state.mMaximizeRequested = true;
          result |= kWindowMaximiseRequested;
        }
        state.mMaximized = !state.mMaximized;
      }
    }
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosY(6);
    if (VuriButtons::CloseButton("close_button").Draw()) result |= kWindowClosed;
    PopFont();
    ImGui::PopStyleColor(3);
    ImGui::EndGroup();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  return result;
}

float ViewDrawContext::TitleBarButtonsWidth(std::int32_t kind, bool maximise) {
  return (kind == 3 ? 0.0f : 40.0f) + (maximise ? 40.0f : 0.0f) + 36.0f;
}

float ViewDrawContext::DrawTitleText(const std::string& title, const WindowState& state) {
  const char* begin = title.data();
  const char* end = ImGui::FindRenderedTextEnd(begin, begin + title.size());
  std::string shown(begin, end);
  bool cut = false;
  if (state.mTitleWidthLimitOn && ImGui::CalcTextSize(begin, end).x > state.mTitleWidthLimit - kTitleStart) {
    // The longest prefix (whole characters) that leaves room for "...".
    const float room = std::max(0.0f, state.mTitleWidthLimit - kTitleStart - ImGui::CalcTextSize("...").x - 8.0f);
    const char* fits = begin;
    ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), room, 0.0f, begin, end, &fits);
    shown.assign(begin, fits);
    shown += "...";
    cut = true;
  }
  const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
  ImGui::SetCursorPosY(std::floor((kTitleBarHeight - size.y) / 2.0f));
  ImGui::TextUnformatted(shown.c_str());
  if (cut && ImGui::IsItemHovered()) {
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kBlack.Vec());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 3));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 5.0f);
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(begin, end);
    ImGui::EndTooltip();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
  }
  return size.x + kTitleStart;
}

void ViewDrawContext::DrawContent(WindowState& state, bool ownPlatformWindow, const Content& content) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::kWhite.Vec());
  ImGui::PushStyleColor(ImGuiCol_Border, palette::kWhite.Vec());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 8));
  // A window shown anew takes the interface's focus, once no press is held.
  if (ownPlatformWindow && !state.mFocusedOnce && !PressHeld()) {
    ImGui::SetNextWindowFocus();
    state.mFocusedOnce = true;
  }
  if (content) content();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
}

std::int32_t ViewDrawContext::SyncPlatformWindow(WindowState& state, bool visible) {
  if (!visible) {
    state.mShownOnce = false;
    state.mFocusedOnce = false;
    return 0;
  }
  void* platform = state.mPlatformHandle;
  if (!platform) return 0;
  std::int32_t result = 0;
  // The platform window is asked to move where the interface moved its
  // window itself (a drag of the title bar, a window placed as it opens);
  // where the X server put it otherwise, the interface window followed it
  // before the frame (PlatformWindows::FollowPlaces).
  const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
  mWindow.SetRect(platform, static_cast<int>(window->Pos.x), static_cast<int>(window->Pos.y),
                  static_cast<int>(window->Size.x), static_cast<int>(window->Size.y));
  state.mLastPos = window->Pos;
  state.mLastSize = window->Size;
  if (!state.mShownOnce) {
    mWindow.ShowPlatformWindow(platform, state.mOpener);
    state.mOpener = FocusPolicy::Opener::kClient;
    state.mShownOnce = true;
  }
  const bool focused = mWindow.IsFocused(platform);
  if (focused != state.mFocused) result |= focused ? kWindowGainedFocus : kWindowLostFocus;
  state.mFocused = focused;
  state.mMinimized = mWindow.IsIconified(platform);
  // The window system's close request counts as the title bar's close button.
  if (mWindow.TakeCloseRequest(platform)) result |= kWindowClosed;
  return result;
}

bool ViewDrawContext::DrawButton(const std::string& label, bool accent, std::int32_t mode,
                                 VuriButtons::ButtonSize size, const std::string& id) {
  return VuriButtons::Button(label, id, mode, accent, size).Draw();
}

void ViewDrawContext::ReleaseKeyboard(const WindowState& state) { mWindow.ReleaseKeyboard(state.mPlatformHandle); }

void ViewDrawContext::NextButtonStartsKeyboardFocus() {
  if (ButtonFocus* focus = CurrentButtonFocus()) focus->mStartNext = true;
}

ImVec2 ViewDrawContext::CalcButtonSize(const std::string& label, VuriButtons::ButtonSize size) const {
  const ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size(), true);
  const float height = std::max(24.0f, text.y);
  return ImVec2(size.mFixed ? size.mWidth : text.x + height, height);
}

}  // namespace farhand
}  // namespace vuri
