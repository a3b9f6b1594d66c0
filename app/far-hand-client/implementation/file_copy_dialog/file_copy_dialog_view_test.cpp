// The transfer dialog's view in a headless interface context: how often it
// measures the names it cuts to the dialog's width.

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

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
