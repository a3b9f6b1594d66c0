#include "libs/fh-lib/implementation/files/file_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "libs/fh-lib/implementation/files/testing/temp_folder.h"
#include "libs/fh-lib/implementation/files/testing/transfer_loop.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using testing::TempFolder;
using testing::TransferSide;

// One sending side and a scripted peer: what the sender sends is recorded;
// the peer's messages are raised as RECEIVING events.
class SenderFixture : public ::testing::Test {
 protected:
  SenderFixture() : subs_(side_.events) {
    subs_.Connect<events::FileSendingSession<Direction::SENDING>>(
        [this](const auto& e) { sessions_.push_back(e.mSessionId); });
    subs_.Connect<events::FilesList<Direction::SENDING>>([this](const auto& e) { lists_.push_back(e.mFiles); });
    subs_.Connect<events::FileDataChunk<Direction::SENDING>>([this](const auto& e) { chunks_.push_back(e.mChunk); });
    subs_.Connect<events::FileCopyMessage<Direction::SENDING>>(
        [this](const auto& e) { messages_.push_back(e.mMessage); });
    sender_ = std::make_unique<FileSenderController>(side_.events, side_.queue, std::make_unique<ZlibCompression>(7));
  }
  ~SenderFixture() override { sender_.reset(); }

  bool Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
      const std::size_t ran = side_.RunQueued();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (ran == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  void Peer(Message m) { side_.events.Emit<events::FileCopyMessage<Direction::RECEIVING>>(m); }
  void Ack(std::uint64_t num) { side_.events.Emit<events::FileDataChunkAck<Direction::RECEIVING>>(num); }
  // Settles: lets queued work run a little without expecting anything.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    Pump([&] { return std::chrono::steady_clock::now() > until; });
  }

  TransferSide side_;
  EventSubscriptionList subs_;
  std::unique_ptr<FileSenderController> sender_;
  std::vector<std::uint64_t> sessions_;
  std::vector<std::vector<FileInfo>> lists_;
  std::vector<FileDataChunk> chunks_;
  std::vector<Message> messages_;
  TempFolder tmp_;
};

TEST_F(SenderFixture, ListsGoInBatchesOf500EachReleasedByStartSending) {
  for (int i = 0; i < 1001; ++i) tmp_.Write("many/f" + std::to_string(i), "x");
  sender_->SendFiles({tmp_ / "many"});
  ASSERT_TRUE(Pump([&] { return lists_.size() == 1; }));
  Settle();
  EXPECT_EQ(lists_.size(), 1u) << "the second list waits for START_SENDING";
  EXPECT_EQ(sessions_, std::vector<std::uint64_t>{0});
  for (std::size_t expected : {2u, 3u}) {
    Peer(Message::START_SENDING);
    ASSERT_TRUE(Pump([&] { return lists_.size() == expected; }));
  }
  Settle();
  ASSERT_EQ(lists_.size(), 3u);
  EXPECT_EQ(lists_[0].size(), 500u);
  EXPECT_EQ(lists_[1].size(), 500u);
  EXPECT_EQ(lists_[2].size(), 1u);
  EXPECT_EQ(lists_[0].front().mNum, 0u);
  EXPECT_EQ(lists_[2].back().mNum, 1000u);
  EXPECT_EQ(lists_[0].front().mPath.rfind("many/f", 0), 0u);
}

TEST_F(SenderFixture, IncompressibleFileOfOneBlockGivesElevenChunksThenAnEmptyLastBlock) {
  std::string bytes(kBlockSize, '\0');
  std::mt19937 rng(7);
  for (auto& c : bytes) c = static_cast<char>(rng());
  tmp_.Write("noise.bin", bytes);
  sender_->SendFiles({tmp_ / "noise.bin"});
  ASSERT_TRUE(Pump([&] { return lists_.size() == 1; }));
  EXPECT_EQ(lists_[0][0].mSize, kBlockSize);
  Peer(Message::START_SENDING);
  ASSERT_TRUE(Pump([&] { return !chunks_.empty() && chunks_.back().mLast; }));
  Settle();
  ASSERT_EQ(chunks_.size(), 11u) << "the next block waits for the acknowledgement";
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(chunks_[i].mData.size(), kChunkSize);
    EXPECT_FALSE(chunks_[i].mLast);
    EXPECT_FALSE(chunks_[i].mEof);
  }
  EXPECT_TRUE(chunks_[10].mLast);
  Ack(0);
  ASSERT_TRUE(Pump([&] { return chunks_.size() == 12; }));
  EXPECT_TRUE(chunks_[11].mLast);
  EXPECT_TRUE(chunks_[11].mEof);
  ZlibCompression zlib(7);
  auto empty = zlib.Decompress(chunks_[11].mData);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(SenderFixture, CancelAnswersAndRestartsTheNumbering) {
  tmp_.Write("a.txt", "a");
  tmp_.Write("b.txt", "b");
  sender_->OfferLocalFiles();
  sender_->SendFiles({tmp_ / "a.txt", tmp_ / "b.txt"});
  sender_->SendFiles({tmp_ / "a.txt"});
  ASSERT_TRUE(Pump([&] { return lists_.size() == 1; }));
  EXPECT_EQ(messages_, (std::vector<Message>{Message::FILES_OFFERED, Message::FILES_WITHDRAWN}));
  EXPECT_EQ(sessions_, (std::vector<std::uint64_t>{0, 1}));
  Peer(Message::CANCEL_RECEIVING);
  ASSERT_TRUE(Pump([&] { return messages_.size() == 3; }));
  EXPECT_EQ(messages_.back(), Message::SENDING_CANCELLED);
  sender_->SendFiles({tmp_ / "b.txt"});
  ASSERT_TRUE(Pump([&] { return lists_.size() == 2; }));
  EXPECT_EQ(sessions_.back(), 0u);
  EXPECT_EQ(lists_.back().at(0).mNum, 0u);
  EXPECT_EQ(lists_.back().at(0).mPath, "b.txt");
}

TEST_F(SenderFixture, AFileThatCannotBeReadTellsThePeer) {
  tmp_.Write("gone.txt", "soon gone");
  sender_->SendFiles({tmp_ / "gone.txt"});
  ASSERT_TRUE(Pump([&] { return lists_.size() == 1; }));
  ASSERT_EQ(::chmod((tmp_ / "gone.txt").c_str(), 0), 0);
  if (::access((tmp_ / "gone.txt").c_str(), R_OK) == 0) std::filesystem::remove(tmp_ / "gone.txt");
  Peer(Message::START_SENDING);
  ASSERT_TRUE(Pump([&] { return !messages_.empty() && messages_.back() == Message::SENDING_CANCELLED; }));
  EXPECT_TRUE(chunks_.empty());
}

// Blocks are read and compressed ahead, but the peer sees each block only
// after the acknowledgement of the one before, and a later file that cannot
// be read is reported only after every block before it was acknowledged.
TEST_F(SenderFixture, BlocksPreparedAheadStillWaitForTheirAcknowledgements) {
  tmp_.Write("a.txt", std::string(kBlockSize + 1, 'a'));
  tmp_.Write("b.txt", "soon gone");
  sender_->SendFiles({tmp_ / "a.txt", tmp_ / "b.txt"});
  ASSERT_TRUE(Pump([&] { return lists_.size() == 1; }));
  ASSERT_EQ(lists_[0].at(1).mPath, "b.txt");
  ASSERT_EQ(::chmod((tmp_ / "b.txt").c_str(), 0), 0);
  if (::access((tmp_ / "b.txt").c_str(), R_OK) == 0) std::filesystem::remove(tmp_ / "b.txt");
  Peer(Message::START_SENDING);
  ASSERT_TRUE(Pump([&] { return !chunks_.empty() && chunks_.back().mLast; }));
  Settle();
  ASSERT_EQ(chunks_.size(), 1u);
  EXPECT_FALSE(chunks_[0].mEof);
  EXPECT_TRUE(messages_.empty());
  Ack(0);
  ASSERT_TRUE(Pump([&] { return chunks_.size() == 2; }));
  Settle();
  EXPECT_TRUE(chunks_[1].mEof);
  EXPECT_TRUE(messages_.empty()) << "the failure waits for the last block's acknowledgement";
  Ack(0);
  ASSERT_TRUE(Pump([&] { return !messages_.empty(); }));
  EXPECT_EQ(messages_, std::vector<Message>{Message::SENDING_CANCELLED});
  EXPECT_EQ(chunks_.size(), 2u);
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
