#include "base/config/service_data_bus.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/log/fake_log_environment.h"

namespace vuri {
namespace {

using Bus = ServiceDataBus<BL, true>;

// Counts its live copies, so that a test sees when the bus destroys a value.
struct Counted {
  explicit Counted(std::shared_ptr<int> live) : live_(std::move(live)) { ++*live_; }
  Counted(const Counted& other) : live_(other.live_) { ++*live_; }
  ~Counted() { --*live_; }
  std::shared_ptr<int> live_;
};

class ServiceDataBusTest : public ::testing::Test {
 protected:
  void TearDown() override { Bus::Instance().Clear(); }
};

TEST_F(ServiceDataBusTest, StoresTypedValuesUnderKeys) {
  Bus& bus = Bus::Instance();
  bus.Put(L"права", std::wstring(L"чтение"));
  bus.Put(L"число", 42);
  ASSERT_NE(nullptr, bus.Find<std::wstring>(L"права"));
  EXPECT_EQ(L"чтение", *bus.Find<std::wstring>(L"права"));
  EXPECT_EQ(boost::optional<int>(42), bus.Get<int>(L"число"));
  EXPECT_EQ(nullptr, bus.Find<int>(L"нет"));
  EXPECT_EQ(boost::none, bus.Get<int>(L"нет"));
  // A later put replaces the entry, also with another type.
  bus.Put(L"число", std::wstring(L"сорок два"));
  const boost::optional<std::wstring> replaced = bus.Get<std::wstring>(L"число");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(L"сорок два", *replaced);
  // Keys are compared exactly.
  EXPECT_EQ(nullptr, bus.Find<std::wstring>(L"Права"));
}

TEST_F(ServiceDataBusTest, ReadOfAnotherTypeLogsAndThrows) {
  log::testing::LogTestEnvironment env;
  Bus& bus = Bus::Instance();
  bus.Put(L"число", 42);
  try {
    bus.Get<long>(L"число");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(-1, e.ErrorCode());
    EXPECT_EQ(L"Ошибка приведения типов!", e.ErrorMessage());
  }
  EXPECT_EQ(std::vector<std::wstring>{L"Ошибка приведения типов!"}, env.log->Messages());
  EXPECT_EQ(boost::optional<int>(42), bus.Get<int>(L"число"));
}

TEST_F(ServiceDataBusTest, EraseClearAndDestroyValues) {
  auto live = std::make_shared<int>(0);
  Bus& bus = Bus::Instance();
  for (const wchar_t* key : {L"user.id", L"user.name", L"session", L"xuser.id"}) {
    bus.Put(key, Counted(live));
  }
  EXPECT_EQ(4, *live);

  bus.Erase(std::wstring(L"absent"));
  EXPECT_EQ(4, *live);
  bus.Erase(std::wstring(L"session"));
  EXPECT_EQ(3, *live);
  EXPECT_EQ(nullptr, bus.Find<Counted>(L"session"));

  // Only whole keys match: "user" alone matches none of them.
  bus.Erase(RegExp(std::wstring(L"user"), 0));
  EXPECT_EQ(3, *live);
  bus.Erase(RegExp(std::wstring(L"user\\..*"), 0));
  EXPECT_EQ(1, *live);
  EXPECT_NE(nullptr, bus.Find<Counted>(L"xuser.id"));

  bus.Clear();
  EXPECT_EQ(0, *live);
  bus.Clear();
  bus.Put(L"again", 1);
  EXPECT_EQ(boost::optional<int>(1), bus.Get<int>(L"again"));
}

TEST_F(ServiceDataBusTest, EachContextHasItsOwnBus) {
  Bus* mine = &Bus::Instance();
  EXPECT_EQ(mine, &Bus::Instance());
  mine->Put(L"key", 1);

  auto live = std::make_shared<int>(0);
  Bus* other = nullptr;
  bool other_saw_key = true;
  std::thread thread([&] {
    other = &Bus::Instance();
    other_saw_key = other->Find<int>(L"key") != nullptr;
    other->Put(L"value", Counted(live));
    EXPECT_EQ(other, &Bus::Instance());
  });
  thread.join();
  EXPECT_NE(mine, other);
  EXPECT_FALSE(other_saw_key);
  // The thread's bus, and with it its values, went with the thread.
  EXPECT_EQ(0, *live);
  EXPECT_EQ(boost::optional<int>(1), Bus::Instance().Get<int>(L"key"));
}

}  // namespace
}  // namespace vuri
