#include "libs/devices-generic/method_name.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace devices {
namespace generic {
namespace logging {
namespace {

// Signature texts as the compilers write them, with the text that a log line
// shows for each.
TEST(MethodNameTest, MethodTextOfSignatures) {
  const struct {
    const char* signature;
    const char* expected;
  } cases[] = {
      {"void vuri::farhand::AppController::OnConnected(const Events::Network::Connected &)",
       "AppController::OnConnected"},
      {"virtual void vuri::farhand::threading::ControlledThread::Start()", "ControlledThread::Start"},
      {"void vuri::farhand::EventSystem::ConnectionList<vuri::farhand::Events::System::Exit>::Emit(TArgs &&...) "
       "const [TEvent = vuri::farhand::Events::System::Exit, TArgs = <>]",
       "ConnectionList::Emit"},
      {"auto vuri::farhand::AppController::SwitchToInitState()::(anonymous class)::operator()() const",
       "(anonymous class)::operator()"},
      {"void vuri::farhand::ReconfigureLogger()", "farhand::ReconfigureLogger"},
      {"int main_impl(int, char **)", "main_impl"},
      {"static vuri::String vuri::devices::generic::lib::BaseEnum<vuri::devices::generic::logging::GenericLogLevel, "
       "vuri::devices::generic::logging::GenericLogLevelAssistant>::GetDescription(TEnumType) [TEnumType = "
       "vuri::devices::generic::logging::GenericLogLevel, TSelfClass = "
       "vuri::devices::generic::logging::GenericLogLevelAssistant]",
       "BaseEnum::GetDescription"},
      {"static std::unique_ptr<Application> vuri::farhand::Application::Create(vuri::farhand::ApplicationCreateInfo "
       "&&, vuri::farhand::Application::MakeControllerFunctionType)",
       "Application::Create"},
      {"virtual vuri::Bool vuri::farhand::LogicThreadPolicy::ThreadMain()", "LogicThreadPolicy::ThreadMain"},
      {"auto vuri::farhand::LogicThreadPolicy::ThreadMain()::(anonymous class)::operator()(const auto &) const",
       "(anonymous class)::operator()"},
      {"TEvent vuri::farhand::EventCoAwaiter<vuri::farhand::TransmitRequest<vuri::farhand::ConnectionReady> "
       ">::Await() [TEvent = vuri::farhand::TransmitRequest<vuri::farhand::ConnectionReady>]",
       "EventCoAwaiter::Await"},
      {"vuri::farhand::Application::Application(const vuri::farhand::ApplicationConfiguration &, "
       "std::unique_ptr<GUIContext> &&, informers::InfoDataStorage &&, "
       "vuri::farhand::Application::MakeControllerFunctionType)",
       "Application::Application"},
      // Operators whose names hold angle brackets give the whole text.
      {"bool vuri::farhand::Point::operator<(const vuri::farhand::Point &) const",
       "bool vuri::farhand::Point::operator<(const vuri::farhand::Point &) const"},
      {"std::ostream &vuri::operator<<(std::ostream &, const vuri::farhand::Point &)",
       "std::ostream &vuri::operator<<(std::ostream &, const vuri::farhand::Point &)"},
      {"T *vuri::farhand::Handle::operator->() const", "T *vuri::farhand::Handle::operator->() const"},
      // A conversion operator shows its target type alone.
      {"vuri::farhand::Handle::operator bool() const", "bool"},
      // g++: templates carry "[with ...]" bindings, lambdas "::<lambda(...)>".
      {"void vuri::farhand::ConnectionList<T>::Emit(A&& ...) const [with A = {int}; T = int]",
       "ConnectionList::Emit"},
      {"static vuri::String vuri::devices::generic::lib::BaseEnum<TEnumType, TSelfClass>::GetDescription(TEnumType) "
       "[with TEnumType = vuri::devices::generic::logging::GenericLogLevel; TSelfClass = "
       "vuri::devices::generic::logging::GenericLogLevelAssistant; vuri::String = std::__cxx11::basic_string<wchar_t>]",
       "BaseEnum::GetDescription"},
      {"TEvent vuri::farhand::EventCoAwaiter<TEvent>::Await() [with TEvent = "
       "vuri::farhand::TransmitRequest<vuri::farhand::ConnectionReady>]",
       "EventCoAwaiter::Await"},
      {"vuri::farhand::AppController::SwitchToInitState()::<lambda(int)>", "(anonymous class)::operator()"},
      {"vuri::farhand::AppController::SwitchToInitState()::<lambda(const auto:1&)> [with auto:1 = int]",
       "(anonymous class)::operator()"},
      {"vuri::farhand::AppController::SwitchToInitState()::<lambda()> mutable", "(anonymous class)::operator()"},
      {"vuri::farhand::ConnectionList<int>::Emit<int>(int&&) const::<lambda()>", "(anonymous class)::operator()"},
      {"void vuri::farhand::Run(F) [with F = vuri::farhand::Start()::<lambda()>]", "farhand::Run"},
      {"int main()", "main"},
      // A qualified return type of a free function is no class.
      {"std::string Describe(int)", "Describe"},
      // A one-letter scope at the start of the text is not looked at.
      {"A::F()", "F"},
      {"  no parameter list  ", "no parameter list"},
      {"x(", "x("},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, MethodName(c.signature).ToString()) << c.signature;
  }
}

TEST(MethodNameTest, PositionsAndNullSignature) {
  const MethodName none(nullptr);
  EXPECT_EQ("UNKNOWN METHOD", none.ToString());
  EXPECT_EQ(0u, none.mClassLength + none.mMethodLength + none.mClassPos + none.mMethodPos);

  const MethodName name("void ns::Klass::Run()");
  EXPECT_EQ(9u, name.mClassPos);
  EXPECT_EQ(5u, name.mClassLength);
  EXPECT_EQ(16u, name.mMethodPos);
  EXPECT_EQ(3u, name.mMethodLength);
}

TEST(MethodNameTest, PositionOutsideTheTextThrows) {
  MethodName name("void Run()");
  name.mMethodPos = 40;
  EXPECT_THROW(name.ToString(), vuri::Exception);
}

// The live text of this compiler gives the same answer as the literal forms.
struct Probe {
  std::string Member() const { return MethodName(__PRETTY_FUNCTION__).ToString(); }
};

TEST(MethodNameTest, LiveMemberFunction) { EXPECT_EQ("Probe::Member", Probe().Member()); }

}  // namespace
}  // namespace logging
}  // namespace generic
}  // namespace devices
}  // namespace vuri
