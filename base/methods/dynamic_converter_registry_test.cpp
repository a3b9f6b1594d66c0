#include "base/methods/dynamic_converter_registry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/log/fake_log_environment.h"
#include "base/methods/fake_param.h"
#include "base/methods/param.h"

namespace vuri {
namespace detail {
namespace {

// Target types of this test only, so that the library's own factories never
// meet these holders.
struct Target {
  int value = 0;
};
struct OtherTarget {};
struct Unregistered {};
struct Source {
  int value = 0;
};

// What the test's converters and factories did, in order.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class RecordingConverter final : public AbstractDynamicConverter {
 public:
  explicit RecordingConverter(std::string name, bool gives_value = true)
      : name_(std::move(name)), gives_value_(gives_value) {}
  ~RecordingConverter() override { Events().push_back(name_ + ":destroyed"); }
  void WriteBack(IParam& param) override {
    Events().push_back(name_ + ":write-back");
    if (auto* source = static_cast<Source*>(param.TryCastTo(TypeIndex::Of<Source>()))) source->value = storage_.value;
  }
  void* GetConverted(IParam& param, bool forResult) override {
    Events().push_back(name_ + (forResult ? ":result" : ":argument"));
    auto* source = static_cast<Source*>(param.TryCastTo(TypeIndex::Of<Source>()));
    if (!source || !gives_value_) return nullptr;
    storage_.value = source->value;
    return &storage_;
  }

 private:
  std::string name_;
  bool gives_value_;
  Target storage_;
};

// Accepts holders of Source when `accepts` says so; may throw instead.
class RecordingFactory final : public DynamicConverterFactory {
 public:
  RecordingFactory(std::string name, std::function<bool()> accepts, bool gives_value = true)
      : name_(std::move(name)), accepts_(std::move(accepts)), gives_value_(gives_value) {}
  std::unique_ptr<AbstractDynamicConverter> TryCreate(IParam& param) override {
    Events().push_back(name_ + ":asked");
    if (!accepts_() || !param.CanBeCastedTo(TypeIndex::Of<Source>())) return nullptr;
    return std::make_unique<RecordingConverter>(name_, gives_value_);
  }

 private:
  std::string name_;
  std::function<bool()> accepts_;
  bool gives_value_;
};

bool throw_in_factory = false;
bool first_accepts = true;

// The registry is process-wide: the test's factories are filed once.
void RegisterTestFactories() {
  static const bool registered = [] {
    auto& registry = DynamicConverterRegistry::Instance();
    registry.RegisterConverter(TypeIndex::Of<Target>(),
                               std::make_unique<RecordingFactory>("first", [] { return first_accepts; }));
    registry.RegisterConverter(TypeIndex::Of<Target>(), std::make_unique<RecordingFactory>("second", [] {
                                 if (throw_in_factory) throw Exception(-1, L"factory failed");
                                 return true;
                               }));
    registry.RegisterConverter(TypeIndex::Of<OtherTarget>(),
                               std::make_unique<RecordingFactory>("null-giving", [] { return true; }, false));
    return true;
  }();
  (void)registered;
}

class DynamicConverterRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestFactories();
    Events().clear();
    throw_in_factory = false;
    first_accepts = true;
  }
  std::string Joined() const {
    std::string out;
    for (const auto& e : Events()) out += (out.empty() ? "" : ",") + e;
    return out;
  }
};

TEST_F(DynamicConverterRegistryTest, HolderThatGivesTheTypeNeverReachesTheRegistry) {
  FakeParam<Target> param(Target{7});
  void* value = TryCastWithConverter(typeid(Target), param, false);
  EXPECT_EQ(value, &param.value);
  EXPECT_EQ(param.InstalledConverter(), nullptr);
  EXPECT_EQ(Joined(), "");
}

TEST_F(DynamicConverterRegistryTest, FirstRegisteredAcceptingFactoryWins) {
  FakeParam<Source> param(Source{5});
  auto* value = static_cast<Target*>(TryCastWithConverter(typeid(Target), param, false));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->value, 5);
  EXPECT_EQ(Joined(), "first:asked,first:argument") << "the second factory is never asked";

  Events().clear();
  first_accepts = false;
  FakeParam<Source> other(Source{6});
  ASSERT_NE(TryCastWithConverter(typeid(Target), other, true), nullptr);
  EXPECT_EQ(Joined(), "first:asked,second:asked,second:result");
}

TEST_F(DynamicConverterRegistryTest, SecondApplicationReplacesTheConverterWithoutWritingBack) {
  FakeParam<Source> param(Source{1});
  ASSERT_TRUE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), param));
  AbstractDynamicConverter* first = param.InstalledConverter();
  ASSERT_TRUE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), param));
  EXPECT_NE(param.InstalledConverter(), first);
  EXPECT_EQ(Joined(), "first:asked,first:asked,first:destroyed");
}

TEST_F(DynamicConverterRegistryTest, NoTakerLeavesTheInstalledConverterAlone) {
  FakeParam<Source> param(Source{1});
  ASSERT_TRUE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), param));
  AbstractDynamicConverter* installed = param.InstalledConverter();

  EXPECT_FALSE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Unregistered>(), param));
  EXPECT_EQ(param.InstalledConverter(), installed);

  FakeParam<int> wrong_source(3);  // every factory of Target declines
  EXPECT_FALSE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), wrong_source));
  EXPECT_EQ(wrong_source.InstalledConverter(), nullptr);
  EXPECT_EQ(TryCastWithConverter(typeid(Target), wrong_source, false), nullptr);
}

TEST_F(DynamicConverterRegistryTest, FactoryExceptionPassesAndTheRegistryStaysUsable) {
  FakeParam<Source> param(Source{1});
  ASSERT_TRUE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), param));
  AbstractDynamicConverter* installed = param.InstalledConverter();
  first_accepts = false;
  throw_in_factory = true;
  EXPECT_THROW(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), param), Exception);
  EXPECT_EQ(param.InstalledConverter(), installed);
  // The mutex was released: the next application goes through.
  throw_in_factory = false;
  EXPECT_TRUE(DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<Target>(), param));
}

TEST_F(DynamicConverterRegistryTest, ConverterGivingNullStaysInstalled) {
  FakeParam<Source> param(Source{1});
  EXPECT_EQ(TryCastWithConverter(typeid(OtherTarget), param, false), nullptr);
  EXPECT_NE(param.InstalledConverter(), nullptr);
}

TEST_F(DynamicConverterRegistryTest, RestoreWritesBackThenCallsTheHook) {
  FakeParam<Source> a(Source{1});
  FakeParam<Source> b(Source{2});
  FakeParam<Target> direct(Target{3});
  FakeParam<Source> result(Source{4});
  auto* ta = static_cast<Target*>(TryCastWithConverter(typeid(Target), a, false));
  auto* tr = static_cast<Target*>(TryCastWithConverter(typeid(Target), result, true));
  ASSERT_TRUE(ta && tr);
  ta->value = 10;
  tr->value = 40;
  Events().clear();

  IParam* params[] = {&a, &b, &direct};
  RestoreAll(ArrayView<IParam*>(params, 3), &result);
  EXPECT_EQ(a.value.value, 10);
  EXPECT_EQ(b.value.value, 2) << "no converter, nothing written";
  EXPECT_EQ(result.value.value, 40);
  EXPECT_EQ(Joined(), "first:write-back,first:write-back") << "arguments in order, then the result";
  for (auto* p : {&a, &b, &result}) EXPECT_EQ(p->restores, 1);
  EXPECT_EQ(direct.restores, 1);
}

TEST_F(DynamicConverterRegistryTest, TypeErrorsAreLoggedAndThrown) {
  log::testing::LogTestEnvironment env;
  FakeParam<int> param(1);
  const std::wstring type = [] {
    std::string n = typeid(Target).name();
    return std::wstring(n.begin(), n.end());
  }();
  const struct {
    const char* name;
    std::function<void*()> call;
    std::wstring message;
  } cases[] = {
      {"argument of a method", [&] { return CastWithConverterOrThrowError(typeid(Target), param, L"Сумма"); },
       L"Задан неверный тип одного из параметров при вызове метода \"Сумма\"! Требуемый тип \"" + type + L"\""},
      {"numbered argument", [&] { return ExtractParameterOrThrowParameterTypeError(param, 3, typeid(Target)); },
       L"Задан неверный тип параметра номер 3! Требуемый тип \"" + type + L"\""},
      {"result", [&] { return ExtractResultOrThrowResultTypeError(param, L"Сумма", typeid(Target)); },
       L"Задан неверный тип параметра возврата при вызове метода \"Сумма\"! Требуемый тип \"" + type + L"\""},
  };
  for (const auto& c : cases) {
    env.log->entries.clear();
    try {
      c.call();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorCode(), -1) << c.name;
      EXPECT_EQ(e.ErrorMessage(), c.message) << c.name;
      EXPECT_EQ(e.ErrorUserMessage(), INTERNAL_SERVER_ERROR_MSG) << c.name;
    }
    ASSERT_EQ(env.log->entries.size(), 1u) << c.name;
  }
  // A holder that gives the type passes through all three.
  FakeParam<Target> good;
  EXPECT_EQ(CastWithConverterOrThrowError(typeid(Target), good, L"m"), &good.value);
  EXPECT_EQ(ExtractParameterOrThrowParameterTypeError(good, 1, typeid(Target)), &good.value);
  EXPECT_EQ(ExtractResultOrThrowResultTypeError(good, L"m", typeid(Target)), &good.value);
}

}  // namespace
}  // namespace detail
}  // namespace vuri
