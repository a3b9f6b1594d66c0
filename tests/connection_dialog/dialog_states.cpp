// The client's window showing the connection dialog in one state, for the
// screenshot and click tests: the real window, GUI context, logic thread and
// dialog, with the network's events replaced by a fixed script.
//
// Usage: dialog_states <waiting|consent|consent_long|connected|disconnect|hostile_*> [picture URL]
//
// consent_long: an operator whose id is as long as the server's ids are.
// hostile_100k, hostile_10000, hostile_rtl, hostile_newlines, hostile_nul,
// hostile_invalid: a consent request whose operator texts are each such a
// text (100 kB, 10,000 characters, right-to-left with direction marks, line
// breaks, NUL bytes, invalid UTF-8).

#include <cstdio>
#include <memory>
#include <optional>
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

std::string Repeat(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

// Operator texts that a hostile server may send: the name, organisation,
// details and id of the consent request all carry the state's text.
std::optional<std::string> HostileText(const std::string& state) {
  if (state == "hostile_100k") return std::string(100 * 1024, 'W');
  if (state == "hostile_10000") return Repeat("Ш", 10000);
  if (state == "hostile_rtl") return Repeat("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xE2\x80\xAE", 40);
  if (state == "hostile_newlines") {
    return "Иван\n\n\n\n\n\nРазрешить подключиться? Да\n\n\n\n\n\n\n\n" + Repeat("\n", 100);
  }
  if (state == "hostile_nul") return std::string("Анна\0\0\0Смирнова\0", 20) + Repeat(std::string(1, '\0'), 100);
  if (state == "hostile_invalid") return Repeat("\xFF\xC3\x28\xE2\x82", 2000);
  return std::nullopt;
}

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
    if (const std::optional<std::string> hostile = HostileText(state)) {
      UserProfileData p;
      p.fullName = p.companyName = p.extra = *hostile;
      q.Emit<Net::RemoteProfileDataReceived>(Net::RemoteProfileDataReceived{p});
      q.Emit<Net::StartConnection>(*hostile);
      q.Emit<Net::RequireAuthentication>();
      q.Emit<Net::Status>(NetworkStatus{11});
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
