// The transfer dialog's frame in a headless interface context: a list of 16
// received files whose names are 65,000 or 200,000 bytes long, beside the
// anchor, the same frame with short names. The names are cut to the
// dialog's width; a frame that shows the same names again costs about what
// the anchor's does.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_view.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/headless_imgui.h"

namespace {

using vuri::farhand::files::FileCopyDialogModel;
using vuri::farhand::files::FileCopyDialogView;
using vuri::farhand::files::FileProgress;
using vuri::farhand::testing::FakeAppContext;
using vuri::farhand::testing::HeadlessImGui;

constexpr std::uint64_t kFiles = 16;

// A name of about `bytes` bytes in Latin and Cyrillic letters.
std::string Name(std::size_t bytes, std::uint64_t n) {
  std::string name = "Отчёт_" + std::to_string(n) + "_";
  while (name.size() + 16 < bytes) name += "склад_warehouse_";
  return name + ".xlsx";
}

// state.range(0): the length of each name in bytes.
void BM_TransferDialogFrame(benchmark::State& state) {
  HeadlessImGui imgui;
  FakeAppContext app;
  app.gui.fonts = imgui.fonts;
  FileCopyDialogModel model;
  for (std::uint64_t n = 0; n < kFiles; ++n) {
    model.mList.push_back(FileProgress{n, "Входящие/" + Name(static_cast<std::size_t>(state.range(0)), n), 100, 50});
  }
  FileCopyDialogView view(app.context, model);
  const HeadlessImGui::DrawFn draw = [&view] { view.Draw(); };
  imgui.Frames(draw, 3);  // the window appears and settles
  for (auto _ : state) imgui.Frame(draw);
  state.SetLabel(std::to_string(kFiles) + " names of " + std::to_string(state.range(0)) + " bytes");
}
// The anchor (short names) first, then the long ones.
BENCHMARK(BM_TransferDialogFrame)->Arg(24)->Arg(65000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
