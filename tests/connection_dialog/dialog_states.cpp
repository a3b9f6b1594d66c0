// The client's window showing the connection dialog in one state, for the
// screenshot and click tests: the real window, GUI context, logic thread and
// dialog, with the network's events replaced by a fixed script.
//
// Usage: dialog_states <waiting|consent|consent_long|connected|disconnect> [picture URL]
//
// consent_long: an operator whose id is as long as the server's ids are.

#include <cstdio>
#include <memory>
#include <string>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_controller.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "tests/support/client_window_main.h"

namespace vuri {
namespace farhand {
namespace {

namespace Net = Events::Network;

const char* const kLongOperatorId = "3f2b8c1e-7d4a-4e9b-a6c2-5f1d8e0b9a47";

UserProfileData Profile(const char* name, const char* company, const char* details, const std::string& picture) {
  UserProfileData p;
  p.fullName = name;
  p.companyName = company;
  p.extra = details;
  if (!picture.empty()) p.photoLink = picture;
  return p;
}

class DialogStateRoot final : public IController {
 public:
  DialogStateRoot(EventSystem& events, SafeQueue& queue, GUIContext& gui, informers::InfoDataStorage& info,
                  CoContext& co, const std::string& state, const std::string& picture)
      : context_{events, queue, gui, info, options_, co}, dialog_(context_) {
    const EventQueuer q(queue, events);
    q.Emit<Net::LocalIdChange>(std::string("123456789"));
    if (state == "waiting") {
      q.Emit<Net::Status>(NetworkStatus{5});
      return;
    }
    q.Emit<Net::RemoteProfileDataReceived>(
        Profile("Анна Смирнова", "Служба поддержки", "Старший специалист", picture));
    if (state == "consent" || state == "consent_long") {
      q.Emit<Net::StartConnection>(std::string(state == "consent" ? "op-17" : kLongOperatorId));
      q.Emit<Net::RequireAuthentication>();
      q.Emit<Net::Status>(NetworkStatus{11});
      return;
    }
    q.Emit<Net::SelfProfileDataReceived>(Profile("Иван Петров", "КОВУ", "Бухгалтерия", std::string()));
    q.Emit<Net::Connected>();
    q.Emit<Net::Status>(NetworkStatus{15});
    if (state == "disconnect") q.Emit<Events::ConnectionDialogView::DisconnectButtonClickedEvent>();
  }

  void Draw() override { dialog_.Draw(); }

 private:
  ProgramOptionsData options_;
  AppContext context_;
  ConnectionDialogController dialog_;
};

}  // namespace
}  // namespace farhand
}  // namespace vuri

int main(int argc, char** argv) {
  using namespace vuri::farhand;
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_states <waiting|consent|consent_long|connected|disconnect> [picture URL]\n");
    return 2;
  }
  const std::string state = argv[1];
  const std::string picture = argc > 2 ? argv[2] : "";
  return vuri::farhand::testing::RunClientWindow([&](EventSystem& events, SafeQueue& queue, GUIContext& gui,
                                                    informers::InfoDataStorage& storage, CoContext& co) {
    return std::make_unique<DialogStateRoot>(events, queue, gui, storage, co, state, picture);
  });
}
