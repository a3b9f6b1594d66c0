// The transfer dialog: how often its view, in a headless interface context,
// measures the names it cuts to the dialog's width; what its controller does
// with answers to questions that no longer stand.

#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_controller.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/headless_imgui.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using ::vuri::farhand::testing::FakeAppContext;
using ::vuri::farhand::testing::HeadlessImGui;

FileProgress File(std::uint64_t num, const std::string& path, std::uint64_t size, std::uint64_t written) {
  return FileProgress{num, path, size, written};
}

// Each name is measured when it is first drawn and again only when it or the
// room it has changes: a frame that draws the same names in the same room
// measures none of them, however long they are.
TEST(FileCopyDialogViewTest, NamesAreCutOncePerNameAndRoom) {
  HeadlessImGui imgui;
  FakeAppContext app;
  app.gui.fonts = imgui.fonts;
  FileCopyDialogModel model;
  int measured = 0;
  FileCopyDialogView view(app.context, model, [&measured](const std::string& text) {
    ++measured;
    return ImGui::CalcTextSize(text.c_str()).x;
  });
  const HeadlessImGui::DrawFn draw = [&view] { view.Draw(); };
  const std::string tail(2000, 'x');

  struct Step {
    const char* name;
    std::function<void()> change;
    bool cuts;  // whether the frames after the change measure names
  } steps[] = {
      {"the first list", [&] {
         model.mList = {File(0, "Отчёт/" + tail + ".xlsx", 10, 5), File(1, "a/short.txt", 10, 5),
                        File(2, "b/" + tail + ".bin", 10, 0)};
       }, true},
      {"the same names", [] {}, false},
      {"bytes written, the marks unchanged", [&] { *model.mList[0].mWritten = 6; }, false},
      {"a file completes: its mark takes other room", [&] { *model.mList[2].mWritten = 10; }, true},
      {"another current file", [&] { model.mCurrent = 1; }, true},
      {"a new name of the same length", [&] { model.mList[0].mPath = "Отчёт/" + tail + ".xlsy"; }, true},
      {"more files than rows: the scroll bar narrows the rows", [&] {
         for (std::uint64_t n = 3; n < 40; ++n) model.mList.push_back(File(n, "c/" + tail + std::to_string(n), 10, 0));
       }, true},
      {"the longer list again", [] {}, false},
  };
  for (const Step& step : steps) {
    step.change();
    measured = 0;
    imgui.Frames(draw, 3);
    EXPECT_EQ(measured > 0, step.cuts) << step.name << ": " << measured << " texts measured";
    measured = 0;
    imgui.Frames(draw, 3);
    EXPECT_EQ(measured, 0) << step.name << ": the frames after it";
  }
}

// What the dialog asked of the receiving side.
struct CountingReceiver final : IReceivingControl {
  void AcceptOverwrite() override { ++accepted; }
  void ResetReceiving() override { ++resets; }
  int accepted = 0;
  int resets = 0;
};

// An answer reaches the controller after its question went: answered
// already (a box that a held-up client answered twice), or asked about a
// transfer that ended meanwhile. It touches neither the receiving side nor
// the list of the transfer that runs now.
TEST(FileCopyDialogControllerTest, AnswersToQuestionsNoLongerStandingChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(EventSystem&)> before;
    std::function<void(EventSystem&)> answer;
  } cases[] = {
      {"cancel all confirmed, none asked", [](EventSystem&) {},
       [](EventSystem& e) { e.Emit<CancelAllDecision<true>>(); }},
      {"cancel all confirmed after it was declined",
       [](EventSystem& e) {
         e.Emit<CancelAllClickedEvent>();
         e.Emit<CancelAllDecision<false>>();
       },
       [](EventSystem& e) { e.Emit<CancelAllDecision<true>>(); }},
      {"close confirmed after it was declined",
       [](EventSystem& e) {
         e.Emit<CloseClickedEvent>();
         e.Emit<CloseDecision<false>>();
       },
       [](EventSystem& e) { e.Emit<CloseDecision<true>>(); }},
      {"overwrite allowed, none asked", [](EventSystem&) {},
       [](EventSystem& e) { e.Emit<OverwriteFilesDecision<true>>(); }},
      {"overwrite refused after it was allowed",
       [](EventSystem& e) {
         e.Emit<events::RequestOverwriteFiles>();
         e.Emit<OverwriteFilesDecision<true>>();
       },
       [](EventSystem& e) { e.Emit<OverwriteFilesDecision<false>>(); }},
      {"full disk acknowledged, none told", [](EventSystem&) {}, [](EventSystem& e) { e.Emit<DiskIsFullAccept>(); }},
  };
  for (const Case& c : cases) {
    FakeAppContext app;
    CountingReceiver receiver;
    FileCopyDialogController dialog(app.context, receiver);
    c.before(app.events);
    app.events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{FileInfo{1, "отчёт.txt", 100, 0}});
    const int accepted = receiver.accepted;
    const int resets = receiver.resets;
    c.answer(app.events);
    EXPECT_EQ(receiver.accepted, accepted) << c.name;
    EXPECT_EQ(receiver.resets, resets) << c.name;
    EXPECT_EQ(dialog.Model().mList.size(), 1u) << c.name << ": the running transfer's list was emptied";
  }
}

// The cancel and close questions ask about the transfer: when it ends they
// close, and a "Да" that comes after abandons nothing.
TEST(FileCopyDialogControllerTest, TransferEndClosesItsQuestions) {
  struct Case {
    const char* name;
    std::function<void(EventSystem&)> ask;
    std::function<void(EventSystem&)> answer;
  } cases[] = {
      {"cancel all", [](EventSystem& e) { e.Emit<CancelAllClickedEvent>(); },
       [](EventSystem& e) { e.Emit<CancelAllDecision<true>>(); }},
      {"close", [](EventSystem& e) { e.Emit<CloseClickedEvent>(); },
       [](EventSystem& e) { e.Emit<CloseDecision<true>>(); }},
  };
  for (const Case& c : cases) {
    FakeAppContext app;
    CountingReceiver receiver;
    FileCopyDialogController dialog(app.context, receiver);
    app.events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{FileInfo{1, "отчёт.txt", 100, 0}});
    c.ask(app.events);
    ASSERT_TRUE(dialog.Model().mCancelAllQuestion.mShow || dialog.Model().mCloseQuestion.mShow) << c.name;
    app.events.Emit<events::NotifyDownloadFinished>();
    EXPECT_FALSE(dialog.Model().mCancelAllQuestion.mShow) << c.name;
    EXPECT_FALSE(dialog.Model().mCloseQuestion.mShow) << c.name;
    app.events.Emit<events::NotifyAddDownloadFilesList>(std::vector<FileInfo>{FileInfo{2, "смета.xlsx", 100, 0}});
    c.answer(app.events);
    EXPECT_EQ(receiver.resets, 0) << c.name;
    EXPECT_EQ(dialog.Model().mList.size(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
