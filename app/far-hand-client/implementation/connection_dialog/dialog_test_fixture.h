#pragma once

// What a connection dialog test stands on: a headless interface context,
// the frame's objects over a fake GUI context, and a recorder of the events
// that the dialog raises or queues.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_controller.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/headless_imgui.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace testing {

class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture() : context_{events, queue, gui, info, options, co} { gui.fonts = imgui.fonts; }
  ~DialogFixture() override {
    dialog.reset();
    Pump();
  }

  // Records every emission of E under `name`.
  template <class E>
  void Record(const std::string& name) {
    recorder.Connect<E>([this, name](const E&) { seen.push_back(name); });
  }

  void MakeDialog(AvatarLimits limits = AvatarLimits()) {
    dialog = std::make_unique<ConnectionDialogController>(context_, limits);
    Pump();
  }

  // Runs what was queued for the logic thread, until nothing is left.
  void Pump() {
    for (int round = 0; round < 100; ++round) {
      auto batch = queue.TakeAll();
      if (batch.empty()) return;
      for (auto& closure : batch) closure();
    }
  }

  const ConnectionDialogModel& Model() const { return dialog->Model(); }
  HeadlessImGui::DrawFn Drawer() {
    return [this] { dialog->Draw(); };
  }
  std::size_t Count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& s : seen) n += s == name ? 1 : 0;
    return n;
  }

  HeadlessImGui imgui;
  EventSystem events;
  SafeQueue queue;
  FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  CoContext co;
  EventSubscriptionList recorder{events};
  std::vector<std::string> seen;
  std::unique_ptr<ConnectionDialogController> dialog;

 private:
  AppContext context_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
