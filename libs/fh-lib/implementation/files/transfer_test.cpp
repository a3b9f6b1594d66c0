// A sending side and a receiving side joined through the peer codec: trees
// travel whole, outside paths and lists that do not fit are refused, and
// what crosses the wire decodes with an independent reader.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/files/file_processor_controller.h"
#include "libs/fh-lib/implementation/files/file_receiver.h"
#include "libs/fh-lib/implementation/files/file_sender.h"
#include "libs/fh-lib/implementation/files/testing/temp_folder.h"
#include "libs/fh-lib/implementation/files/testing/transfer_loop.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using testing::TempFolder;
using testing::TransferLoop;
using testing::TransferSide;

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

// Text-like bytes that compress, so that big files stay quick to send.
std::string TextBytes(std::size_t n) {
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; out.size() < n; ++i) out += "line " + std::to_string(i * 7919 % 100003) + "\n";
  out.resize(n);
  return out;
}

// Both sides, the receiver writing into <tmp>/Downloads/FHdownloads.
class TransferFixture : public ::testing::Test {
 protected:
  TransferFixture() : loop_(a_, b_), subs_a_(a_.events), subs_b_(b_.events) {
    download_ = tmp_ / "Downloads/FHdownloads";
    subs_a_.Connect<events::RequestFilePaths>([this](const auto&) { sender_->SendFiles(paths_); });
    subs_a_.Connect<events::FileCopyMessage<Direction::SENDING>>(
        [this](const auto& e) { a_sent_.push_back(e.mMessage); });
    subs_b_.Connect<events::FileCopyMessage<Direction::SENDING>>(
        [this](const auto& e) { b_sent_.push_back(e.mMessage); });
    subs_b_.Connect<events::NotifyDownloadFinished>([this](const auto&) { ++finished_; });
    subs_b_.Connect<events::RequestOverwriteFiles>([this](const auto&) { ++overwrite_questions_; });
    subs_b_.Connect<events::NotEnoughSpace>([this](const auto&) { ++not_enough_space_; });
    sender_ = std::make_unique<FileSenderController>(a_.events, a_.queue, std::make_unique<ZlibCompression>(7));
  }
  ~TransferFixture() override {
    receiver_.reset();
    sender_.reset();
  }

  void MakeReceiver(FreeSpaceChecker::FreeSpaceSource free_space = {}) {
    ReceiverPlatform platform;
    platform.open_folder = [this](const std::string& folder) { opened_.push_back(folder); };
    platform.free_space = std::move(free_space);
    receiver_ = std::make_unique<FileReceiverController>(
        b_.events, b_.queue, std::make_unique<ZlibCompression>(7, kBlockSize), download_, std::move(platform));
  }

  // The operator pastes on the receiving side; runs until the sending side
  // answered the receiver's final CANCEL_RECEIVING.
  bool Paste(const std::vector<std::string>& paths) {
    paths_ = paths;
    receiver_->RequestRemoteFiles(TargetFileDirectory::EXPLORER);
    return loop_.Pump([&] { return finished_ > 0 && !a_sent_.empty() && a_sent_.back() == Message::SENDING_CANCELLED; },
                      std::chrono::seconds(60));
  }

  TempFolder tmp_;
  TransferSide a_;
  TransferSide b_;
  TransferLoop loop_;
  EventSubscriptionList subs_a_;
  EventSubscriptionList subs_b_;
  std::unique_ptr<FileSenderController> sender_;
  std::unique_ptr<FileReceiverController> receiver_;
  std::string download_;
  std::vector<std::string> paths_;
  std::vector<Message> a_sent_;
  std::vector<Message> b_sent_;
  std::vector<std::string> opened_;
  int finished_ = 0;
  int overwrite_questions_ = 0;
  int not_enough_space_ = 0;
};

// Bytes (diff -r) and modes of every file below two folders agree.
void ExpectSameTree(const std::string& from, const std::string& to) {
  EXPECT_EQ(std::system(("diff -r '" + from + "' '" + to + "' >&2").c_str()), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::u8path(from))) {
    if (!entry.is_regular_file()) continue;
    const auto relative = std::filesystem::relative(entry.path(), std::filesystem::u8path(from));
    struct stat a {}, b {};
    ASSERT_EQ(::stat(entry.path().c_str(), &a), 0);
    ASSERT_EQ(::stat((std::filesystem::u8path(to) / relative).c_str(), &b), 0) << relative;
    EXPECT_EQ(a.st_mode & 0777, b.st_mode & 0777) << relative;
  }
}

TEST_F(TransferFixture, ATreeArrivesWholeWithItsModes) {
  MakeReceiver();
  tmp_.Write("src/tree/empty.txt", "");
  tmp_.Write("src/tree/one.bin", "1");
  tmp_.Write("src/tree/five-plus-one.bin", RandomBytes(kBlockSize + 1, 1));
  tmp_.Write("src/tree/big.txt", TextBytes(50u << 20));
  tmp_.Write("src/tree/Документы/отчёт за год.txt", "Привет");
  tmp_.Write("src/tree/a/b/c/deep.sh", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((tmp_ / "src/tree/a/b/c/deep.sh").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((tmp_ / "src/tree/one.bin").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((tmp_ / "src/tree/empty.txt").c_str(), 0444), 0);
  ASSERT_TRUE(Paste({"file://" + tmp_ / "src/tree"}));
  ExpectSameTree(tmp_ / "src/tree", download_ + "/tree");
  EXPECT_EQ(opened_, std::vector<std::string>{download_});
  EXPECT_EQ(b_sent_.front(), Message::REQUEST_FILES);
  EXPECT_EQ(b_sent_.back(), Message::CANCEL_RECEIVING);
}

TEST_F(TransferFixture, CapturedRecordsReassembleInPython) {
  MakeReceiver();
  tmp_.Write("src/set/empty", "");
  tmp_.Write("src/set/one", "x");
  tmp_.Write("src/set/noise", RandomBytes(kBlockSize + 1, 2));
  tmp_.Write("src/set/Папка/файл.txt", TextBytes(3u << 20));
  loop_.SetCapture(true);
  ASSERT_TRUE(Paste({tmp_ / "src/set"}));
  const std::string capture = tmp_ / "records.bin";
  {
    std::ofstream out(capture, std::ios::binary);
    for (const auto& record : loop_.Captured()) {
      if (!record.from_a) continue;
      const std::uint64_t n = record.bytes.size();
      for (int i = 0; i < 8; ++i) out.put(static_cast<char>((n >> (8 * i)) & 0xff));
      out << record.bytes;
    }
  }
  const std::string command = std::string(FH_PYTHON) + " '" + FH_FILES_DIR + "/testing/reassemble_records.py' '" +
                              capture + "' '" + tmp_ / "src" + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(TransferFixture, OutsidePathsRefuseTheBatchAndTellThePeer) {
  struct Case {
    const char* name;
    std::string path;
  };
  const std::vector<Case> cases = {{"parent", "../escaped"},   {"absolute", "/tmp/fh-escaped"},
                                   {"inner parent", "a/../../escaped"}, {"backslash", "a\\b"},
                                   {"empty", ""},               {"NUL", std::string("a\0b", 3)},
                                   {"dot", "./a"}};
  for (const auto& c : cases) {
    MakeReceiver();
    ::vuri::farhand::testing::LogCapture log;
    b_sent_.clear();
    b_.events.Emit<events::FileCopyMessage<Direction::RECEIVING>>(Message::SENDING_CANCELLED);
    b_.events.Emit<events::FileSendingSession<Direction::RECEIVING>>(std::uint64_t{0}, TargetFileDirectory::DOWNLOAD);
    b_.events.Emit<events::FilesList<Direction::RECEIVING>>(
        std::vector<FileInfo>{FileInfo{0, "fine.txt", 1, 0644}, FileInfo{1, c.path, 1, 0644}}, std::uint64_t{2},
        std::uint64_t{0});
    ASSERT_TRUE(loop_.Pump([&] { return !b_sent_.empty(); })) << c.name;
    EXPECT_EQ(b_sent_, std::vector<Message>{Message::CANCEL_RECEIVING}) << c.name;
    EXPECT_TRUE(log.Has(L"Error create file")) << c.name << "\n" << log.Dump();
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "Downloads/escaped")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(download_ + "/fine.txt")) << c.name;
    // The sender's answer reaches this receiver, not the next case's.
    a_sent_.clear();
    ASSERT_TRUE(loop_.Pump([&] { return !a_sent_.empty(); })) << c.name;
    b_.RunQueued();
    receiver_.reset();
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/fh-escaped"));
}

TEST_F(TransferFixture, AListThatDoesNotFitIsRefusedAsNotEnoughSpace) {
  // The budget is injected: 100 bytes on the download folder's file system.
  MakeReceiver([](const std::string&) { return std::uint64_t{100}; });
  tmp_.Write("src/fits", std::string(99, 'f'));
  ASSERT_TRUE(Paste({tmp_ / "src/fits"}));
  EXPECT_EQ(not_enough_space_, 0);
  EXPECT_EQ(testing::ReadAll(download_ + "/fits"), std::string(99, 'f'));

  MakeReceiver([](const std::string&) { return std::uint64_t{100}; });
  b_sent_.clear();
  a_sent_.clear();
  tmp_.Write("src/exact", std::string(100, 'e'));
  paths_ = {tmp_ / "src/exact"};
  receiver_->RequestRemoteFiles(TargetFileDirectory::EXPLORER);
  ASSERT_TRUE(loop_.Pump([&] { return !a_sent_.empty() && a_sent_.back() == Message::SENDING_CANCELLED; }));
  EXPECT_EQ(not_enough_space_, 1);
  EXPECT_EQ(b_sent_, (std::vector<Message>{Message::REQUEST_FILES, Message::CANCEL_RECEIVING}));
  EXPECT_FALSE(std::filesystem::exists(download_ + "/exact"));
}

TEST_F(TransferFixture, AnExistingTargetRaisesTheOverwriteQuestion) {
  MakeReceiver();
  tmp_.Write("src/same.txt", "new");
  tmp_.Write("Downloads/FHdownloads/same.txt", "old");
  paths_ = {tmp_ / "src/same.txt"};
  receiver_->RequestRemoteFiles(TargetFileDirectory::EXPLORER);
  ASSERT_TRUE(loop_.Pump([&] { return overwrite_questions_ == 1; }));
  EXPECT_EQ(testing::ReadAll(download_ + "/same.txt"), "old");
  receiver_->AcceptOverwrite();
  ASSERT_TRUE(loop_.Pump([&] { return finished_ == 1; }));
  EXPECT_EQ(testing::ReadAll(download_ + "/same.txt"), "new");
}

// The receiving side as the program builds it, fed the peer's messages
// directly: a block is refused when it declares more than one block's bytes
// or gathers more compressed bytes than a block may; nothing is written and
// the peer is told.
TEST(FileProcessorTest, OversizedBlocksAreRefusedAndNothingIsWritten) {
  using Chunk = Messages::FileCopy::FileDataChunk;
  const auto compressed = [](std::size_t n) {
    return *ZlibCompression(7).Compress(std::vector<std::uint8_t>(n, 'a'));
  };
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    bool written;
    const wchar_t* log_line;
  };
  const std::vector<Chunk> over_block_cap(11, Chunk{0, std::vector<std::uint8_t>(kChunkSize, 0), false, false});
  const std::vector<Case> cases = {
      {"a whole block", {Chunk{0, compressed(kBlockSize), true, true}}, true, nullptr},
      {"one byte more than a block", {Chunk{0, compressed(kBlockSize + 1), true, true}}, false,
       L"Error unable to decompress data"},
      {"compressed bytes beyond a block's cap", over_block_cap, false, L"exceeds"},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    ::vuri::farhand::testing::LogCapture log;
    TransferSide side;
    std::vector<Message> sent;
    std::vector<std::uint64_t> acks;
    EventSubscriptionList subs(side.events);
    subs.Connect<events::FileCopyMessage<Direction::SENDING>>([&](const auto& e) { sent.push_back(e.mMessage); });
    subs.Connect<events::FileDataChunkAck<Direction::SENDING>>([&](const auto& e) { acks.push_back(e.mNum); });
    FileProcessorController receiver(side.events, side.queue, tmp / "in", ReceiverPlatform{}, tmp / "logs");
    const auto run_until = [&](const std::function<bool()>& done) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (side.RunQueued() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      return done();
    };
    side.events.Emit<Messages::FileCopy::FileSendingSession>(std::uint64_t{0}, TargetFileDirectory::DOWNLOAD);
    side.events.Emit<Messages::FileCopy::FilesList>(std::vector<FileInfo>{FileInfo{0, "f.bin", kBlockSize, 0644}},
                                                    std::uint64_t{kBlockSize}, std::uint64_t{0});
    ASSERT_TRUE(run_until([&] { return !sent.empty(); })) << c.name;
    ASSERT_EQ(sent, std::vector<Message>{Message::START_SENDING}) << c.name;
    for (const auto& chunk : c.chunks) side.events.Emit<Chunk>(chunk);
    ASSERT_TRUE(run_until([&] { return !acks.empty() || sent.size() > 1; })) << c.name;
    const std::string target = tmp / "in/f.bin";
    if (c.written) {
      EXPECT_EQ(acks, std::vector<std::uint64_t>{0}) << c.name;
      ASSERT_TRUE(run_until([&] { return sent.size() > 1; })) << c.name;
      EXPECT_EQ(std::filesystem::file_size(target), kBlockSize) << c.name;
    } else {
      EXPECT_TRUE(acks.empty()) << c.name;
      EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
      EXPECT_TRUE(log.Has(c.log_line)) << c.name << "\n" << log.Dump();
    }
    // Done or refused, the receiver resets and tells the peer.
    EXPECT_EQ(sent.back(), Message::CANCEL_RECEIVING) << c.name;
  }
}

TEST(FileProcessorTest, TheOperatorsLogRequestSendsTheDaysLogFiles) {
  TempFolder tmp;
  const std::string today = ::vuri::EncodeString(::vuri::DateTime::Now().ToString(L"%Y%m%d"), ::vuri::Encoding::UTF8);
  tmp.Write("logs/client-" + today + ".log", "today's lines\n");
  tmp.Write("logs/unrelated.txt", "not a day's log");
  TransferSide a, b;
  TransferLoop loop(a, b);
  int finished = 0;
  EventSubscriptionList subs(b.events);
  subs.Connect<events::NotifyDownloadFinished>([&](const auto&) { ++finished; });
  FileProcessorController client(a.events, a.queue, tmp / "unused", ReceiverPlatform{}, tmp / "logs");
  FileReceiverController operator_side(b.events, b.queue, std::make_unique<ZlibCompression>(7, kBlockSize),
                                       tmp / "received", ReceiverPlatform{});
  a.events.Emit<Messages::Misc::RequestDownloadLogs>(std::int32_t{2});
  ASSERT_TRUE(loop.Pump([&] { return finished == 1; }));
  EXPECT_EQ(testing::ReadAll(tmp / ("received/client-" + today + ".log")), "today's lines\n");
  EXPECT_FALSE(std::filesystem::exists(tmp / "received/unrelated.txt"));
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
