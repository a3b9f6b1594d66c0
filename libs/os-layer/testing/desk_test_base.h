// A fixture that gives each test a fresh desk, or skips the test when the
// desk cannot be set up here.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "libs/os-layer/testing/desk.h"

// The interface tests are built into two programs, one per desk
// (OS_LAYER_DESK is Memory or X11); the suite name carries the desk so that
// the cases of both programs have distinct names.
#define OS_LAYER_CONCAT_INNER(a, b) a##b
#define OS_LAYER_CONCAT(a, b) OS_LAYER_CONCAT_INNER(a, b)
#define DESK_SUITE(name) OS_LAYER_CONCAT(name, OS_LAYER_DESK)

namespace vuri::os::testing {

// Polls `condition` for up to three seconds: what one X client did reaches
// another one's view of the server a little later.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 600; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    desk_ = Desk::Make(why);
    if (!desk_) GTEST_SKIP() << "no desk: " << why;
  }

  std::unique_ptr<Desk> desk_;
};

}  // namespace vuri::os::testing
