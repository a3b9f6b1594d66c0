// The client's window showing the file copy dialog in one state, for the
// screenshot and click tests: the real window, GUI context, logic thread,
// receiving controller and dialog, with the peer's side replaced by a fixed
// script. Every control code the receiving side sends is printed as
// "SENT <code>".
//
// Usage: file_dialog_states <progress|overwrite|close|cancelall|diskfull> <download folder> [with-dialog] [log]
// (the progress list alone, or with one of the four questions over it;
// "with-dialog": the client's connection dialog stands too, drawn before the
// transfer's as in the client, and takes the keyboard as it first shows;
// "log": the client's log is written where the client writes it, under $HOME)
//
// Lines on standard input go on from there, one step each: "finish" (the
// download finished: the list empties), "add" (the operator sends a new
// list) and "overwrite" (a received list needs permission to overwrite).

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/main_routine.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/connection_dialog/make_connection_dialog.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_controller.h"
#include "libs/fh-lib/implementation/files/file_receiver.h"
#include "libs/fh-lib/implementation/files/file_sender.h"
#include "tests/support/client_window_main.h"

namespace vuri {
namespace farhand {
namespace {

class FileDialogStateRoot final : public IController {
 public:
  FileDialogStateRoot(EventSystem& events, SafeQueue& queue, GUIContext& gui, informers::InfoDataStorage& info,
                      CoContext& co, const std::string& state, const std::string& folder, bool withDialog)
      : context_{events, queue, gui, info, options_, co},
        subs_(events),
        receiver_(events, queue, std::make_unique<ZlibCompression>(7, files::kBlockSize), folder,
                  files::ReceiverPlatform{}),
        dialog_(context_, receiver_),
        connection_(withDialog ? MakeConnectionDialogController(context_) : nullptr) {
    subs_.Connect<files::events::FileCopyMessage<files::Direction::SENDING>>([](const auto& e) {
      std::printf("SENT %d\n", static_cast<int>(e.mMessage));
      std::fflush(stdout);
    });
    const EventQueuer q(queue, events);
    q.Emit<files::events::NotifyAddDownloadFilesList>(std::vector<files::FileInfo>{
        {0, "Отчёт/январь.xlsx", 1000, 0644},
        {1, "Отчёт/февраль.xlsx", 2000, 0644},
        {2, "Отчёт/фото/склад.jpg", 4000, 0644},
        {3, "readme.txt", 10, 0644}});
    q.Emit<files::events::NotifyChunkWritten>(std::uint64_t{0}, std::uint64_t{1000});
    q.Emit<files::events::NotifyChunkWritten>(std::uint64_t{1}, std::uint64_t{1200});
    q.Emit<files::events::NotifyAddDownloadFilesList>(std::vector<files::FileInfo>{
        {4, "Отчёт/Сводная таблица остатков по всем складам и магазинам за прошлый год.xlsx", 500, 0644}});
    if (state == "overwrite") q.Emit<files::events::RequestOverwriteFiles>();
    if (state == "close") q.Emit<files::CloseClickedEvent>();
    if (state == "cancelall") q.Emit<files::CancelAllClickedEvent>();
    if (state == "diskfull") q.Emit<files::events::NotEnoughSpace>();
    // The steps that follow come from standard input; the reader is left to
    // end with the process.
    std::thread([q] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (line == "finish") {
          q.Emit<files::events::NotifyDownloadFinished>();
        } else if (line == "add") {
          q.Emit<files::events::NotifyAddDownloadFilesList>(std::vector<files::FileInfo>{
              {10, "Второй/март.xlsx", 3000, 0644}, {11, "Второй/апрель.xlsx", 3000, 0644}});
          q.Emit<files::events::NotifyChunkWritten>(std::uint64_t{10}, std::uint64_t{1500});
        } else if (line == "overwrite") {
          q.Emit<files::events::RequestOverwriteFiles>();
        } else {
          continue;
        }
        std::printf("STEP %s\n", line.c_str());
        std::fflush(stdout);
      }
    }).detach();
  }
  void Draw() override {
    if (connection_) connection_->Draw();
    dialog_.Draw();
  }

 private:
  ProgramOptionsData options_;
  AppContext context_;
  EventSubscriptionList subs_;
  files::FileReceiverController receiver_;
  files::FileCopyDialogController dialog_;
  std::unique_ptr<IController> connection_;
};

}  // namespace
}  // namespace farhand
}  // namespace vuri

int main(int argc, char** argv) {
  using namespace vuri::farhand;
  if (argc < 3) {
    std::fprintf(stderr, "usage: file_dialog_states <progress|overwrite|close|cancelall|diskfull> <download folder> "
                         "[with-dialog] [log]\n");
    return 2;
  }
  const std::string state = argv[1];
  const std::string folder = argv[2];
  const std::vector<std::string> words(argv + 3, argv + argc);
  const auto has = [&words](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
  const bool withDialog = has("with-dialog");
  if (has("log")) ReconfigureLogger();
  return vuri::farhand::testing::RunClientWindow([&](EventSystem& events, SafeQueue& queue, GUIContext& gui,
                                                    informers::InfoDataStorage& storage, CoContext& co) {
    return std::make_unique<FileDialogStateRoot>(events, queue, gui, storage, co, state, folder, withDialog);
  });
}
