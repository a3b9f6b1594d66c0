// Clipboard synchronisation on a real X server (a private Xvfb), with xclip
// as the other program on the client's desktop and a fake operator on the
// peer's side: copies made with xclip reach the operator, the operator's
// clipboard is pasted with xclip.

#include <future>
#include <thread>

#include "libs/fh-lib/implementation/clipboard/clipboard_controller.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader_apple.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer_apple.h"
#include "libs/fh-lib/implementation/clipboard/testing/clipboard_fixture.h"
#include "libs/os-layer/testing/tool_runner.h"
#include "libs/os-layer/testing/xvfb_server.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

using namespace events;
using os::testing::RunTool;
using os::testing::ToolOptions;
using os::testing::ToolResult;
using testing::Bytes;
using Clock = std::chrono::steady_clock;

class X11ClipboardTest : public testing::ClipboardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.error();
    ClipboardParts parts;
    parts.reader = [this](AppContext& c) {
      return std::make_unique<ClipboardReaderApple>(c, os::CreatePasteboard(server.name()));
    };
    parts.writer = [this](AppContext& c) {
      return std::make_unique<ClipboardWriterApple>(c, os::CreatePasteboard(server.name()));
    };
    controller = std::make_unique<ClipboardController>(context, std::move(parts));
  }
  void TearDown() override {
    controller.reset();
    Pump();
  }

  template <class Pred>
  bool PumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(8)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  ToolResult Xclip(std::vector<std::string> args, const std::string& input = {}) {
    ToolOptions options;
    options.x_display = server.name();
    options.input = input;
    options.collect_output = input.empty();
    options.limit = std::chrono::seconds(8);
    args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
    return RunTool(args, options);
  }
  // xclip pasting on its own thread while this thread plays the logic thread.
  std::future<ToolResult> XclipPasteLater(const std::string& target) {
    return std::async(std::launch::async, [this, target] { return Xclip({"-t", target, "-o"}); });
  }

  os::testing::XvfbServer server;
  std::shared_ptr<std::vector<ProvideClipboard<TRANSFER_SEND>>> announced =
      Capture<ProvideClipboard<TRANSFER_SEND>>("announce");
  std::shared_ptr<std::vector<RequestData<TRANSFER_SEND>>> requested =
      Capture<RequestData<TRANSFER_SEND>>("request");
  std::shared_ptr<std::vector<SendChunk<TRANSFER_SEND>>> sent_chunks = Capture<SendChunk<TRANSFER_SEND>>("chunk");
  std::shared_ptr<std::vector<ClipboardProvidesFiles>> files_offered = Capture<ClipboardProvidesFiles>("files");
  std::shared_ptr<std::vector<FilesInClipboard>> files = Capture<FilesInClipboard>("file list");
  std::unique_ptr<ClipboardController> controller;
};

TEST_F(X11ClipboardTest, CopyWithXclipReachesTheOperator) {
  const std::string text = "Привет from xclip\n";
  ASSERT_EQ(Xclip({"-t", "text/plain", "-i"}, text).exit_code, 0);
  ASSERT_TRUE(PumpUntil([&] { return !announced->empty(); })) << log.Dump();
  EXPECT_EQ(announced->back().mime_types, std::vector<std::string>{"text/plain"});

  events.Emit<Messages::Clipboard::RequestData>(std::string("text/plain"));
  ASSERT_TRUE(PumpUntil([&] { return !sent_chunks->empty(); }));
  std::vector<std::uint8_t> joined;
  for (const auto& c : *sent_chunks) joined.insert(joined.end(), c.chunk.begin(), c.chunk.end());
  EXPECT_EQ(ZlibCompression(7).Decompress(joined), std::optional<std::vector<std::uint8_t>>(Bytes(text)));
}

TEST_F(X11ClipboardTest, FileListCopiedWithXclipGoesToFileTransfer) {
  ASSERT_EQ(Xclip({"-t", "text/uri-list", "-i"}, "file:///tmp/%D0%B0.txt\r\nfile:///tmp/b c\r\n").exit_code, 0);
  ASSERT_TRUE(PumpUntil([&] { return !files_offered->empty(); })) << log.Dump();
  events.Emit<RequestData<WRITING>>(std::string("text/uri-list"));
  ASSERT_TRUE(PumpUntil([&] { return !files->empty(); }));
  EXPECT_EQ(files->at(0).paths, (std::vector<std::string>{"file:///tmp/а.txt", "file:///tmp/b c"}));
  EXPECT_TRUE(announced->empty());
}

TEST_F(X11ClipboardTest, OperatorClipboardIsPastedWithXclip) {
  events.Emit<Messages::Clipboard::ProvideClipboard>(
      std::vector<std::string>{"text/plain;charset=utf-8", "text/html"});
  Pump();
  const ToolResult targets = Xclip({"-t", "TARGETS", "-o"});
  EXPECT_NE(targets.output.find("far-hand/data"), std::string::npos) << targets.output;
  EXPECT_NE(targets.output.find("text/html"), std::string::npos) << targets.output;

  const std::string html = "<p>Операторский буфер</p>";
  auto paste = XclipPasteLater("text/html");
  ASSERT_TRUE(PumpUntil([&] { return !requested->empty(); })) << log.Dump();
  EXPECT_EQ(requested->back().mime_type, "text/html");
  auto compressed = *ZlibCompression(7).Compress(Bytes(html));
  events.Emit<Messages::Clipboard::ChunksInfo>(std::string("text/html"), std::uint64_t{1}, true);
  events.Emit<Messages::Clipboard::SendChunk>(std::move(compressed));
  Pump();
  const ToolResult pasted = paste.get();
  EXPECT_EQ(pasted.exit_code, 0);
  EXPECT_EQ(pasted.output, html);

  // Our own clipboard is never announced back.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Pump();
  EXPECT_TRUE(announced->empty());

  // When the session ends the clipboard is emptied.
  controller.reset();
  Pump();
  EXPECT_NE(Xclip({"-t", "TARGETS", "-o"}).exit_code, 0);
}

}  // namespace
}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
