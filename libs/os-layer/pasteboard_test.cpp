// Runs against the memory desk and the X11 desk alike (see testing/desk.h).
#include "libs/os-layer/pasteboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "libs/os-layer/testing/desk_test_base.h"

namespace vuri::os {
namespace {

using DESK_SUITE(PasteboardTest) = testing::DeskTest;
using testing::Eventually;
using Bytes = std::vector<std::uint8_t>;

constexpr char kText[] = "text/plain;charset=utf-8";

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t v = random();
    std::memcpy(bytes.data() + i, &v, 4);
  }
  return bytes;
}

// Reports a difference by position instead of dumping megabytes.
void ExpectSameBytes(const std::optional<Bytes>& got, const Bytes& expected) {
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), expected.size());
  if (*got == expected) return;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if ((*got)[i] != expected[i]) FAIL() << "first difference at byte " << i;
  }
}

// A keeper that answers every request with fixed data through Put, and
// counts the requests per type.
class Keeper {
 public:
  Keeper(Pasteboard& pasteboard, std::map<std::string, Bytes> data) : pasteboard_(pasteboard), data_(std::move(data)) {}
  PromiseKeeper Bind() {
    return [this](const std::string& type) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++asked_[type];
      auto it = data_.find(type);
      return it != data_.end() && pasteboard_.Put(type, it->second);
    };
  }
  int asked(const std::string& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_[type];
  }

 private:
  Pasteboard& pasteboard_;
  std::map<std::string, Bytes> data_;
  std::mutex mutex_;
  std::map<std::string, int> asked_;
};

TEST_F(DESK_SUITE(PasteboardTest), ReadsWhatAnotherProgramCopiedAndNoticesTheChange) {
  auto pasteboard = desk_->MakePasteboard();
  ASSERT_TRUE(pasteboard);
  const std::uint64_t before = pasteboard->ChangeCount();
  const Bytes text = BytesOf("Привет, clipboard!\n");
  ASSERT_TRUE(desk_->OtherProgramCopies(kText, text));
  EXPECT_TRUE(Eventually([&] { return pasteboard->ChangeCount() > before; }));
  auto types = pasteboard->Types();
  ASSERT_TRUE(types);
  EXPECT_NE(std::find(types->begin(), types->end(), kText), types->end());
  ExpectSameBytes(pasteboard->Data(kText), text);
}

TEST_F(DESK_SUITE(PasteboardTest), PromisedDataIsAskedForOnceThenServedFromStore) {
  auto pasteboard = desk_->MakePasteboard();
  ASSERT_TRUE(pasteboard);
  const Bytes text = BytesOf("promised text");
  const Bytes blob = {0, 1, 2, 0, 255, 0};
  Keeper keeper(*pasteboard, {{kText, text}, {"application/x-blob", blob}});
  const std::uint64_t before = pasteboard->ChangeCount();
  ASSERT_TRUE(pasteboard->Offer({kText, "application/x-blob", "application/x-missing"}, keeper.Bind()));
  // The own offer is a change too.
  EXPECT_TRUE(Eventually([&] { return pasteboard->ChangeCount() > before; }));
  const std::vector<std::string> seen = desk_->OtherProgramSeesTypes();
  for (const char* type : {kText, "application/x-blob", "application/x-missing"}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), type), seen.end()) << type;
  }
  EXPECT_EQ(keeper.asked(kText), 0);  // nothing produced before somebody pastes
  ExpectSameBytes(desk_->OtherProgramPastes(kText), text);
  ExpectSameBytes(desk_->OtherProgramPastes(kText), text);
  EXPECT_EQ(keeper.asked(kText), 1);
  ExpectSameBytes(desk_->OtherProgramPastes("application/x-blob"), blob);
  // The keeper cannot supply this one: the paste fails, the keeper is asked
  // again next time.
  EXPECT_FALSE(desk_->OtherProgramPastes("application/x-missing"));
  EXPECT_FALSE(desk_->OtherProgramPastes("application/x-missing"));
  EXPECT_EQ(keeper.asked("application/x-missing"), 2);
  // Data that come after the keeper gave up are served from then on.
  ASSERT_TRUE(pasteboard->Put("application/x-missing", BytesOf("late")));
  ExpectSameBytes(desk_->OtherProgramPastes("application/x-missing"), BytesOf("late"));
  EXPECT_EQ(keeper.asked("application/x-missing"), 2);
  // A type that was never offered.
  EXPECT_FALSE(desk_->OtherProgramPastes("application/x-other"));
  EXPECT_EQ(keeper.asked("application/x-other"), 0);
  // The pasteboard reads its own offer like any other.
  ExpectSameBytes(pasteboard->Data("application/x-blob"), blob);
}

// The client's way: the keeper hands the request to another thread and waits
// (bounded) until that thread has put the data.
TEST_F(DESK_SUITE(PasteboardTest), KeeperWaitsForDataPutByAnotherThread) {
  auto pasteboard = desk_->MakePasteboard();
  ASSERT_TRUE(pasteboard);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> requests;
  bool put_done = false, stop = false;
  std::thread supplier([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || !requests.empty(); });
      if (stop) return;
      const std::string type = requests.back();
      requests.pop_back();
      lock.unlock();
      pasteboard->Put(type, BytesOf("from the supplier: " + type));
      lock.lock();
      put_done = true;
      changed.notify_all();
    }
  });
  ASSERT_TRUE(pasteboard->Offer({kText, "application/x-late"}, [&](const std::string& type) {
    std::unique_lock<std::mutex> lock(mutex);
    put_done = false;
    requests.push_back(type);
    changed.notify_all();
    return changed.wait_for(lock, std::chrono::seconds(1), [&] { return put_done; });
  }));
  ExpectSameBytes(desk_->OtherProgramPastes(kText), BytesOf("from the supplier: text/plain;charset=utf-8"));
  ExpectSameBytes(desk_->OtherProgramPastes("application/x-late"), BytesOf("from the supplier: application/x-late"));
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  }
  supplier.join();
}

TEST_F(DESK_SUITE(PasteboardTest), LargeBinaryDataPassesBothWays) {
  auto pasteboard = desk_->MakePasteboard();
  ASSERT_TRUE(pasteboard);
  const Bytes outgoing = RandomBytes(10 * 1024 * 1024, 1);
  Keeper keeper(*pasteboard, {{"application/octet-stream", outgoing}});
  ASSERT_TRUE(pasteboard->Offer({"application/octet-stream"}, keeper.Bind()));
  ExpectSameBytes(desk_->OtherProgramPastes("application/octet-stream"), outgoing);

  const Bytes incoming = RandomBytes(10 * 1024 * 1024 + 17, 2);
  ASSERT_TRUE(desk_->OtherProgramCopies("application/octet-stream", incoming));
  ExpectSameBytes(pasteboard->Data("application/octet-stream"), incoming);
}

TEST_F(DESK_SUITE(PasteboardTest), PutIsRefusedForForeignTypesAndAfterAnotherProgramTookOver) {
  auto pasteboard = desk_->MakePasteboard();
  ASSERT_TRUE(pasteboard);
  EXPECT_FALSE(pasteboard->Put(kText, BytesOf("not offered yet")));
  ASSERT_TRUE(pasteboard->Offer({kText}, {}));
  EXPECT_FALSE(pasteboard->Put("application/x-other", BytesOf("x")));
  EXPECT_TRUE(pasteboard->Put(kText, BytesOf("mine")));
  ExpectSameBytes(desk_->OtherProgramPastes(kText), BytesOf("mine"));
  ASSERT_TRUE(desk_->OtherProgramCopies(kText, BytesOf("theirs")));
  EXPECT_TRUE(Eventually([&] { return !pasteboard->Put(kText, BytesOf("late")); }));
  ExpectSameBytes(pasteboard->Data(kText), BytesOf("theirs"));
}

TEST_F(DESK_SUITE(PasteboardTest), ClearEmptiesTheClipboardWhoeverOwnsIt) {
  auto pasteboard = desk_->MakePasteboard();
  ASSERT_TRUE(pasteboard);
  ASSERT_TRUE(desk_->OtherProgramCopies(kText, BytesOf("theirs")));
  pasteboard->Clear();
  EXPECT_FALSE(pasteboard->Types());
  EXPECT_FALSE(desk_->OtherProgramPastes(kText));
  ASSERT_TRUE(pasteboard->Offer({kText}, {}));
  ASSERT_TRUE(pasteboard->Put(kText, BytesOf("mine")));
  pasteboard->Clear();
  EXPECT_FALSE(pasteboard->Types());
  EXPECT_FALSE(pasteboard->Put(kText, BytesOf("after clear")));
}

}  // namespace
}  // namespace vuri::os
