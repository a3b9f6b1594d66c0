#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_view.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>

#include "app/far-hand-client/implementation/views/palette.h"

namespace vuri {
namespace farhand {
namespace files {

namespace {
constexpr float kWidth = 400.0f;
constexpr float kHeight = 500.0f;
constexpr float kListHeight = 300.0f;

// The part of a path after its last slash or backslash.
const char* LastElement(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path.c_str() : path.c_str() + cut + 1;
}

// The line of the current file, apart from the list's rows (their indexes).
constexpr std::size_t kCurrentLine = static_cast<std::size_t>(-1);
}  // namespace

FileCopyDialogView::FileCopyDialogView(AppContext& context, const FileCopyDialogModel& model,
                                       FittedNames::Measure measure)
    : mContext(&context),
      mModel(&model),
      mDraw(std::make_unique<ViewDrawContext>(context)),
      mNames(measure ? std::move(measure)
                     : [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }),
      mOverwriteBox(std::make_unique<
                    MessageBoxView<OverwriteFilesDecision<true>, OverwriteFilesDecision<false>, OverwriteFilesDecision<false>>>(
          context, model.mOverwriteQuestion, "Подтверждение##file_processor_overwrite")),
      mCloseBox(std::make_unique<MessageBoxView<CloseDecision<true>, CloseDecision<false>, CloseDecision<false>>>(
          context, model.mCloseQuestion, "Подтверждение##file_processor_close")),
      mCancelAllBox(
          std::make_unique<MessageBoxView<CancelAllDecision<true>, CancelAllDecision<false>, CancelAllDecision<false>>>(
              context, model.mCancelAllQuestion, "Подтверждение##file_processor_cancell_all")),
      mDiskFullBox(std::make_unique<MessageBoxView<DiskIsFullAccept, std::integral_constant<bool, false>, DiskIsFullAccept>>(
          context, model.mDiskFullQuestion, "Подтверждение##file_processor_disk_is_full")) {}

FileCopyDialogView::~FileCopyDialogView() {
  mDiskFullBox.reset();
  mCancelAllBox.reset();
  mCloseBox.reset();
  mOverwriteBox.reset();
  mDraw.reset();
}

void FileCopyDialogView::Draw() {
  if (mModel->mList.empty() && !mModel->mOverwriteQuestion.mShow && !mModel->mDiskFullQuestion.mShow) return;
  // The bottom right corner of the main monitor's work area.
  if (ImGui::GetMainViewport()) {
    const ImRect area = mDraw->MainWorkArea();
    ImGui::SetNextWindowPos(ImVec2(area.Max.x - kWidth, area.Max.y - kHeight), ImGuiCond_Appearing, ImVec2(0, 0));
  }
  const std::int32_t result =
      mDraw->BeginDialogWindow("Передача файлов##file_processsor_view", "Передача файлов", kWidth, kHeight, mWindow,
                               true, [this] { Content(); }, ImGuiCond_Appearing);
  if (result == kWindowClosed) mContext->events.Emit<CloseClickedEvent>();
}

void FileCopyDialogView::Content() {
  ImGui::BeginChild("file_processsor_view_child", ImVec2(0, 0), false,
                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 5));
  const auto& list = mModel->mList;
  if (!list.empty()) {
    const FileProgress& current = list[std::min<std::size_t>(mModel->mCurrent, list.size() - 1)];
    NameLine(kCurrentLine, std::string(), current.mPath, false);
    float fraction = 0.0f;
    if (current.mWritten) {
      fraction = current.mSize == 0 ? 1.0f
                                    : std::min(1.0f, static_cast<float>(*current.mWritten) /
                                                         static_cast<float>(current.mSize));
    }
    // The bar's track is tinted and outlined, so its length shows against
    // the window's white.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kPlainPressed.Vec());
    ImGui::PushStyleColor(ImGuiCol_Border, palette::kPlainOutline.Vec());
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 0));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    DrawList();
    ImGui::Spacing();
  }
  if (mDraw->DrawButton("Отменить все", false, VuriButtons::kNormal, VuriButtons::ButtonSize{})) {
    mContext->events.Emit<CancelAllClickedEvent>();
  }
  mOverwriteBox->Draw();
  mCloseBox->Draw();
  mCancelAllBox->Draw();
  mDiskFullBox->Draw();
  ImGui::PopStyleVar();
  ImGui::EndChild();
  mNames.Sweep();
}

void FileCopyDialogView::NameLine(std::size_t line, const std::string& prefix, const std::string& path,
                                  bool lastElement) {
  const float room = std::max(0.0f, ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(prefix.c_str()).x);
  const FittedNames::Fitted& fitted = mNames.Get(line, path, lastElement, room);
  ImGui::TextUnformatted((prefix + fitted.shown).c_str());
  if (fitted.cut && ImGui::IsItemHovered()) {
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kBlack.Vec());
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
    ImGui::TextUnformatted(lastElement ? LastElement(path) : path.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    ImGui::PopStyleColor();
  }
}

void FileCopyDialogView::DrawList() {
  static const float kRowHeight = ImGui::GetTextLineHeightWithSpacing();
  static const std::size_t kRows = static_cast<std::size_t>(kListHeight / kRowHeight);
  const auto& list = mModel->mList;
  ImGui::Text("Получаемые файлы:");
  ImGui::BeginChild("FileList", ImVec2(0, kListHeight), false, 0);
  std::size_t first = static_cast<std::size_t>(ImGui::GetScrollY() / kRowHeight);
  if (first >= list.size()) first = 0;
  const std::size_t rows = std::min(list.size() - first, kRows);
  ImGui::Dummy(ImVec2(0, kRowHeight * static_cast<float>(first)));
  for (std::size_t i = first; i < first + rows; ++i) {
    NameLine(i, std::string(list[i].Mark()) + " ", list[i].mPath, true);
  }
  ImGui::Dummy(ImVec2(0, kRowHeight * static_cast<float>(list.size() - first - rows)));
  ImGui::EndChild();
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
