// Sends the bytes of a file through the clipboard transport and writes the
// chunk stream it raises, for the check against Python's zlib:
//   clipboard_chunks_probe <input> <output>
// Output: the announced chunk count (u64 LE), the last flag (one byte), then
// per chunk its size (u64 LE) and its bytes.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_factories.h"
#include "libs/quillet/quillet/co_context.h"

namespace {

void PutU64(std::ofstream& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vuri::farhand;
  using namespace vuri::farhand::clipboard::events;
  if (argc != 3) {
    std::fprintf(stderr, "usage: clipboard_chunks_probe <input> <output>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  EventSystem events;
  SafeQueue queue;
  testing::FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  CoContext co;
  AppContext context{events, queue, gui, info, options, co};
  EventSubscriptionList recorder(events);
  std::vector<ChunksInfo<TRANSFER_SEND>> infos;
  std::vector<std::vector<std::uint8_t>> chunks;
  recorder.Connect<ChunksInfo<TRANSFER_SEND>>([&](const ChunksInfo<TRANSFER_SEND>& e) { infos.push_back(e); });
  recorder.Connect<SendChunk<TRANSFER_SEND>>([&](const SendChunk<TRANSFER_SEND>& e) { chunks.push_back(e.chunk); });

  auto transport = clipboard::CreateClipboardTransport(context, std::make_unique<vuri::farhand::ZlibCompression>(7));
  transport->SendData("application/octet-stream", std::move(data), true);
  for (auto& closure : queue.TakeAll()) closure();
  if (infos.size() != 1) return 1;

  std::ofstream out(argv[2], std::ios::binary);
  PutU64(out, infos[0].chunk_count);
  out.put(infos[0].last_block ? 1 : 0);
  for (const auto& chunk : chunks) {
    PutU64(out, chunk.size());
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
  }
  return out ? 0 : 1;
}
