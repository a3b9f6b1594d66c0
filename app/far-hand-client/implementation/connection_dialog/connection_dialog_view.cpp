#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_view.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/far-hand-client/implementation/connection_dialog/operator_text.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/views/text_lines.h"

namespace vuri {
namespace farhand {

namespace CDV = Events::ConnectionDialogView;

namespace {
constexpr float kCardHeight = 80.0f;
constexpr float kPictureSide = 45.0f;
constexpr float kButtonWidth = 125.0f;
constexpr float kButtonGap = 40.0f;
constexpr float kTooltipWidth = 400.0f;
}  // namespace

UserIdentificationView::UserIdentificationView(const std::string& name, const std::optional<UserInfo>& user,
                                               ViewDrawContext& draw)
    : mUser(user),
      mDraw(draw),
      mViewId(name + "user_identification_view"),
      mInfoId(name + "user_identification_view_info") {}

void UserIdentificationView::Draw() {
  if (!mUser) return;
  ImGui::BeginChild(mViewId.c_str(), ImVec2(0, kCardHeight), false, ImGuiWindowFlags_None);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 3));
  ImGui::TextUnformatted(mUser->mCaption.c_str());
  if (mUser->mTexture) {
    ImGui::Spacing();
    ImGui::Image(reinterpret_cast<ImTextureID>(mUser->mTexture->GetHandle()), ImVec2(kPictureSide, kPictureSide),
                 ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(1, 1, 1, 1));
  }
  ImGui::SameLine(50);
  ImGui::BeginChild(mInfoId.c_str(), ImVec2(0, 0), false, ImGuiWindowFlags_None);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 2));
  mDraw.PushFont(FontKey{1, 15});
  DrawCardLine(mUser->mFullName);
  mDraw.PopFont();
  mDraw.PushFont(FontKey{0, 14});
  DrawCardLine(mUser->mDetails);
  DrawCardLine(mUser->mCompanyName);
  mDraw.PopFont();
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

void UserIdentificationView::DrawCardLine(const std::string& text) {
  // The texts of a card come from the server: each takes one line of the
  // card, cut with "…" at its edge, and shows whole (as far as the card
  // keeps it) in a tooltip while the pointer rests on it.
  auto measure = [](const std::string& line) { return ImGui::CalcTextSize(line.c_str()).x; };
  const std::string shown = FitToWidth(text, ImGui::GetContentRegionAvail().x, measure);
  ImGui::TextUnformatted(shown.c_str());
  if (shown != text && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(kTooltipWidth);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

ConnectionDialogView::ConnectionDialogView(AppContext& context, const ConnectionDialogModel& model,
                                           ShownCodeLayout::Measure measure)
    : mContext(context),
      mModel(model),
      mDraw(context),
      mMeasure(measure ? std::move(measure)
                       : [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }),
      mSelfView("SelfUserInfoView", model.mSelfUser, mDraw),
      mRemoteView("RemoteUserInfoView", model.mRemoteUser, mDraw),
      mDisconnectBox(context, model.mDisconnectBox, "Подтверждение отключения##connection_confirm_disconnect"),
      mCloseBox(context, model.mCloseBox, "Подтверждение закрытия##connection_confirm_close"),
      // An operator's request shows whatever other question stands.
      mAuthBox(context, model.mAuthBox, "Подтверждение подключения##connection_authentication", true) {
  // The person started the client: its dialog takes the keyboard when it
  // first shows. Shown again later (made anew), it is the client's own.
  mWindow.mOpener = FocusPolicy::Opener::kStart;
}

float ConnectionDialogView::Height(const ConnectionDialogModel& model) {
  float height = model.mStartedWithConnection ? 130.0f : 215.0f;
  if (model.mSelfUser) height += kCardHeight;
  if (model.mRemoteUser) height += kCardHeight;
  return height;
}

void ConnectionDialogView::Draw() {
  const float height = Height(mModel);
  mDraw.CenterNextWindowOnMonitor(ImVec2(kWidth, height));
  const std::int32_t result = mDraw.BeginDialogWindow("Фархэнд##client_connection_dialog", "Фархэнд", kWidth, height,
                                                      mWindow, true, [this] { Content(); }, ImGuiCond_Always);
  if (result & kWindowClosed) EventQueuer(mContext.queue, mContext.events).Emit<CDV::CloseButtonClickedEvent>();
}

void ConnectionDialogView::DrawCode(const std::string& code) {
  // The code's band keeps the height of one line at the code's usual size. A
  // code too wide for it (the server's 36-character ids are) takes the largest
  // smaller size at which it fits, on one line or on two broken between its
  // groups, within that band. The lines are worked out once per code.
  static const FontKey kSizes[] = {{0, 42}, {0, 21}, {0, 18}, {0, 14}};
  const float contentWidth = ImGui::GetContentRegionAvail().x;
  const ImVec2 start = ImGui::GetCursorPos();
  mDraw.PushFont(kSizes[0]);
  const float band = ImGui::GetTextLineHeight();
  mDraw.PopFont();
  for (const FontKey& key : kSizes) {
    mDraw.PushFont(key);
    const bool last = &key == &kSizes[std::size(kSizes) - 1];
    const ShownCodeLayout::Lines& lines = mCodeLayout.Get(code, contentWidth, key, last, mMeasure);
    const float lineHeight = ImGui::GetTextLineHeight();
    const std::size_t count = lines.texts.size();
    if (count != 0 && (count * lineHeight <= band || last)) {
      float y = start.y + std::max(0.0f, (band - count * lineHeight) / 2.0f);
      for (std::size_t i = 0; i < count; ++i) {
        ImGui::SetCursorPos(ImVec2(start.x + (contentWidth - lines.widths[i]) / 2.0f, y));
        ImGui::TextUnformatted(lines.texts[i].c_str());
        y += lineHeight;
      }
      mDraw.PopFont();
      break;
    }
    mDraw.PopFont();
  }
  ImGui::SetCursorPos(start);
  ImGui::Dummy(ImVec2(0.0f, band));
}

void ConnectionDialogView::Content() {
  const EventQueuer queuer(mContext.queue, mContext.events);
  ImGui::BeginChild("client_connection_dialog_child", ImVec2(0, 0), false,
                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 7));
  mDraw.PushFont(FontKey{0, 18});

  mSelfView.Draw();

  if (!mModel.mStartedWithConnection) {
    // The embedded font runs wider than the one the layout was made for: the
    // line takes the small body size when the usual one would be cut.
    const char* prompt = "Для доступа специалиста к компьютеру необходим код:";
    const bool small = ImGui::CalcTextSize(prompt).x > ImGui::GetContentRegionAvail().x;
    if (small) mDraw.PushFont(FontKey{0, 14});
    ImGui::TextUnformatted(prompt);
    if (small) mDraw.PopFont();
    ImGui::Spacing();
    DrawCode(FormatLocalId(mModel.mLocalId));
  } else if (!mModel.mIsConnected) {
    ImGui::TextUnformatted(mModel.mIsIncorrectGuid ? "Некорректный GUID." : "Ожидание подключения Оператора...");
    ImGui::Spacing();
  }

  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 17));
  ImGui::Spacing();
  const VuriButtons::ButtonSize size{kButtonWidth, true};
  const float contentWidth = ImGui::GetContentRegionAvail().x;
  if (mModel.mIsConnected && !mModel.mStartedWithConnection) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (contentWidth - kButtonWidth) / 2.0f);
    if (mDraw.DrawButton("Отключиться", false, VuriButtons::kNormal, size)) {
      queuer.Emit<CDV::DisconnectButtonClickedEvent>();
    }
  } else if (!mModel.mIsConnected && !mModel.mStartedWithConnection) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (contentWidth - (2 * kButtonWidth + kButtonGap)) / 2.0f);
    if (mDraw.DrawButton("Скопировать", false, VuriButtons::kNormal, size)) {
      queuer.Emit<CDV::CopyButtonClickedEvent>(mModel.mLocalId.value_or(std::string()));
    }
    ImGui::SameLine(0, kButtonGap);
    if (mDraw.DrawButton("Обновить", false, VuriButtons::kNormal, size)) {
      queuer.Emit<CDV::UpdateButtonClickedEvent>();
    }
  }
  ImGui::PopStyleVar();

  mRemoteView.Draw();

  const ImVec2 min = ImGui::GetWindowContentRegionMin();
  const ImVec2 max = ImGui::GetWindowContentRegionMax();
  mDraw.PushFont(FontKey{0, 14});
  const ImVec2 version = ImGui::CalcTextSize(mModel.mVersionText.c_str());
  mDraw.PopFont();
  // A status line that would run into the version takes the small size.
  const bool smallStatus = ImGui::CalcTextSize(mModel.mStatusText.c_str()).x + version.x + 8.0f > max.x - min.x;
  if (smallStatus) mDraw.PushFont(FontKey{0, 14});
  ImGui::SetCursorPos(ImVec2(min.x, max.y - ImGui::GetTextLineHeight()));
  ImGui::TextUnformatted(mModel.mStatusText.c_str());
  if (smallStatus) mDraw.PopFont();

  mDraw.PushFont(FontKey{0, 14});
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.5f, 0.5f, 0.5f, 1.0f));
  ImGui::SetCursorPos(ImVec2(max.x - version.x, max.y - version.y));
  ImGui::TextUnformatted(mModel.mVersionText.c_str());
  ImGui::PopStyleColor();
  mDraw.PopFont();

  mDisconnectBox.Draw();
  mCloseBox.Draw();
  mAuthBox.Draw();

  mDraw.PopFont();
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

}  // namespace farhand
}  // namespace vuri
