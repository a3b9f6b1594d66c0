// The synchronisation sequences through the controller, its event processor
// and the real transport chain, with fakes for the local reader and writer
// and for the operator (who sees only the TRANSFER_SEND events and answers
// with peer messages).

#include <zlib.h>

#include <algorithm>
#include <thread>

#include "libs/fh-lib/implementation/clipboard/clipboard_controller.h"
#include "libs/fh-lib/implementation/clipboard/fake_clipboard_reader.h"
#include "libs/fh-lib/implementation/clipboard/fake_clipboard_writer.h"
#include "libs/fh-lib/implementation/clipboard/testing/clipboard_fixture.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

using namespace events;
using testing::Bytes;

class ControllerTest : public testing::ClipboardFixture {
 protected:
  ControllerTest() {
    ClipboardParts parts;
    parts.reader = [this](AppContext& c) {
      auto r = std::make_unique<FakeClipboardReader>(c);
      reader = r.get();
      return r;
    };
    parts.writer = [this](AppContext& c) {
      auto w = std::make_unique<FakeClipboardWriter>(c);
      writer = w.get();
      return w;
    };
    // One poll at the start, then none within a test.
    parts.poll_interval = std::chrono::hours(1);
    controller = std::make_unique<ClipboardController>(context, std::move(parts));
  }
  ~ControllerTest() override {
    controller.reset();
    Pump();
  }

  // The operator answers a request: the data compressed and cut as its side
  // does, delivered as the peer messages that "main" decodes.
  void OperatorSendsData(const std::string& type, const std::vector<std::uint8_t>& data, bool last) {
    auto compressed = *ZlibCompression(7).Compress(data);
    auto chunks = MakeChunkList(compressed);
    events.Emit<Messages::Clipboard::ChunksInfo>(type, static_cast<std::uint64_t>(chunks.size()), last);
    for (auto& chunk : chunks) events.Emit<Messages::Clipboard::SendChunk>(std::move(chunk));
  }
  // What the operator received as data for its last request.
  std::vector<std::uint8_t> OperatorReceivedData() {
    std::vector<std::uint8_t> joined;
    for (const auto& c : *sent_chunks) joined.insert(joined.end(), c.chunk.begin(), c.chunk.end());
    auto plain = ZlibCompression(7).Decompress(joined);
    EXPECT_TRUE(plain.has_value());
    return plain.value_or(std::vector<std::uint8_t>{});
  }

  std::shared_ptr<std::vector<ProvideClipboard<TRANSFER_SEND>>> announced =
      Capture<ProvideClipboard<TRANSFER_SEND>>("announce");
  std::shared_ptr<std::vector<RequestData<TRANSFER_SEND>>> requested =
      Capture<RequestData<TRANSFER_SEND>>("request");
  std::shared_ptr<std::vector<ChunksInfo<TRANSFER_SEND>>> sent_infos = Capture<ChunksInfo<TRANSFER_SEND>>("info");
  std::shared_ptr<std::vector<SendChunk<TRANSFER_SEND>>> sent_chunks = Capture<SendChunk<TRANSFER_SEND>>("chunk");
  std::shared_ptr<std::vector<ClipboardProvidesFiles>> files_offered = Capture<ClipboardProvidesFiles>("files");
  std::shared_ptr<std::vector<ClipboardProvidesOtherData>> other = Capture<ClipboardProvidesOtherData>("other");
  std::shared_ptr<std::vector<FilesInClipboard>> files = Capture<FilesInClipboard>("file list");
  FakeClipboardReader* reader = nullptr;
  FakeClipboardWriter* writer = nullptr;
  std::unique_ptr<ClipboardController> controller;
};

// Sequences A and B: a local copy is announced, the operator pastes it.
TEST_F(ControllerTest, LocalClipboardGoesToTheOperator) {
  // The poller's thread queues its first poll as soon as it starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reader->updates == 0 && std::chrono::steady_clock::now() < deadline) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(reader->updates, 1);

  reader->Copy({{"text/plain", Bytes("hello")}, {"text/html", Bytes("<b>hello</b>")}},
               {"text/plain", "text/html"});
  reader->Update();
  reader->Update();  // no change since: nothing more
  Pump();
  ASSERT_EQ(announced->size(), 1u);
  EXPECT_EQ(announced->at(0).mime_types, (std::vector<std::string>{"text/plain", "text/html"}));

  // The same types copied again are announced again.
  reader->Copy({{"text/plain", Bytes("again")}});
  reader->Update();
  Pump();
  EXPECT_EQ(announced->size(), 2u);

  // A clipboard the client wrote itself is never announced.
  reader->Copy({{"text/plain", Bytes("x")}, {"far-hand/data", {}}});
  reader->Update();
  Pump();
  EXPECT_EQ(announced->size(), 2u);

  events.Emit<Messages::Clipboard::RequestData>(std::string("text/plain"));
  Pump();
  ASSERT_EQ(sent_infos->size(), 1u);
  EXPECT_EQ(sent_infos->at(0).mime_type, "text/plain");
  EXPECT_TRUE(sent_infos->at(0).last_block);
  EXPECT_EQ(sent_infos->at(0).chunk_count, sent_chunks->size());
  EXPECT_EQ(OperatorReceivedData(), Bytes("x"));

  // A type the clipboard does not have gets no answer at all.
  trace.clear();
  events.Emit<Messages::Clipboard::RequestData>(std::string("image/png"));
  Pump();
  EXPECT_TRUE(trace.empty());
}

// Sequences C and D: the operator's clipboard is offered locally and a
// local paste fetches the data.
TEST_F(ControllerTest, OperatorClipboardIsPromisedAndFetchedOnPaste) {
  events.Emit<Messages::Clipboard::ProvideClipboard>(std::vector<std::string>{"text/plain", "image/png"});
  Pump();
  ASSERT_EQ(writer->offers.size(), 1u);
  EXPECT_EQ(writer->offers[0], (std::vector<std::string>{"text/plain", "image/png"}));
  EXPECT_TRUE(announced->empty());

  writer->Paste("image/png");
  Pump();
  ASSERT_EQ(requested->size(), 1u);
  EXPECT_EQ(requested->at(0).mime_type, "image/png");

  std::vector<std::uint8_t> picture(700000);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  OperatorSendsData("image/png", picture, true);
  Pump();
  ASSERT_EQ(writer->pieces.size(), 1u);
  EXPECT_EQ(writer->pieces[0].type, "image/png");
  EXPECT_TRUE(writer->pieces[0].last);
  EXPECT_TRUE(writer->pieces[0].data == picture);

  // Empty data arrive as an empty piece.
  OperatorSendsData("text/plain", {}, true);
  Pump();
  ASSERT_EQ(writer->pieces.size(), 2u);
  EXPECT_TRUE(writer->pieces[1].data.empty());
}

// Sequence E: a file list stays local and becomes the files event.
TEST_F(ControllerTest, FileListGoesToFileTransfer) {
  reader->Copy({{"text/uri-list", Bytes("file:///tmp/a%20b\nfile:///tmp/c\n")}, {"text/plain", Bytes("a b")}});
  reader->Update();
  Pump();
  EXPECT_TRUE(announced->empty());
  ASSERT_EQ(files_offered->size(), 1u);

  // File transfer asks directly, on the logic thread.
  events.Emit<RequestData<WRITING>>(std::string("text/uri-list"));
  Pump();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ(files->at(0).paths, (std::vector<std::string>{"file:///tmp/a b", "file:///tmp/c"}));
  EXPECT_TRUE(requested->empty());
  EXPECT_TRUE(sent_infos->empty());

  // The operator's clipboard replaces the file list.
  events.Emit<Messages::Clipboard::ProvideClipboard>(std::vector<std::string>{"text/plain"});
  Pump();
  EXPECT_EQ(other->size(), 1u);
}

// The compressed form of `size` bytes, made without holding them: zeros
// with a varying byte every KiB, so that the stream is long enough to stand
// for `size` bytes.
std::vector<std::uint8_t> CompressedSparseBytes(std::uint64_t size) {
  std::vector<std::uint8_t> out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(size >> (8 * i));
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  std::vector<std::uint8_t> piece(1 << 20), buffer(1 << 16);
  std::uint32_t state = 1;
  for (std::uint64_t left = size; left > 0 || z.avail_in > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    for (std::size_t i = 0; i < n; i += 1024) piece[i] = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    left -= n;
    z.next_in = piece.data();
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int code;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      code = deflate(&z, flush);
      out.insert(out.end(), buffer.data(), z.next_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && code != Z_STREAM_END));
  }
  deflateEnd(&z);
  return out;
}

// The operator's data may not declare more than the clipboard's configured
// maximum: refused before anything is inflated, nothing reaches the local
// clipboard, and the next paste still works.
TEST_F(ControllerTest, OperatorDataBeyondTheConfiguredMaximumIsRefused) {
  events.Emit<Messages::Clipboard::ProvideClipboard>(std::vector<std::string>{"application/x-big", "text/plain"});
  Pump();
  writer->Paste("application/x-big");
  Pump();
  const auto compressed = CompressedSparseBytes(ZlibCompression::kDefaultMaxOutputSize + 1);
  ASSERT_LT(compressed.size(), ClipboardTransport::kDefaultMaxCollectedSize);
  ASSERT_GT((compressed.size() - 8) * ZlibCompression::kMaxExpansionRatio, ZlibCompression::kDefaultMaxOutputSize)
      << "the stream must be long enough that only the configured maximum refuses it";
  auto chunks = MakeChunkList(compressed);
  events.Emit<Messages::Clipboard::ChunksInfo>(std::string("application/x-big"),
                                               static_cast<std::uint64_t>(chunks.size()), true);
  for (auto& chunk : chunks) events.Emit<Messages::Clipboard::SendChunk>(std::move(chunk));
  Pump();
  EXPECT_TRUE(writer->pieces.empty());
  EXPECT_TRUE(log.Has(L"exceeds the limit 268435456")) << log.Dump();
  EXPECT_TRUE(log.Has(L"Data uncompression error!"));

  writer->Paste("text/plain");
  Pump();
  OperatorSendsData("text/plain", Bytes("after"), true);
  Pump();
  ASSERT_EQ(writer->pieces.size(), 1u);
  EXPECT_EQ(writer->pieces[0].data, Bytes("after"));
}

TEST_F(ControllerTest, NothingReachesTheClipboardAfterTheSessionEnds) {
  reader->Copy({{"text/plain", Bytes("x")}});
  // A poll and a request are still queued when the controller goes.
  events.Emit<Messages::Clipboard::RequestData>(std::string("text/plain"));
  const auto start = std::chrono::steady_clock::now();
  controller.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
      << "stopping the poller does not wait for the interval";
  Pump();  // the queued closures run against nothing (ASan would see a use after free)
  events.Emit<Messages::Clipboard::ProvideClipboard>(std::vector<std::string>{"text/plain"});
  Pump();
  EXPECT_TRUE(announced->empty());
  EXPECT_TRUE(sent_infos->empty());
}

}  // namespace
}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
