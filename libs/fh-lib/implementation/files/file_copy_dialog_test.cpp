// The transfer dialog over the real receiving controller in a headless
// interface context: progress marks, the overwrite question, and "Нет"
// resetting the receiving side, which tells the peer CANCEL_RECEIVING.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_controller.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/headless_imgui.h"
#include "libs/fh-lib/implementation/files/file_receiver.h"
#include "libs/fh-lib/implementation/files/file_sender.h"
#include "libs/fh-lib/implementation/files/testing/temp_folder.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using ::vuri::farhand::testing::HeadlessImGui;

class FileCopyDialogTest : public ::testing::Test {
 protected:
  FileCopyDialogTest() : context_{events, queue, gui, info, options, co} {
    gui.fonts = imgui.fonts;
    subs.Connect<events::FileCopyMessage<Direction::SENDING>>([this](const auto& e) { sent.push_back(e.mMessage); });
    receiver = std::make_unique<FileReceiverController>(events, queue, std::make_unique<ZlibCompression>(7, kBlockSize),
                                                        tmp / "down", ReceiverPlatform{});
    dialog = std::make_unique<FileCopyDialogController>(context_, *receiver);
  }
  ~FileCopyDialogTest() override {
    dialog.reset();
    receiver.reset();
    Pump();
  }
  void Pump() {
    for (int round = 0; round < 100; ++round) {
      auto batch = queue.TakeAll();
      if (batch.empty()) return;
      for (auto& closure : batch) closure();
    }
  }
  HeadlessImGui::DrawFn Drawer() {
    return [this] { dialog->Draw(); };
  }

  HeadlessImGui imgui;
  EventSystem events;
  SafeQueue queue;
  ::vuri::farhand::testing::FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  CoContext co;
  testing::TempFolder tmp;
  EventSubscriptionList subs{events};
  std::vector<Message> sent;
  std::unique_ptr<FileReceiverController> receiver;
  std::unique_ptr<FileCopyDialogController> dialog;

 private:
  AppContext context_;
};

TEST_F(FileCopyDialogTest, ProgressMarksFollowTheWrittenBytes) {
  imgui.Frames(Drawer(), 2);
  EXPECT_EQ(HeadlessImGui::FindWindow("file_processsor_view"), nullptr) << "nothing listed, no window";
  events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{
      {0, "dir/sub/a.txt", 10, 0644}, {1, "b\\c.txt", 0, 0644}, {2, "whole", 4, 0644}});
  imgui.Frames(Drawer(), 2);
  ASSERT_NE(HeadlessImGui::FindWindow("file_processsor_view"), nullptr);
  dialog->OnChunkWritten(0, 4);
  dialog->OnChunkWritten(1, 0);
  dialog->OnChunkWritten(2, 4);
  dialog->OnChunkWritten(9, 4);
  const auto& list = dialog->Model().mList;
  EXPECT_STREQ(list[0].Mark(), "-");
  EXPECT_STREQ(list[1].Mark(), "v");
  EXPECT_STREQ(list[2].Mark(), "v");
  EXPECT_EQ(dialog->Model().mCurrent, 2u);
  dialog->OnChunkWritten(0, 6);
  EXPECT_STREQ(list[0].Mark(), "v");
  EXPECT_EQ(dialog->Model().mCurrent, 0u);
  imgui.Frames(Drawer(), 2);
  events.Emit<events::NotifyDownloadFinished>();
  Pump();
  imgui.Frames(Drawer(), 2);
  EXPECT_TRUE(dialog->Model().mList.empty());
  EXPECT_EQ(HeadlessImGui::FindWindow("file_processsor_view"), nullptr);
}

TEST_F(FileCopyDialogTest, DecliningTheOverwriteSendsCancelReceiving) {
  events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{{0, "same.txt", 3, 0644}});
  events.Emit<events::RequestOverwriteFiles>();
  imgui.Frames(Drawer(), 3);
  Pump();
  const std::string box = "Подтверждение##file_processor_overwrite";
  ASSERT_NE(HeadlessImGui::FindWindow(box), nullptr);
  const ImVec2 no = imgui.Locate(Drawer(), box + "/message_box_content", "decline_button");
  ASSERT_GE(no.x, 0);
  imgui.Click(Drawer(), no);
  Pump();
  EXPECT_FALSE(dialog->Model().mOverwriteQuestion.mShow);
  EXPECT_TRUE(dialog->Model().mList.empty());
  EXPECT_EQ(sent, std::vector<Message>{Message::CANCEL_RECEIVING});
  imgui.Frames(Drawer(), 2);
  EXPECT_EQ(HeadlessImGui::FindWindow(box), nullptr);
}

TEST_F(FileCopyDialogTest, DiskFullNoticeHasOneButtonAndOnlyEmptiesTheList) {
  events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{{0, "big.bin", 3, 0644}});
  events.Emit<events::NotEnoughSpace>();
  imgui.Frames(Drawer(), 3);
  Pump();
  const std::string box = "Подтверждение##file_processor_disk_is_full";
  ASSERT_NE(HeadlessImGui::FindWindow(box), nullptr);
  EXPECT_LT(imgui.Locate(Drawer(), box + "/message_box_content", "decline_button").x, 0);
  const ImVec2 ok = imgui.Locate(Drawer(), box + "/message_box_content", "confirm_button");
  ASSERT_GE(ok.x, 0);
  imgui.Click(Drawer(), ok);
  Pump();
  EXPECT_FALSE(dialog->Model().mDiskFullQuestion.mShow);
  EXPECT_TRUE(dialog->Model().mList.empty());
}

// Whether the draw list of `window` draws the glyph `c` of any loaded font.
bool DrawsGlyph(const ImGuiWindow* window, ImWchar c) {
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
    if (!glyph) continue;
    for (const ImDrawVert& v : window->DrawList->VtxBuffer) {
      if (v.uv.x == glyph->U0 && v.uv.y == glyph->V0) return true;
    }
  }
  return false;
}

// Names wider than the dialog end in "…" inside it and show whole on hover;
// names that fit are drawn as they are, without a tooltip.
TEST_F(FileCopyDialogTest, LongNamesAreCutWithAMarkAndShownWholeOnHover) {
  const std::string longName = "Квартальный_отчёт_по_складу_" + std::string(120, 'x') + ".xlsx";
  struct Case {
    const char* name;
    std::string path;
    bool cut;
  } cases[] = {{"short", "dir/short.txt", false}, {"long", "dir/" + longName, true}};
  for (const Case& c : cases) {
    events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{{0, c.path, 10, 0644}});
    dialog->OnChunkWritten(0, 5);
    imgui.Frames(Drawer(), 3);
    const ImGuiWindow* list = HeadlessImGui::FindWindow("/FileList");
    const ImGuiWindow* body = HeadlessImGui::FindWindow("/file_processsor_view_child");
    ASSERT_NE(list, nullptr) << c.name;
    ASSERT_NE(body, nullptr) << c.name;
    EXPECT_EQ(DrawsGlyph(list, 0x2026), c.cut) << c.name << ": the list's row";
    EXPECT_EQ(DrawsGlyph(body, 0x2026), c.cut) << c.name << ": the current file's line";

    // The pointer over the row: the whole name as a tooltip when it was cut.
    const ImVec2 row(list->Pos.x + 40, list->Pos.y + ImGui::GetTextLineHeightWithSpacing() / 2);
    imgui.Frame(Drawer(), row);
    imgui.Frame(Drawer(), row);
    EXPECT_EQ(HeadlessImGui::FindWindow("##Tooltip") != nullptr, c.cut) << c.name;
    imgui.Frames(Drawer(), 2);

    events.Emit<events::NotifyDownloadFinished>();
    Pump();
    imgui.Frames(Drawer(), 2);
  }
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
