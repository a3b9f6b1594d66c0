#pragma once

// What a clipboard test stands on: the frame's objects over a fake GUI
// context, a capturing log, a pump that plays the logic thread, and
// recorders of the events that clipboard synchronisation raises.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace testing {

class ClipboardFixture : public ::testing::Test {
 protected:
  ClipboardFixture() : context{events, queue, gui, info, options, co} {}

  // Runs what was queued for the logic thread until nothing is left.
  void Pump() {
    for (int round = 0; round < 1000; ++round) {
      auto batch = queue.TakeAll();
      if (batch.empty()) return;
      for (auto& closure : batch) closure();
    }
    ADD_FAILURE() << "the logic thread's queue does not run dry";
  }

  // Keeps a copy of every E, and its short name in `trace`, in emission
  // order. Subscribe before the handlers that take payloads over.
  template <class E>
  std::shared_ptr<std::vector<E>> Capture(const std::string& name) {
    auto seen = std::make_shared<std::vector<E>>();
    recorder.Connect<E>([this, seen, name](const E& e) {
      seen->push_back(e);
      trace.push_back(name);
    });
    return seen;
  }

  LogCapture log;
  EventSystem events;
  SafeQueue queue;
  FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  CoContext co;
  AppContext context;
  EventSubscriptionList recorder{events};
  std::vector<std::string> trace;
};

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
