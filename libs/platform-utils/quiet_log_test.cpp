// Linked into every test program of this folder: lines that a case does not
// capture go to a capturing sink too, never to log files of the build folder.
#include <gtest/gtest.h>

#include <memory>

#include "base/log/fake_log_environment.h"

namespace {

class QuietLog : public ::testing::Environment {
 public:
  void SetUp() override { env_ = std::make_unique<vuri::log::testing::LogTestEnvironment>(); }
  void TearDown() override { env_.reset(); }

 private:
  std::unique_ptr<vuri::log::testing::LogTestEnvironment> env_;
};

::testing::Environment* const quiet_log = ::testing::AddGlobalTestEnvironment(new QuietLog);

}  // namespace
