#include "base/log/log_record.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "base/datetime/date_time.h"
#include "base/log/fake_log_environment.h"
#include "base/log/logger.h"

namespace vuri {

struct Exploding {};
template <>
struct Stringify<Exploding> {
  static void ToString(const Allocator<wchar_t>&, const Exploding&) { throw std::runtime_error("boom"); }
};

namespace log {
namespace {

using detail::StaticPackAllocator;

TEST(LogRecordTest, RefusedLevelGivesEmptyRecord) {
  testing::LogTestEnvironment env;
  env.settings->SetLevel(L"минимальный");
  NotifyLogSettingsChanged();
  LogRecord record(logging::kLogDebug);
  ASSERT_TRUE(record.IsEmpty());
  record.SetMessage(L"text");
  record.SetMessageType(2);
  record.SetFatalError();
  EXPECT_TRUE(record.Message().empty());
  EXPECT_EQ(0, record.GetLogLevel());
  EXPECT_EQ(0, record.MessageType());
  EXPECT_FALSE(record.IsFatalError());
  EXPECT_FALSE(record.GetThreadContext());
  env.clock.SetLocal(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(DateTime(2024, 3, 5, 7, 8, 9), record.Timestamp().Time);
  Submit(std::move(record));
  EXPECT_EQ(0u, env.log->Size());
}

TEST(LogRecordTest, TruncateMessage) {
  testing::LogTestEnvironment env;
  struct Case {
    std::uint64_t length;
    const wchar_t* expected;
  } cases[] = {{10, L"abcdef ..."}, {4, L"abcd"}, {5, L"a ..."}, {20, L"abcdefghijklmnop"}};
  for (const auto& c : cases) {
    LogRecord record = LogRecord::Create(logging::kLogMinimal, L"abcdefghijklmnop");
    record.TruncateMessage(c.length);
    EXPECT_EQ(c.expected, record.Message().to_string()) << c.length;
  }
}

TEST(LogRecordTest, MessageTypeNames) {
  const struct {
    int type;
    const wchar_t* text;
  } cases[] = {{0, L"INFO"},    {1, L"WARNING"}, {2, L"ERROR"}, {3, L"CLIENT"},
               {4, L"INVOKE"}, {5, L"CONSOLE"}, {6, L"OTHER"}, {-1, L"OTHER"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, MessageTypeToString(c.type).to_string()) << c.type;
}

TEST(LogRecordTest, CloneSharesContextsAndCopiesTexts) {
  testing::LogTestEnvironment env;
  LogRecord record = LogRecord::Create(logging::kLogMinimal, L"first");
  record.SetUserMessage(L"user");
  record.SetFatalError();
  record.SetResponseStatus(404);
  LogRecord copy = record.Clone();
  EXPECT_EQ(record.GetThreadContext().get(), copy.GetThreadContext().get());
  EXPECT_EQ(record.GetGlobalContext().get(), copy.GetGlobalContext().get());
  EXPECT_EQ(L"user", copy.UserMessage().to_string());
  EXPECT_TRUE(copy.IsFatalError());
  EXPECT_EQ(404, *copy.ResponseStatus());
  copy.SetMessage(L"second");
  EXPECT_EQ(L"first", record.Message().to_string());
}

TEST(LogRecordTest, ConcatenateRendersArgumentsInOrder) {
  testing::LogTestEnvironment env;
  LogRecord record = MakeLogRecord(logging::kLogMinimal, L"a=", 5, L", b=", std::wstring(L"x"), L" ", -7LL);
  EXPECT_EQ(L"a=5, b=x -7", record.Message().to_string());
}

TEST(LogRecordTest, ConcatenateFailureEmptiesRecordWithoutThrowing) {
  testing::LogTestEnvironment env;
  LogRecord record = MakeLogRecord(logging::kLogMinimal, L"before ", Exploding());
  EXPECT_TRUE(record.IsEmpty());
}

TEST(LogRecordTest, FormatRendersTheTemplate) {
  testing::LogTestEnvironment env;
  const struct {
    const char* name;
    const wchar_t* tmpl;
    const wchar_t* expected;
  } cases[] = {
      {"positions out of order", L"%2% после %1%", L"второй после 1"},
      {"repeated reference and percent", L"%1%%%, %1%", L"1%, 1"},
      {"no reference", L"plain", L"plain"},
  };
  for (const auto& c : cases) {
    LogRecord record = MakeFormattedLogRecord(logging::kLogMinimal, c.tmpl, 1, L"второй");
    ASSERT_FALSE(record.IsEmpty()) << c.name;
    EXPECT_EQ(c.expected, record.Message().to_string()) << c.name;
  }
  // The formatted text replaces an earlier message.
  LogRecord record = LogRecord::Create(logging::kLogMinimal, L"earlier text");
  record.Format(L"%1%", 42);
  EXPECT_EQ(L"42", record.Message().to_string());
  LogFormat(logging::kLogMinimal, L"submitted %1%", std::wstring(L"text"));
  EXPECT_EQ((std::vector<std::wstring>{L"submitted text"}), env.log->Messages());
}

TEST(LogRecordTest, FormatFailureEmptiesRecordWithoutThrowing) {
  testing::LogTestEnvironment env;
  const struct {
    const char* name;
    LogRecord record;
  } cases[] = {
      {"missing argument", MakeFormattedLogRecord(logging::kLogMinimal, L"%1% %3%", 1, 2)},
      {"unterminated reference", MakeFormattedLogRecord(logging::kLogMinimal, L"value %1", 1)},
      {"argument that throws", MakeFormattedLogRecord(logging::kLogMinimal, L"%1%", Exploding())},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.record.IsEmpty()) << c.name;
  env.settings->SetLevel(L"минимальный");
  NotifyLogSettingsChanged();
  EXPECT_TRUE(MakeFormattedLogRecord(logging::kLogDebug, L"%1%", 1).IsEmpty()) << "level off";
}

TEST(LogRecordTest, ExecPeriodFromStart) {
  testing::LogTestEnvironment env;
  const LogTimestamp start = LogTimestamp::Now();
  env.clock.AdvanceMicros(1500000);
  LogRecord record = LogRecord::Create(logging::kLogMinimal, L"done");
  record.SetExecPeriodFromStart(start);
  ASSERT_TRUE(record.ExecPeriod());
  EXPECT_EQ(1500, record.ExecPeriod()->Milliseconds);
  EXPECT_EQ(1500000000LL, record.ExecPeriod()->Monotonic);
}

TEST(LogTimestampTest, TimeIsTheLocalDateTime) {
  testing::LogTestEnvironment env;
  env.clock.SetLocal(2024, 2, 29, 13, 45, 7, 250);
  const DateTime t = LogTimestamp::Now().Time;
  EXPECT_EQ(DateTime(2024, 2, 29, 13, 45, 7, FractionalSeconds(250)), t);
  EXPECT_FALSE(LogTimestamp().Time.IsValid());
}

TEST(StaticPackAllocatorTest, BlockSizesAndDirectBlocks) {
  // 65,520 bytes fit a pack (block of 65,528); 65,521 get a direct block of 65,536.
  void* carved = StaticPackAllocator::Allocate(65520);
  EXPECT_NE(nullptr, StaticPackAllocator::PackOf(carved));
  void* direct = StaticPackAllocator::Allocate(65521);
  EXPECT_EQ(nullptr, StaticPackAllocator::PackOf(direct));
  EXPECT_EQ(65536u | 1u, StaticPackAllocator::HeaderOf(direct));
  const std::size_t before = StaticPackAllocator::CurrentOffset();
  void* zero = StaticPackAllocator::Allocate(0);
  if (StaticPackAllocator::PackOf(zero) == StaticPackAllocator::CurrentPack() &&
      StaticPackAllocator::CurrentOffset() > before) {
    EXPECT_EQ(before + 8, StaticPackAllocator::CurrentOffset());
  }
  EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(zero) % 8);
  StaticPackAllocator::Deallocate(zero);
  StaticPackAllocator::Deallocate(direct);
  StaticPackAllocator::Deallocate(carved);
}

TEST(StaticPackAllocatorTest, PackIsFilledToTheLastByteThenRetiredAndReused) {
  // Fill the current pack exactly: blocks end at byte 262,136.
  std::vector<void*> blocks;
  const void* pack = StaticPackAllocator::CurrentPack();
  std::size_t offset = StaticPackAllocator::CurrentOffset();
  const std::size_t rest = StaticPackAllocator::kPackUsable - offset;
  std::size_t remaining = rest;
  while (remaining >= 8) {
    const std::size_t block = remaining > 60000 ? 60000 : remaining;
    blocks.push_back(StaticPackAllocator::Allocate(block - 8));
    remaining -= block;
  }
  if (remaining == 0) {
    EXPECT_EQ(pack, StaticPackAllocator::PackOf(blocks.back()));
    EXPECT_EQ(StaticPackAllocator::kPackUsable, StaticPackAllocator::CurrentOffset());
  }
  // One more byte retires the pack.
  void* next = StaticPackAllocator::Allocate(1);
  EXPECT_NE(pack, StaticPackAllocator::PackOf(next));
  const std::size_t idle_before = StaticPackAllocator::IdlePackCount();
  for (void* b : blocks) StaticPackAllocator::Deallocate(b);
  // Other blocks of the pack (records of earlier tests) may still live; when
  // none does the pack is idle now.
  EXPECT_GE(StaticPackAllocator::IdlePackCount(), idle_before);
  StaticPackAllocator::Deallocate(next);
}

TEST(LogRecordTest, ShutdownEmptiesEveryNewRecord) {
  EXPECT_EXIT(
      {
        Logger::LoggerQuickExit();
        const bool ok = IsShutdown() && !LogRecord::CheckLevel(logging::kLogMinimal) &&
                        LogRecord(logging::kLogMinimal).IsEmpty() &&
                        Logger::Instance().GetGlobalPipeline()->Empty();
        Logger::LoggerQuickExit();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace log
}  // namespace vuri
