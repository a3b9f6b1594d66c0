// The transport chain fed with what the operator and the local clipboard may
// send, as a script: each step is one byte choosing the call, then its
// arguments taken from the input. The transport must never deliver more
// than its caps allow, never deliver a piece it was not announced, and
// never keep an empty file-list entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_transport_files_extract.h"
#include "libs/quillet/quillet/co_context.h"
#include "tests/support/fuzz_driver.h"

namespace {

using namespace vuri::farhand;
using namespace vuri::farhand::clipboard;
using namespace vuri::farhand::clipboard::events;

constexpr std::uint64_t kMaxCollected = 64 << 10;
constexpr std::uint64_t kMaxOutput = 1 << 20;

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::vector<std::uint8_t> Bytes() {
    std::size_t n = Byte();
    n = n << 8 | Byte();
    n = std::min(n, size_ - pos_);
    std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }
  std::string Type() {
    static const char* kTypes[] = {"text/plain", "text/uri-list", "image/png", ""};
    return kTypes[Byte() % 4];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void AppendU16(std::string& s, std::size_t n) {
  s += static_cast<char>(n >> 8 & 0xff);
  s += static_cast<char>(n & 0xff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EventSystem events;
  SafeQueue queue;
  vuri::farhand::testing::FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  CoContext co;
  AppContext context{events, queue, gui, info, options, co};
  EventSubscriptionList recorder(events);
  std::uint64_t announced_pieces = 0;
  std::uint64_t delivered = 0;
  recorder.Connect<ChunksInfo<TRANSFER_SEND>>([](const ChunksInfo<TRANSFER_SEND>& e) {
    FUZZ_EXPECT(e.chunk_count >= 1);
  });
  recorder.Connect<ProvideData<WRITING>>([&](const ProvideData<WRITING>& e) {
    FUZZ_EXPECT(e.data.size() <= kMaxOutput);
    ++delivered;
  });
  recorder.Connect<FilesInClipboard>([](const FilesInClipboard& e) {
    for (const auto& entry : e.paths) FUZZ_EXPECT(!entry.empty());
  });

  ClipboardTransportFilesExtract transport(
      context, std::make_unique<ClipboardTransport>(context, std::make_unique<vuri::farhand::ZlibCompression>(1, kMaxOutput),
                                                    kMaxCollected));
  Script script(data, size);
  while (!script.Done()) {
    switch (script.Byte() % 8) {
      case 0: {
        const std::string type = script.Type();
        const std::uint64_t count = script.Byte() % 6;
        const bool last = script.Byte() & 1;
        transport.ReceiveChunkInfo(type, count, last);
        if (count > 0) ++announced_pieces;
        break;
      }
      case 1:
        transport.ReceiveChunk(script.Bytes());
        break;
      case 2:
        transport.SendClipboard({script.Type(), script.Type()});
        break;
      case 3:
        transport.RequestData(script.Type());
        break;
      case 4: {
        const std::string type = script.Type();
        auto bytes = script.Bytes();
        const bool last = script.Byte() & 1;
        transport.SendData(type, std::move(bytes), last);
        break;
      }
      case 5:
        transport.ReceiveClipboard({script.Type()});
        break;
      case 6:
        transport.ReceiveDataRequest(script.Type());
        break;
      default:
        for (auto& closure : queue.TakeAll()) closure();
        break;
    }
  }
  for (int round = 0; round < 10; ++round) {
    for (auto& closure : queue.TakeAll()) closure();
  }
  FUZZ_EXPECT(delivered <= announced_pieces);
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  vuri::farhand::ZlibCompression zlib(1);
  std::vector<std::string> seeds;
  // The operator sends "hello" in two chunks.
  auto hello = *zlib.Compress({'h', 'e', 'l', 'l', 'o'});
  std::string s;
  s += '\0', s += '\0', s += '\2', s += '\1';
  s += '\1', AppendU16(s, 6), s.append(hello.begin(), hello.begin() + 6);
  s += '\1', AppendU16(s, hello.size() - 6), s.append(hello.begin() + 6, hello.end());
  s += '\7';
  seeds.push_back(s);
  // A local file list, asked for by file transfer and read.
  std::string list = "file:///a%20b\r\n \nfile:///c";
  s.clear();
  s += '\2', s += '\1', s += '\0';
  s += '\3', s += '\1';
  s += '\4', s += '\1', AppendU16(s, list.size()), s += list, s += '\1';
  s += '\7';
  seeds.push_back(s);
  // Empty data sent and the eight-byte form received.
  s.clear();
  s += '\4', s += '\0', AppendU16(s, 0), s += '\1';
  s += '\0', s += '\0', s += '\1', s += '\1';
  s += '\1', AppendU16(s, 8), s.append(8, '\0');
  s += '\7';
  seeds.push_back(s);
  return seeds;
}

std::vector<std::string> Tokens() {
  return {std::string("\0\0\1\1", 4), std::string("\1\0\x08", 3), std::string("\xff\xff\xff\xff\0\0\0\0", 8), "%", "\r\n"};
}

}  // namespace fuzz
