#include "base/strings/memory_exhaustion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vuri {
namespace {

std::vector<std::string>* g_log;

class Recorder : public AbstractMemoryExhaustionCallback {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  ~Recorder() override { g_log->push_back("~" + name_); }
  StringView GetName() const override { return L"recorder"; }
  void Execute() override { g_log->push_back(name_); }

 private:
  std::string name_;
};

// The registry is process-wide: this one test walks it in order.
TEST(MemoryExhaustionTest, RegistryKeepsIdentifiersAndOrder) {
  std::vector<std::string> log;
  g_log = &log;
  const int a = RegisterMemoryExhaustionCallback(std::make_unique<Recorder>("a"));
  const int b = RegisterMemoryExhaustionCallback(std::make_unique<Recorder>("b"));
  EXPECT_EQ(b, a + 1);
  UnRegisterMemoryExhaustionCallback(a);
  EXPECT_EQ(log, std::vector<std::string>{"~a"});
  const int c = RegisterMemoryExhaustionCallback(std::make_unique<Recorder>("c"));
  EXPECT_EQ(c, b + 1);
  UnRegisterMemoryExhaustionCallback(-1);
  UnRegisterMemoryExhaustionCallback(c + 100);
  UnRegisterMemoryExhaustionCallback(a);  // already empty
  log.clear();
  OnMemoryExhausted();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
  UnRegisterMemoryExhaustionCallback(b);
  UnRegisterMemoryExhaustionCallback(c);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "~b", "~c"}));
}

}  // namespace
}  // namespace vuri
