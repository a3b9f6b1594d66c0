#include "base/log/binary_package.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"
#include "tests/support/hex_dump.h"

namespace vuri {
namespace log {
namespace {

namespace fs = std::filesystem;

using vuri::testing::Hex;

std::string Encode(const LogRecord& r) {
  bs::MemoryStream s;
  bs::BinarySerialization<LogRecord>::ImplSerialize(s, r);
  return s.Release();
}

class BinaryPackageTest : public ::testing::Test {
 protected:
  BinaryPackageTest() {
    detail::ResetBinaryTextEncodingChoice();
    folder_ = env_.settings->Folder() + "/packages";
    env_.clock.SetLocal(2024, 3, 15, 10, 20, 30, 500000);
  }
  ~BinaryPackageTest() override { detail::ResetBinaryTextEncodingChoice(); }

  LogRecord Record(const std::wstring& text) { return LogRecord::Create(logging::kLogMinimal, text); }
  void WriteRaw(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Frame(const std::string& record) {
    std::string frame(8, '\0');
    for (int i = 0; i < 8; ++i) frame[i] = static_cast<char>(static_cast<std::uint64_t>(record.size()) >> (8 * i));
    return frame + record;
  }

  testing::LogTestEnvironment env_;
  std::string folder_;
};

TEST_F(BinaryPackageTest, MinimalRecordLayout) {
  LogRecord r = LogRecord::CreateEmpty();
  r.SetMessage(L"abc");
  const std::string bytes = Encode(r);
  // text, tag 1 with 21 bytes, tags 5, 6, 83, 0 (no contexts)
  ASSERT_EQ(4u + 3 + 1 + 21 + 1 + 8 + 1 + 4 + 1 + 1 + 1, bytes.size()) << Hex(bytes);
  EXPECT_EQ("03 00 00 00 61 62 63 01", Hex(bytes.substr(0, 8)));
  EXPECT_EQ(1, bytes[7]);
  EXPECT_EQ(5, bytes[29]);
  EXPECT_EQ(6, bytes[38]);
  EXPECT_EQ(83, bytes[43]);
  EXPECT_EQ(0, bytes.back());
  LogRecord with_contexts = Record(L"abc");
  const std::string full = Encode(with_contexts);
  EXPECT_EQ(3, full[29]);
  EXPECT_EQ(4, full[38]);
}

TEST_F(BinaryPackageTest, TextEncodingChoice) {
  const struct {
    bool utf8;
    const wchar_t* text;
    const char* hex;
  } cases[] = {{false, L"abc", "03 00 00 00 61 62 63"},
               {true, L"abc", "04 00 00 00 61 62 63 98"},
               {false, L"Я\u20AC\u4E2D", "03 00 00 00 DF 88 3F"}};
  for (const auto& c : cases) {
    detail::ResetBinaryTextEncodingChoice();
    env_.settings->utf8 = c.utf8;
    LogRecord r = LogRecord::CreateEmpty();
    r.SetMessage(c.text);
    const std::string bytes = Encode(r);
    const std::size_t n = std::string(c.hex).size() / 3 + 1;
    EXPECT_EQ(c.hex, Hex(bytes.substr(0, n))) << c.utf8;
  }
}

TEST_F(BinaryPackageTest, RoundTripOfEveryField) {
  env_.settings->utf8 = true;
  auto ctx = ThreadContext::CloneCurrent();
  ctx->ContextId = 4294967297LL;
  ctx->ContextCode = -7;
  ctx->ThreadNumber = 12;
  ctx->SetUuid(L"01234567-89ab-cdef-0123-456789abcdef");
  ctx->SetRequestUuid(L"11111111-2222-3333-4444-555555555555");
  ctx->SetSessionId(std::wstring(39, L'q'));
  detail::AssignText(ctx->MethodName, L"Метод.Вызов");
  ctx->MethodId = 42;
  detail::AssignText(ctx->FirstLabel, L"first");
  detail::AssignText(ctx->SecondLabel, L"second");
  const auto scope = ThreadContext::SetScopedWithThreadId(ImmutablePtr<ThreadContext>(std::move(ctx)));
  LogRecord r = Record(L"Сообщение");
  r.SetUserMessage(L"для пользователя");
  r.SetMessageType(2);
  r.SetLogRecordType(21);
  r.SetResponseStatus(-3);
  r.SetExecPeriod(LogDuration{15, 99});
  r.SetTaskFinished();
  r.SetFatalError();
  r.SetExternalAccessError();
  bs::MemoryStream s;
  bs::BinarySerialization<LogRecord>::ImplSerialize(s, r);
  LogRecord back;
  bs::BinarySerialization<LogRecord>::ImplDeserialize(s, back);
  ASSERT_FALSE(back.IsEmpty());
  EXPECT_EQ(r.Message().to_string(), back.Message().to_string());
  EXPECT_EQ(L"для пользователя", back.UserMessage().to_string());
  EXPECT_EQ(r.Timestamp().Time, back.Timestamp().Time);
  EXPECT_EQ(r.Timestamp().Monotonic, back.Timestamp().Monotonic);
  EXPECT_EQ(r.Timestamp().UtcOffset, back.Timestamp().UtcOffset);
  EXPECT_EQ(2, back.MessageType());
  EXPECT_EQ(21, back.LogRecordType());
  EXPECT_EQ(1, back.GetLogLevel());
  EXPECT_EQ(-3, *back.ResponseStatus());
  EXPECT_EQ(15, back.ExecPeriod()->Milliseconds);
  EXPECT_EQ(99, back.ExecPeriod()->Monotonic);
  EXPECT_TRUE(back.IsTaskFinished() && back.IsFatalError() && back.IsExternalAccessError());
  const ThreadContext& t = *back.GetThreadContext();
  const ThreadContext& o = *r.GetThreadContext();
  EXPECT_EQ(1, t.ContextId);  // only the low 32 bits travel
  EXPECT_EQ(o.ThreadId, t.ThreadId);
  EXPECT_EQ(o.ContextCode, t.ContextCode);
  EXPECT_EQ(o.ThreadNumber, t.ThreadNumber);
  EXPECT_TRUE(o.Uuid == t.Uuid);
  EXPECT_TRUE(o.RequestUuid == t.RequestUuid);
  EXPECT_TRUE(StringView(t.SessionId.data()) == StringView(o.SessionId.data()));
  EXPECT_EQ(L"Метод.Вызов", StringView(t.MethodName.data()).to_string());
  EXPECT_EQ(42, t.MethodId);
  EXPECT_EQ(L"second", StringView(t.SecondLabel.data()).to_string());
  EXPECT_EQ(r.GetGlobalContext()->ProcessId, back.GetGlobalContext()->ProcessId);
  EXPECT_TRUE(t.IsFrozen());
}

TEST_F(BinaryPackageTest, FramesOfBadLengthEndReading) {
  const std::string good = Frame(Encode(Record(L"good")));
  const struct {
    const char* name;
    std::string bytes;
    std::size_t records;
  } cases[] = {
      {"length 0", good + std::string(8, '\0') + good, 1},
      {"length above the limit", good + Frame(std::string()).replace(0, 8, std::string("\x00\x00\xA0\x00\x00\x00\x00\x00", 8)) + good, 1},
      {"short length", good + std::string(3, '\1'), 1},
  };
  for (const auto& c : cases) {
    const std::string path = folder_ + "/case.logpack2";
    WriteRaw(path, c.bytes);
    {
      BinaryFileSource source(path);
      EXPECT_EQ(c.records, source.ReadAll().size()) << c.name;
      EXPECT_FALSE(source.ReadToCleanEnd()) << c.name;
    }
    EXPECT_TRUE(fs::exists(path)) << c.name << ": a damaged package stays";
    fs::remove(path);
  }
}

// Lengths inside a record are checked before memory is taken for them: a
// package of a few bytes must not make the reader allocate gigabytes.
TEST_F(BinaryPackageTest, DeclaredLengthsBeyondTheFrameAreDamage) {
  const std::string good = Encode(Record(L"good"));
  std::string long_user_text = Encode(Record(L"x"));
  long_user_text.insert(long_user_text.size() - 1, std::string("\x10\x00\x00\x9f\x00", 5));
  const struct {
    const char* name;
    std::string record;
    const wchar_t* logged;
  } cases[] = {
      {"message length 4 GiB in a 4-byte frame", std::string(4, '\xff'), L"больше предельной длины записи"},
      {"message length just above the record limit", std::string("\x00\x00\xa0\x00", 4) + good,
       L"больше предельной длины записи"},
      {"message length within the limit, beyond the frame", std::string("\xff\xff\x9f\x00", 4) + "abc",
       L"Не удалось десериализовать запись логов из потока: "},
      {"user message longer than the frame", long_user_text, L"Не удалось десериализовать запись логов из потока: "},
      {"time stamp with month 13", good.substr(0, 9) + std::string("\xe8\x07\x0d", 3) + good.substr(12),
       L"Неверная метка времени записи логов"},
  };
  for (const auto& c : cases) {
    std::istringstream in(Frame(c.record) + Frame(good));
    LogRecord r;
    EXPECT_EQ(detail::PackageFrame::kDamaged, detail::ReadPackageRecord(in, r)) << c.name;
    EXPECT_TRUE(r.IsEmpty()) << c.name;
    ASSERT_FALSE(env_.log->Messages().empty()) << c.name;
    EXPECT_NE(std::wstring::npos, env_.log->Messages().back().find(c.logged))
        << c.name << ": " << env_.log->Messages().back();
    EXPECT_EQ(detail::PackageFrame::kRecord, detail::ReadPackageRecord(in, r)) << c.name << ": the next frame";
    EXPECT_EQ(L"good", r.Message().to_string()) << c.name;
  }
}

TEST_F(BinaryPackageTest, DamagedRecordIsLoggedAndReadingGoesOn) {
  std::string broken = Encode(Record(L"broken"));
  broken.resize(6);  // the text is cut inside
  const std::string path = folder_ + "/damaged.logpack2";
  WriteRaw(path, Frame(Encode(Record(L"one"))) + Frame(broken) + Frame(Encode(Record(L"three"))));
  BinaryFileSource source(path);
  EXPECT_EQ(1u, source.ReadAll().size());
  EXPECT_NE(std::wstring::npos,
            env_.log->Messages().back().find(L"Не удалось десериализовать запись логов из потока: "));
  LogRecord after = source.ReadNext();
  EXPECT_EQ(L"three", after.Message().to_string());
}

TEST_F(BinaryPackageTest, PackageIsDeletedOnlyAfterACleanRead) {
  std::string path;
  {
    auto sink = BinaryFileSink::CreateNewInFolder(folder_);
    ASSERT_TRUE(sink->IsValid());
    path = sink->Path();
    sink->Send(Record(L"one"));
    sink->Send(Record(L"two"));
  }
  {
    BinaryFileSource source(path);
    EXPECT_EQ(L"one", source.ReadNext().Message().to_string());
  }
  EXPECT_TRUE(fs::exists(path)) << "read in part: kept";
  {
    BinaryFileSource source(path);
    const auto records = source.ReadAll();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(L"two", records[1].Message().to_string());
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(BinaryPackageTest, OversizedRecordIsCutToWhatTheReaderAccepts) {
  std::string path;
  {
    auto sink = BinaryFileSink::CreateNewInFolder(folder_);
    path = sink->Path();
    sink->Send(Record(std::wstring(11 * 1024 * 1024, L'z')));
  }
  EXPECT_NE(std::wstring::npos, env_.log->Messages().back().find(L"обрезано"));
  BinaryFileSource source(path);
  LogRecord r = source.ReadNext();
  ASSERT_FALSE(r.IsEmpty());
  EXPECT_LT(r.Message().size(), 11u * 1024 * 1024);
  EXPECT_GT(r.Message().size(), 10485000u);
  EXPECT_EQ(L" ...", r.Message().right(4).to_string());
}

TEST_F(BinaryPackageTest, NamesAndFolderOperations) {
  auto a = BinaryFileSink::CreateNewInFolder(folder_);
  auto b = BinaryFileSink::CreateNewInFolder(folder_);
  EXPECT_EQ("2024-03-15T102030.500-0.logpack2", fs::path(a->Path()).filename().string());
  EXPECT_EQ("2024-03-15T102030.500-1.logpack2", fs::path(b->Path()).filename().string());
  b.reset();
  {
    BinaryFileSource free = BinaryFileSource::OpenFreeInFolder(folder_);
    EXPECT_TRUE(free.IsValid());
    EXPECT_EQ(a->Path().substr(0, a->Path().size() - 11) + "-1.logpack2", free.Path());
  }
  // A second package besides the live one, then delete what is free.
  WriteRaw(folder_ + "/2024-03-15T102031-0.logpack2", "");
  DeleteBinaryPackages(folder_);
  EXPECT_TRUE(fs::exists(a->Path()));
  EXPECT_FALSE(fs::exists(folder_ + "/2024-03-15T102031-0.logpack2"));
}

TEST_F(BinaryPackageTest, DeleteOldByNameAge) {
  for (const char* name : {"2024-03-01T000000-0.logpack2", "2024-03-02T000000-0.logpack2",
                           "2024-03-03T000000.123-7.logpack2", "not-a-date.logpack2", "2024-03-15T102000-0.logpack2"}) {
    WriteRaw(folder_ + "/" + name, "");
  }
  const DateTimeDelta day(boost::posix_time::hours(24));
  EXPECT_FALSE(BinaryFileSink::DeleteOldInFolder(folder_, DateTimeDelta(), 5));
  EXPECT_FALSE(BinaryFileSink::DeleteOldInFolder(folder_, DateTimeDelta(boost::posix_time::hours(-24)), 5));
  EXPECT_FALSE(BinaryFileSink::DeleteOldInFolder(folder_, day, 0));
  // The oldest, 2024-03-01 00:00, is 14 days and 10 hours before now.
  EXPECT_FALSE(BinaryFileSink::DeleteOldInFolder(folder_, DateTimeDelta(boost::posix_time::hours(15 * 24)), 5));
  EXPECT_TRUE(BinaryFileSink::DeleteOldInFolder(folder_, day, 2));
  int left = 0;
  for (auto& e : fs::directory_iterator(folder_)) left += e.path().extension() == ".logpack2";
  EXPECT_EQ(3, left);
  EXPECT_TRUE(BinaryFileSink::DeleteOldInFolder(folder_, day, 5));
  EXPECT_TRUE(fs::exists(folder_ + "/not-a-date.logpack2"));
  EXPECT_TRUE(fs::exists(folder_ + "/2024-03-15T102000-0.logpack2"));
}

}  // namespace
}  // namespace log
}  // namespace vuri
