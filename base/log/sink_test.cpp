#include "base/log/sink.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"

namespace vuri {
namespace log {
namespace {

using testing::CapturingSink;

// A sink that notes its calls in a shared journal.
class JournalSink final : public Sink {
 public:
  JournalSink(std::vector<std::string>* journal, std::string name, bool accept, bool throws = false)
      : journal_(journal), name_(std::move(name)), accept_(accept), throws_(throws) {}
  void Send(const LogRecord&) override {
    journal_->push_back(name_ + ":copy");
    if (throws_) throw std::runtime_error("sink failed");
  }
  void Send(LogRecord&& record) override {
    journal_->push_back(name_ + ":move");
    LogRecord taken(std::move(record));
    if (throws_) throw std::runtime_error("sink failed");
  }
  void Flush() override {
    journal_->push_back(name_ + ":flush");
    if (throws_) throw std::runtime_error("flush failed");
  }
  bool Check(const LogRecord&) const override {
    journal_->push_back(name_ + ":check");
    return accept_;
  }

 private:
  std::vector<std::string>* journal_;
  std::string name_;
  bool accept_;
  bool throws_;
};

class PipelineTest : public ::testing::Test {
 protected:
  LogRecord Record() { return LogRecord::Create(logging::kLogMinimal, L"m"); }
  testing::LogTestEnvironment env_;
  std::vector<std::string> journal_;
};

TEST_F(PipelineTest, EmptyPipelineAndEmptyRecordAreIgnored) {
  Pipeline empty;
  LogRecord r = Record();
  empty.Send(std::move(r));
  EXPECT_FALSE(r.IsEmpty());
  empty.Flush();
  Pipeline p(std::make_unique<JournalSink>(&journal_, "a", true));
  p.Send(LogRecord());
  PipelineSink ps(std::make_shared<Pipeline>(std::make_unique<JournalSink>(&journal_, "b", true)));
  const LogRecord none;
  ps.Send(none);
  ps.Send(LogRecord());
  EXPECT_TRUE(journal_.empty());
}

TEST_F(PipelineTest, ChecksAllThenCopiesToAllButLastAcceptedWhichTakesTheRecord) {
  struct Case {
    const char* name;
    std::vector<bool> accept;
    int throwing;
    std::vector<std::string> expected;
  } cases[] = {
      {"only second accepts", {false, true, false}, -1, {"s0:check", "s1:check", "s2:check", "s1:move"}},
      {"all accept", {true, true, true}, -1,
       {"s0:check", "s1:check", "s2:check", "s0:copy", "s1:copy", "s2:move"}},
      {"middle throws", {true, true, true}, 1,
       {"s0:check", "s1:check", "s2:check", "s0:copy", "s1:copy", "s2:move"}},
      {"none accepts", {false, false}, -1, {"s0:check", "s1:check"}},
  };
  for (const auto& c : cases) {
    journal_.clear();
    Pipeline p;
    for (std::size_t i = 0; i < c.accept.size(); ++i) {
      p.PushBack(std::make_unique<JournalSink>(&journal_, "s" + std::to_string(i), c.accept[i],
                                               static_cast<int>(i) == c.throwing));
    }
    LogRecord r = Record();
    p.Send(std::move(r));
    std::vector<std::string> sends(journal_.begin(), journal_.end());
    EXPECT_EQ(c.expected, sends) << c.name;
    journal_.clear();
  }
}

TEST_F(PipelineTest, ElevenSinksBehaveLikeTen) {
  auto log = std::make_shared<CapturingSink::Log>();
  Pipeline p;
  for (int i = 0; i < 11; ++i) p.PushBack(std::make_unique<CapturingSink>(log));
  p.Send(Record());
  ASSERT_EQ(11u, log->Size());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(log->entries[i].moved) << i;
  EXPECT_TRUE(log->entries[10].moved);
}

TEST_F(PipelineTest, NullSinksAreIgnoredAndAssignmentFlushesOldSinks) {
  Pipeline p;
  p.PushBack(nullptr);
  p.PushFront(nullptr);
  EXPECT_EQ(0u, p.Size());
  p.PushBack(std::make_unique<JournalSink>(&journal_, "old", true, true));
  Pipeline q(std::make_unique<JournalSink>(&journal_, "new", true));
  p = std::move(q);
  EXPECT_EQ((std::vector<std::string>{"old:flush"}), journal_);
  EXPECT_EQ(1u, p.Size());
  EXPECT_EQ(0u, q.Size());
}

TEST_F(PipelineTest, CopyingSendClonesOnceAndLeavesTheRecord) {
  auto log = std::make_shared<CapturingSink::Log>();
  Pipeline p(std::make_unique<CapturingSink>(log));
  const LogRecord r = Record();
  p.Send(r);
  EXPECT_FALSE(r.IsEmpty());
  ASSERT_EQ(1u, log->Size());
  EXPECT_TRUE(log->entries[0].moved);
}

TEST_F(PipelineTest, MessageTypeMaskAndNestedPipeline) {
  auto log = std::make_shared<CapturingSink::Log>();
  auto errors = std::make_unique<CapturingSink>(log);
  errors->typeMask = 4;
  for (int type = 0; type < 6; ++type) {
    LogRecord r = Record();
    r.SetMessageType(type);
    EXPECT_EQ(type == 2, errors->Check(r)) << type;
  }
  auto inner = std::make_unique<Pipeline>(std::move(errors));
  LogRecord r = Record();
  EXPECT_TRUE(inner->Check(r));
  Pipeline outer(std::move(inner));
  outer.Send(std::move(r));
  EXPECT_EQ(0u, log->Size());
}

}  // namespace
}  // namespace log
}  // namespace vuri
