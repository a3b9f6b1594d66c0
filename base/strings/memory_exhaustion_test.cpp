#include "base/strings/memory_exhaustion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log/fake_log_environment.h"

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

class Named : public AbstractMemoryExhaustionCallback {
 public:
  StringView GetName() const override { return L"cache \"one\""; }
  void Execute() override { ++runs; }
  int runs = 0;
};

// Each handler run is framed by two level-3 records; below level 3 nothing
// is written.
TEST(MemoryExhaustionTest, LogsEachRunAtExtendedLevel) {
  log::testing::LogTestEnvironment environment;
  auto owned = std::make_unique<Named>();
  Named* handler = owned.get();
  const int id = RegisterMemoryExhaustionCallback(std::move(owned));

  environment.settings->SetLevel(L"стандартный");
  log::NotifyLogSettingsChanged();
  OnMemoryExhausted();
  EXPECT_EQ(1, handler->runs);
  EXPECT_EQ(0u, environment.log->Size()) << "level 2 must not show the level-3 records";

  environment.settings->SetLevel(L"расширенный");
  log::NotifyLogSettingsChanged();
  OnMemoryExhausted();
  EXPECT_EQ(2, handler->runs);
  const std::vector<std::wstring> messages = environment.log->Messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(L"[mem] invoking memory exhaustion handler \"cache \"one\"\"", messages[0]);
  const std::wstring prefix = L"[mem] execution of memory exhaustion handler \"cache \"one\"\" is complete, memory difference ";
  const std::wstring suffix = L" bytes";
  ASSERT_EQ(0u, messages[1].find(prefix)) << std::string(messages[1].begin(), messages[1].end());
  ASSERT_GT(messages[1].size(), prefix.size() + suffix.size());
  EXPECT_EQ(suffix, messages[1].substr(messages[1].size() - suffix.size()));
  const std::wstring number = messages[1].substr(prefix.size(), messages[1].size() - prefix.size() - suffix.size());
  size_t used = 0;
  std::stoll(number, &used);
  EXPECT_EQ(number.size(), used) << "not a signed decimal number: " << std::string(number.begin(), number.end());
  UnRegisterMemoryExhaustionCallback(id);
}

}  // namespace
}  // namespace vuri
