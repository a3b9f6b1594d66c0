// The system clipboard's reader and writer over the in-memory clipboard of
// the platform layer, the promise keeper's hand-over between the asking
// program's thread and the logic thread, and the polling thread.

#include <atomic>
#include <future>
#include <thread>

#include "libs/fh-lib/implementation/clipboard/clipboard_reader_apple.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader_poller.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer_apple.h"
#include "libs/fh-lib/implementation/clipboard/testing/clipboard_fixture.h"
#include "libs/os-layer/pasteboard_memory.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

using namespace events;
using testing::Bytes;
using Clock = std::chrono::steady_clock;

class PasteboardTest : public testing::ClipboardFixture {
 protected:
  std::unique_ptr<os::Pasteboard> Connection() { return std::make_unique<os::PasteboardMemory>(system); }

  // Plays the logic thread until `done` holds (at most five seconds).
  template <class Pred>
  bool PumpUntil(Pred done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::shared_ptr<os::MemoryClipboard> system = std::make_shared<os::MemoryClipboard>();
  std::shared_ptr<std::vector<ProvideClipboard<READING>>> announced =
      Capture<ProvideClipboard<READING>>("ProvideClipboard<READING>");
  std::shared_ptr<std::vector<ProvideData<READING>>> provided = Capture<ProvideData<READING>>("ProvideData<READING>");
  std::shared_ptr<std::vector<RequestData<WRITING>>> asked = Capture<RequestData<WRITING>>("RequestData<WRITING>");
};

TEST_F(PasteboardTest, ReaderAnnouncesChangesAndReadsData) {
  ClipboardReaderApple reader(context, Connection());
  system->CopyFromOtherProgram({{"text/plain", Bytes("b")}, {"image/png", Bytes("PNG")}, {"text/html", Bytes("<b>")}});
  reader.Update();
  reader.Update();
  Pump();
  ASSERT_EQ(announced->size(), 1u);
  EXPECT_EQ(announced->at(0).mime_types, (std::vector<std::string>{"image/png", "text/html", "text/plain"}))
      << "once each, in ascending byte order";

  // The same types copied again make a new clipboard.
  system->CopyFromOtherProgram({{"text/plain", Bytes("c")}, {"image/png", {}}, {"text/html", {}}});
  reader.Update();
  Pump();
  EXPECT_EQ(announced->size(), 2u);

  reader.RequestData("text/plain");
  reader.RequestData("application/pdf");
  Pump();
  ASSERT_EQ(provided->size(), 1u);
  EXPECT_EQ(provided->at(0).mime_type, "text/plain");
  EXPECT_EQ(provided->at(0).data, Bytes("c"));
  EXPECT_TRUE(provided->at(0).last_block);

  // An emptied clipboard is a change with nothing to announce.
  system->CopyFromOtherProgram({});
  reader.Update();
  Pump();
  EXPECT_EQ(announced->size(), 2u);
  EXPECT_TRUE(log.Has(L"No standart mime types is found in pasteboard"));
  EXPECT_TRUE(log.Has(L"Get pasteboard update, but unable to get falvours"));
}

TEST_F(PasteboardTest, WriterPromisesMarkedTypesAndIsNotReadBack) {
  ClipboardReaderApple reader(context, Connection());
  {
    ClipboardWriterApple writer(context, Connection());
    writer.SetClipboard({"text/plain", "image/png"});
    EXPECT_EQ(system->Types(), (std::vector<std::string>{"far-hand/data", "text/plain", "image/png"}));
    reader.Update();
    Pump();
    EXPECT_TRUE(announced->empty()) << "the client's own clipboard goes not back";
    writer.SetClipboard({});
    EXPECT_EQ(system->Types(), std::vector<std::string>{"far-hand/data"});
  }
  EXPECT_TRUE(system->Types().empty()) << "the clipboard is emptied when the session ends";
}

// A paste in another program, answered by the logic thread.
TEST_F(PasteboardTest, PasteWaitsForTheOperatorsData) {
  ClipboardWriterApple writer(context, Connection());
  writer.SetClipboard({"text/plain", "text/html"});
  auto paste = std::async(std::launch::async, [&] { return system->PasteInOtherProgram("text/plain"); });
  ASSERT_TRUE(PumpUntil([&] { return !asked->empty(); }));
  EXPECT_EQ(asked->at(0).mime_type, "text/plain");
  // Data of another type are not the answer; the data come in two pieces.
  writer.SetData("text/html", Bytes("<i>late</i>"), true);
  writer.SetData("text/plain", Bytes("hel"), false);
  writer.SetData("text/plain", Bytes("lo"), true);
  const auto pasted = paste.get();
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(*pasted, Bytes("hello"));
  EXPECT_TRUE(log.Has(L"were not asked for, dropped"));

  // The next request starts from an empty buffer.
  auto second = std::async(std::launch::async, [&] { return system->PasteInOtherProgram("text/html"); });
  ASSERT_TRUE(PumpUntil([&] { return asked->size() == 2; }));
  writer.SetData("text/html", Bytes("<b>"), true);
  EXPECT_EQ(second.get(), std::optional<std::vector<std::uint8_t>>(Bytes("<b>")));
}

TEST_F(PasteboardTest, PasteWithoutAnswerFailsAfterOneSecondAndLateDataStay) {
  ClipboardWriterApple writer(context, Connection());
  writer.SetClipboard({"text/plain"});
  const auto start = Clock::now();
  EXPECT_FALSE(system->PasteInOtherProgram("text/plain").has_value());
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_TRUE(log.Has(L"Write data on promise handler timeout!"));
  // The late answer is still put for the recorded request.
  Pump();
  writer.SetData("text/plain", Bytes("late"), true);
  EXPECT_EQ(system->PasteInOtherProgram("text/plain"), std::optional<std::vector<std::uint8_t>>(Bytes("late")));
  // Data with no request pending are dropped.
  writer.SetData("text/plain", Bytes("stray"), true);
  EXPECT_TRUE(log.Has(L"Error, there is no delayed write data"));
}

// The keeper reports failure when the data could not be put: another
// program took the clipboard over while the operator's data were on their way.
TEST_F(PasteboardTest, KeeperFailsWhenThePutFails) {
  std::promise<void> called;
  ClipboardAppleUtils utils(Connection(), [&](const std::string&) { called.set_value(); });
  utils.SetFlavours({"far-hand/data", "text/plain"});
  auto keeper = std::async(std::launch::async, [&] { return utils.PromiseKeeper("text/plain"); });
  ASSERT_EQ(called.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  system->CopyFromOtherProgram({{"text/plain", Bytes("theirs")}});
  utils.SetData("text/plain", Bytes("ours"));
  EXPECT_FALSE(keeper.get());
  EXPECT_TRUE(log.Has(L"PasteboardPutItemFlavor err"));
  // An empty type has no request at all.
  EXPECT_FALSE(utils.PromiseKeeper(""));
  EXPECT_TRUE(log.Has(L"Unable to find mime"));
}

TEST_F(PasteboardTest, DestroyingTheWriterEndsAWaitingPaste) {
  auto writer = std::make_unique<ClipboardWriterApple>(context, Connection());
  writer->SetClipboard({"text/plain"});
  auto paste = std::async(std::launch::async, [&] { return system->PasteInOtherProgram("text/plain"); });
  ASSERT_TRUE(PumpUntil([&] { return !asked->empty(); }));
  const auto start = Clock::now();
  writer.reset();
  EXPECT_FALSE(paste.get().has_value());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
}

class CountingReader : public IClipboardReader {
 public:
  void Update() override { ++updates; }
  void RequestData(const std::string&) override {}
  int updates = 0;
};

TEST_F(PasteboardTest, PollerQueuesAtOnceStopsAtOnceAndVoidsQueuedPolls) {
  CountingReader reader;
  auto poller = std::make_unique<ClipboardReaderPoller>(context, reader, std::chrono::seconds(3600));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (queue.Size() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(queue.Size(), 1u);
  const auto start = Clock::now();
  poller.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  Pump();
  EXPECT_EQ(reader.updates, 0) << "a poll still queued at the stop does not reach the reader";

  poller = std::make_unique<ClipboardReaderPoller>(context, reader, std::chrono::seconds(3600));
  ASSERT_TRUE(PumpUntil([&] { return reader.updates == 1; }));
  poller.reset();
}

}  // namespace
}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
