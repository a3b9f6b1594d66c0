#pragma once

// The operator's side of clipboard synchronisation and file transfer, for
// tests and demos: offers clipboard data read from files and answers the
// client's requests for it, fetches the client's clipboard data into files,
// offers files and sends them when the client pastes, and asks for the
// client's files. Received files go to one folder. Logic thread only; made
// once the channels are open.
//
// Commands (one line each):
//   "clipboard TYPE FILE [TYPE FILE...]"  offer the files' bytes as formats
//   "paste TYPE FILE"                     fetch the client's TYPE into FILE
//   "offer-files PATH..."                 offer files; sent when the client pastes
//   "get-files"                           ask for the files on the client's clipboard
//   "raw-list PATH..."                    a session whose list names the paths as
//                                         given (one byte each) and their data:
//                                         what a hostile operator could send
// Output lines: "CLIPBOARD-OFFER <types...>", "CLIPBOARD-REQUEST <type>",
// "CLIPBOARD-DATA <type> <size>", "FILECOPY <message number>",
// "FILES-RECEIVED", "ERROR <text>".

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/files/file_processor_controller.h"
#include "libs/fh-lib/implementation/network/network_context.h"
#include "libs/fh-lib/implementation/network/processor/network_processor.h"

namespace vuri {
namespace farhand {

class OperatorTransfers {
 public:
  // `out` prints one line; received files go to `files_dir`. The network's
  // two channels must be open.
  OperatorTransfers(AppContext& context, NetworkContext& network, const std::string& files_dir,
                    std::function<void(const std::string&)> out);
  ~OperatorTransfers();

  // Runs a command of the list above; false when the verb is not one of them.
  bool Command(const std::string& verb, std::istringstream& in);

 private:
  void OnProvideClipboard(const Messages::Clipboard::ProvideClipboard& m);
  void OnRequestData(const Messages::Clipboard::RequestData& m);
  void OnChunksInfo(const Messages::Clipboard::ChunksInfo& m);
  void OnSendChunk(const Messages::Clipboard::SendChunk& m);

  AppContext& context_;
  NetworkContext& network_;
  std::function<void(const std::string&)> out_;
  EventSubscriptionList subscriptions_;
  NetworkProcessor forward_;
  FileProcessorController files_;
  // The offered formats' data, compressed.
  std::map<std::string, std::vector<std::uint8_t>> offered_;
  std::vector<std::string> offeredFiles_;
  // The paste under way: its type, its file, the chunks announced and got.
  std::string pasteType_;
  std::string pasteFile_;
  std::uint64_t pasteChunks_ = 0;
  std::uint64_t pasteGot_ = 0;
  std::vector<std::uint8_t> pasteData_;
};

}  // namespace farhand
}  // namespace vuri
