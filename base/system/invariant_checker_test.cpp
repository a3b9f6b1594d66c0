#include "base/system/invariant_checker.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace {

class NamedChecker : public SyncInvariantChecker {
 public:
  explicit NamedChecker(std::string name) : name(std::move(name)) {}
  bool Check() override { return true; }
  std::string name;
};

class AlwaysAsync : public AsyncInvariantChecker {
 public:
  bool Check() override { return true; }
};

// Records the calls it receives.
class RecordingStorage : public InvariantCheckerStorage {
 public:
  void Register(InvariantChecker* c) override { log.push_back("register " + Name(c)); }
  void Unregister(InvariantChecker* c) override { log.push_back("unregister " + Name(c)); }
  size_t CheckerCount() const override { return log.size(); }
  static std::string Name(InvariantChecker* c) {
    auto* named = dynamic_cast<NamedChecker*>(c);
    return named ? named->name : "?";
  }
  std::vector<std::string> log;
};

TEST(InvariantCheckerTest, Policies) {
  EXPECT_EQ(0, NamedChecker("sync").Policy());
  EXPECT_EQ(1, AlwaysAsync().Policy());
}

TEST(InvariantCheckerTest, DefaultStorageIgnoresRegistrations) {
  InvariantCheckerStorage* storage =
      Factory::GetInstance<InvariantCheckerStorage>(InvariantCheckerStorageFactory());
  ASSERT_NE(nullptr, storage) << "the library installs a default storage";
  {
    detail::InvariantCheckerRegistrarBase a(std::make_unique<NamedChecker>("a"));
    detail::InvariantCheckerRegistrarBase b(std::make_unique<AlwaysAsync>());
    EXPECT_EQ(0u, storage->CheckerCount());
  }
  EXPECT_EQ(0u, storage->CheckerCount());
}

TEST(InvariantCheckerTest, RegistrarTalksToTheCurrentStorage) {
  Factory::TemplateItem<InvariantCheckerStorage, RecordingStorage, true> item(
      InvariantCheckerStorageFactory());
  std::vector<std::string>& log = item.Object().log;
  {
    detail::InvariantCheckerRegistrarBase registrar;
    registrar.Reset(nullptr);
    EXPECT_TRUE(log.empty()) << "Reset with null on an empty registrar does nothing";
    registrar.Reset(std::make_unique<NamedChecker>("first"));
    registrar.Reset(std::make_unique<NamedChecker>("second"));
    EXPECT_EQ("second", static_cast<NamedChecker*>(registrar.Get())->name);
  }
  EXPECT_EQ((std::vector<std::string>{"register first", "unregister first", "register second",
                                      "unregister second"}),
            log);
}

}  // namespace
}  // namespace vuri
