// The transport chain: chunking toward the operator, collection of the
// operator's chunks (outside input), and the file lists kept for file
// transfer.

#include <numeric>
#include <random>

#include "libs/fh-lib/implementation/clipboard/clipboard_transport_files_extract.h"
#include "libs/fh-lib/implementation/clipboard/testing/clipboard_fixture.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

using namespace events;
using testing::Bytes;

// Hands the bytes through unchanged, so that the chunk boundaries can be
// set exactly; Compress of nothing gives nothing (a failure).
class PassThroughCompression : public ICompression {
 public:
  std::optional<std::vector<std::uint8_t>> Compress(const std::vector<std::uint8_t>& data) override {
    if (data.empty()) return std::nullopt;
    return data;
  }
  std::optional<std::vector<std::uint8_t>> Decompress(const std::vector<std::uint8_t>& data) override {
    return data;
  }
};

std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  return data;
}

class TransportTest : public testing::ClipboardFixture {
 protected:
  void Make(std::unique_ptr<ICompression> compressor,
            std::uint64_t cap = ClipboardTransport::kDefaultMaxCollectedSize) {
    transport = std::make_unique<ClipboardTransportFilesExtract>(
        context, std::make_unique<ClipboardTransport>(context, std::move(compressor), cap));
  }
  void MakeZlib(std::uint64_t cap = ClipboardTransport::kDefaultMaxCollectedSize) {
    Make(std::make_unique<ZlibCompression>(7), cap);
  }
  // Sends what was captured on the sending side into this transport's
  // receiving side, as the operator's messages would arrive.
  void Replay(const std::vector<ChunksInfo<TRANSFER_SEND>>& infos,
              const std::vector<SendChunk<TRANSFER_SEND>>& chunks) {
    std::size_t next = 0;
    for (const auto& info : infos) {
      transport->ReceiveChunkInfo(info.mime_type, info.chunk_count, info.last_block);
      for (std::uint64_t i = 0; i < info.chunk_count; ++i) {
        auto copy = chunks.at(next++).chunk;
        transport->ReceiveChunk(std::move(copy));
      }
    }
    Pump();
  }

  std::shared_ptr<std::vector<ChunksInfo<TRANSFER_SEND>>> infos =
      Capture<ChunksInfo<TRANSFER_SEND>>("ChunksInfo");
  std::shared_ptr<std::vector<SendChunk<TRANSFER_SEND>>> chunks = Capture<SendChunk<TRANSFER_SEND>>("SendChunk");
  std::shared_ptr<std::vector<ProvideData<WRITING>>> written = Capture<ProvideData<WRITING>>("ProvideData<WRITING>");
  std::unique_ptr<IClipboardTransport> transport;
};

TEST_F(TransportTest, ChunkBoundaries) {
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> chunk_sizes;
  };
  const Case cases[] = {
      {"one byte", 1, {1}},
      {"exactly one chunk", 262100, {262100}},
      {"one byte over", 262101, {262100, 1}},
      {"two full chunks", 524200, {262100, 262100}},
      {"two and a bit", 524201, {262100, 262100, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(std::make_unique<PassThroughCompression>());
    infos->clear(), chunks->clear(), written->clear(), trace.clear();
    const auto data = Noise(c.size);
    transport->SendData("text/plain", std::vector<std::uint8_t>(data), true);
    Pump();
    ASSERT_EQ(infos->size(), 1u);
    EXPECT_EQ(infos->at(0).mime_type, "text/plain");
    EXPECT_EQ(infos->at(0).chunk_count, c.chunk_sizes.size());
    std::vector<std::size_t> sizes;
    for (const auto& chunk : *chunks) sizes.push_back(chunk.chunk.size());
    EXPECT_EQ(sizes, c.chunk_sizes);
    // The info comes first, then the chunks in order.
    EXPECT_EQ(trace.front(), "ChunksInfo");
    Replay(*infos, *chunks);
    ASSERT_EQ(written->size(), 1u);
    EXPECT_TRUE(written->at(0).data == data);
  }
}

TEST_F(TransportTest, ZlibRoundTripKeepsTypeAndLastFlag) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    bool last;
    std::size_t chunk_count;
  };
  const Case cases[] = {
      {"empty data: one chunk of the bare length header", {}, true, 1},
      {"text", Bytes("Привет, clipboard"), false, 1},
      {"incompressible, over one chunk", Noise(300000), true, 2},
      {"compressible, large", std::vector<std::uint8_t>(3 << 20, 'a'), true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeZlib();
    infos->clear(), chunks->clear(), written->clear();
    transport->SendData("text/plain;charset=utf-8", std::vector<std::uint8_t>(c.data), c.last);
    Pump();
    ASSERT_EQ(infos->size(), 1u);
    EXPECT_EQ(infos->at(0).chunk_count, c.chunk_count);
    EXPECT_EQ(infos->at(0).last_block, c.last);
    if (c.data.empty()) {
      EXPECT_EQ(chunks->at(0).chunk, std::vector<std::uint8_t>(8, 0));
    }
    Replay(*infos, *chunks);
    ASSERT_EQ(written->size(), 1u);
    EXPECT_EQ(written->at(0).mime_type, "text/plain;charset=utf-8");
    EXPECT_EQ(written->at(0).last_block, c.last);
    EXPECT_TRUE(written->at(0).data == c.data);
  }
}

TEST_F(TransportTest, CompressionFailureSendsNothing) {
  Make(std::make_unique<PassThroughCompression>());
  transport->SendData("text/plain", {}, true);
  Pump();
  EXPECT_TRUE(infos->empty());
  EXPECT_TRUE(chunks->empty());
  EXPECT_TRUE(log.Has(L"Data compression error!"));
}

// The operator's chunks are outside input: each case feeds a sequence of
// infos and chunks and says what reaches the writer.
TEST_F(TransportTest, IncomingChunkSequences) {
  ZlibCompression zlib(7);
  const auto hello = *zlib.Compress(Bytes("hello"));
  const auto world = *zlib.Compress(Bytes("world"));
  const std::vector<std::uint8_t> head(hello.begin(), hello.begin() + 5), tail(hello.begin() + 5, hello.end());
  struct Step {
    bool info;
    std::string type;
    std::uint64_t count;
    std::vector<std::uint8_t> chunk;
  };
  auto Info = [](std::string type, std::uint64_t count) { return Step{true, std::move(type), count, {}}; };
  auto Chunk = [](std::vector<std::uint8_t> bytes) { return Step{false, {}, 0, std::move(bytes)}; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> delivered;  // the texts handed to the writer
    const wchar_t* log_line;             // expected in the log, or null
  };
  const Case cases[] = {
      {"two chunks joined", {Info("a", 2), Chunk(head), Chunk(tail)}, {"hello"}, nullptr},
      {"chunk before any info is dropped",
       {Chunk(hello), Info("a", 1), Chunk(world)},
       {"world"},
       L"without a chunk info, dropped"},
      {"chunks beyond the count are dropped",
       {Info("a", 1), Chunk(hello), Chunk(world)},
       {"hello"},
       L"beyond the 1 announced"},
      {"count 0 never delivers", {Info("a", 0), Chunk(hello)}, {}, L"beyond the 0 announced"},
      {"a new info discards the unfinished piece",
       {Info("a", 2), Chunk(head), Info("b", 1), Chunk(world)},
       {"world"},
       nullptr},
      {"shorter than the length header", {Info("a", 1), Chunk({1, 2, 3})}, {}, L"Data uncompression error!"},
      {"damaged stream", {Info("a", 2), Chunk(head), Chunk(std::vector<std::uint8_t>(tail.size(), 0xff))}, {},
       L"Data uncompression error!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeZlib();
    written->clear();
    for (const auto& step : c.steps) {
      if (step.info) {
        transport->ReceiveChunkInfo(step.type, step.count, true);
      } else {
        auto bytes = step.chunk;
        transport->ReceiveChunk(std::move(bytes));
      }
    }
    Pump();
    std::vector<std::string> texts;
    for (const auto& e : *written) texts.emplace_back(e.data.begin(), e.data.end());
    EXPECT_EQ(texts, c.delivered);
    if (c.log_line) {
      EXPECT_TRUE(log.Has(c.log_line)) << log.Dump();
    }
  }
}

TEST_F(TransportTest, CollectedBytesAreCapped) {
  MakeZlib(/*cap=*/1000);
  transport->ReceiveChunkInfo("a", 3, true);
  transport->ReceiveChunk(std::vector<std::uint8_t>(600, 1));
  transport->ReceiveChunk(std::vector<std::uint8_t>(600, 1));
  transport->ReceiveChunk(std::vector<std::uint8_t>(8, 0));
  Pump();
  EXPECT_TRUE(written->empty());
  EXPECT_TRUE(log.Has(L"exceeds 1000 bytes, dropped")) << log.Dump();
  // A declared size beyond the configured maximum is refused before inflating.
  Make(std::make_unique<ZlibCompression>(7, /*maxOutputSize=*/16));
  std::vector<std::uint8_t> big = *ZlibCompression(7).Compress(std::vector<std::uint8_t>(17, 'x'));
  transport->ReceiveChunkInfo("a", 1, true);
  transport->ReceiveChunk(std::move(big));
  Pump();
  EXPECT_TRUE(written->empty());
  EXPECT_TRUE(log.Has(L"Data uncompression error!"));
}

class FilesExtractTest : public TransportTest {
 protected:
  FilesExtractTest() { MakeZlib(); }
  std::shared_ptr<std::vector<ProvideClipboard<TRANSFER_SEND>>> announced =
      Capture<ProvideClipboard<TRANSFER_SEND>>("ProvideClipboard<TRANSFER_SEND>");
  std::shared_ptr<std::vector<ClipboardProvidesFiles>> files_offered =
      Capture<ClipboardProvidesFiles>("ClipboardProvidesFiles");
  std::shared_ptr<std::vector<ClipboardProvidesOtherData>> other =
      Capture<ClipboardProvidesOtherData>("ClipboardProvidesOtherData");
  std::shared_ptr<std::vector<FilesInClipboard>> files = Capture<FilesInClipboard>("FilesInClipboard");
  std::shared_ptr<std::vector<RequestData<READING>>> read_requests =
      Capture<RequestData<READING>>("RequestData<READING>");
  std::shared_ptr<std::vector<RequestData<TRANSFER_SEND>>> sent_requests =
      Capture<RequestData<TRANSFER_SEND>>("RequestData<TRANSFER_SEND>");
};

TEST_F(FilesExtractTest, FileListStaysLocalAndBecomesTheFilesEvent) {
  transport->SendClipboard({"text/plain", "text/uri-list", "x-special/gnome-copied-files"});
  Pump();
  EXPECT_TRUE(announced->empty());
  ASSERT_EQ(files_offered->size(), 1u);
  EXPECT_EQ(files_offered->at(0).mime_type, "text/uri-list");
  EXPECT_TRUE(log.Has(L"Find files in clipboard"));

  // File transfer asks; the local reader is asked, not the operator.
  transport->RequestData("text/uri-list");
  Pump();
  ASSERT_EQ(read_requests->size(), 1u);
  EXPECT_TRUE(sent_requests->empty());

  const auto list = Bytes("file:///home/u/a%20b.txt\r\n  file:///home/u/%D0%BF%D0%B0%D0%BF%D0%BA%D0%B0 \n\n\t\nfile:///x");
  transport->SendData("text/uri-list", std::vector<std::uint8_t>(list.begin(), list.begin() + 10), false);
  transport->SendData("text/uri-list", std::vector<std::uint8_t>(list.begin() + 10, list.end()), true);
  Pump();
  EXPECT_TRUE(chunks->empty()) << "a file list never reaches the operator";
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ(files->at(0).paths,
            (std::vector<std::string>{"file:///home/u/a b.txt", "file:///home/u/папка", "file:///x"}));
  EXPECT_EQ(log.Count(L"Unable to clear file name"), 2);

  // Asking again for the same clipboard lists the files once, not twice.
  transport->RequestData("text/uri-list");
  transport->SendData("text/uri-list", std::vector<std::uint8_t>(list), true);
  Pump();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ(files->at(1).paths, files->at(0).paths);
}

TEST_F(FilesExtractTest, OtherClipboardsAndRequests) {
  transport->SendClipboard({"text/uri-list"});
  transport->SendClipboard({"text/plain"});
  Pump();
  EXPECT_EQ(other->size(), 1u);
  ASSERT_EQ(announced->size(), 1u);
  EXPECT_EQ(announced->at(0).mime_types, std::vector<std::string>{"text/plain"});
  // Without a file list on offer, nothing more is reported.
  transport->SendClipboard({});
  transport->ReceiveClipboard({"text/html"});
  Pump();
  EXPECT_EQ(other->size(), 1u);
  EXPECT_EQ(announced->size(), 2u) << "an empty list is announced like any other";

  // The operator's clipboard replaces a local file list.
  transport->SendClipboard({"text/uri-list"});
  transport->ReceiveClipboard({"text/html"});
  Pump();
  EXPECT_EQ(other->size(), 2u);
}

TEST_F(FilesExtractTest, RequestForAnotherTypeClosesTheCollection) {
  transport->SendClipboard({"text/uri-list"});
  transport->RequestData("text/uri-list");
  transport->RequestData("text/html");
  Pump();
  ASSERT_EQ(sent_requests->size(), 1u);
  EXPECT_EQ(sent_requests->at(0).mime_type, "text/html");
  transport->SendData("text/uri-list", Bytes("file:///a"), true);
  Pump();
  EXPECT_TRUE(files->empty());
  EXPECT_EQ(infos->size(), 1u) << "sent to the operator like any other data";
}

}  // namespace
}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
