#include "base/log/log_archiver.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"

namespace vuri {
namespace logging {
namespace {

namespace fs = std::filesystem;
using log::testing::LogTestEnvironment;

class LogArchiverTest : public ::testing::Test {
 protected:
  LogArchiverTest() {
    env_.clock.SetLocal(2024, 1, 31, 12, 0, 0);
    logs_ = env_.settings->Folder() + "/logs";
    archiver_.folder = logs_;
    archiver_.archiveAfterDays = 7;
    archiver_.deleteArchivesAfterDays = 30;
  }
  void File(const std::string& relative, const std::string& text = "line\n") {
    const fs::path path = fs::path(logs_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  bool Exists(const std::string& relative) { return fs::exists(fs::path(logs_) / relative); }

  LogTestEnvironment env_;
  std::string logs_;
  LogArchiver archiver_;
};

TEST_F(LogArchiverTest, PacksDaysOldEnoughAndRemovesThem) {
  File("20240124/2024-01-24_events.log");
  File("20240124/2024-01-24_errors.log");
  File("20240124/nested/inner.log");
  File("20240125/2024-01-25_events.log");
  File("2024-01-01/x.log");
  File("202401010/x.log");
  File("20241301/x.log");
  archiver_.ArchiveLogs();
  EXPECT_TRUE(Exists("archives/logs_20240124.zip"));
  EXPECT_FALSE(Exists("20240124"));
  EXPECT_TRUE(Exists("20240125/2024-01-25_events.log"));
  EXPECT_TRUE(Exists("2024-01-01/x.log"));
  EXPECT_TRUE(Exists("202401010/x.log"));
  EXPECT_TRUE(Exists("20241301/x.log"));
  EXPECT_FALSE(Exists("archives/logs_tmp.zip"));
  EXPECT_THAT(env_.log->Messages(), ::testing::Contains(L"[LogArchiver] Archived logs to " +
                                                        std::wstring(logs_.begin(), logs_.end()) +
                                                        L"/archives/logs_20240124.zip"));
}

TEST_F(LogArchiverTest, ArchiveAfterZeroDaysTakesToday) {
  File("20240131/2024-01-31_events.log");
  archiver_.archiveAfterDays = 0;
  archiver_.ArchiveLogs();
  EXPECT_TRUE(Exists("archives/logs_20240131.zip"));
  EXPECT_FALSE(Exists("20240131"));
}

TEST_F(LogArchiverTest, ExistingArchiveIsKeptAndTheDayRemoved) {
  File("archives/logs_20240110.zip", "old archive");
  File("20240110/2024-01-10_events.log");
  File("20240111");
  fs::remove(fs::path(logs_) / "20240111");
  fs::create_directories(fs::path(logs_) / "20240111");  // a day without files
  archiver_.ArchiveLogs();
  EXPECT_FALSE(Exists("20240110"));
  std::ifstream in(fs::path(logs_) / "archives/logs_20240110.zip");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("old archive", text);
  EXPECT_TRUE(Exists("archives/logs_20240111.zip"));
  EXPECT_FALSE(Exists("20240111"));
}

TEST_F(LogArchiverTest, ExpiredArchivesAreDeleted) {
  File("archives/logs_20240101.zip");
  File("archives/logs_20240102.zip");
  File("archives/x20240101_zip");
  archiver_.ArchiveLogs();
  EXPECT_FALSE(Exists("archives/logs_20240101.zip"));
  EXPECT_FALSE(Exists("archives/x20240101_zip"));
  EXPECT_TRUE(Exists("archives/logs_20240102.zip"));
}

TEST_F(LogArchiverTest, ArchiveFolderIsCreatedEvenWithNothingToDo) {
  fs::create_directories(logs_);
  archiver_.ArchiveLogs();
  EXPECT_TRUE(Exists("archives"));
}

TEST_F(LogArchiverTest, DayStaysWhenItsArchiveCannotBeWritten) {
  File("20240101/2024-01-01_events.log");
  // Something that cannot be removed stands where the temporary archive goes.
  File("archives/logs_tmp.zip/blocker");
  archiver_.ArchiveLogs();
  EXPECT_TRUE(Exists("20240101/2024-01-01_events.log"));
  EXPECT_FALSE(Exists("archives/logs_20240101.zip"));
  EXPECT_THAT(env_.log->Messages(),
              ::testing::Contains(::testing::HasSubstr(L"[LogArchiver] Archive not created, day folder kept: ")));
}

TEST_F(LogArchiverTest, DayStaysWhenAFileCannotBeAddedOrTheArchiveCannotTakeItsName) {
  struct Case {
    const char* name;
    std::string day;
    std::string blocker;  // created before the run
    const wchar_t* message;
  } cases[] = {
      {"a file name the archive cannot carry", "20240102", "20240102/\xe4\xb8\xad.log",
       L"[LogArchiver] Archive not complete, day folder kept: "},
      {"a folder where the archive goes", "20240103", "archives/logs_20240103.zip/blocker",
       L"[LogArchiver] Archive not complete, day folder kept: "},
  };
  for (const Case& c : cases) {
    File(c.day + "/" + c.day + "_events.log");
    File(c.blocker);
    env_.log->entries.clear();
    archiver_.ArchiveLogs();
    EXPECT_TRUE(Exists(c.day + "/" + c.day + "_events.log")) << c.name;
    EXPECT_FALSE(Exists("archives/logs_tmp.zip")) << c.name;
    EXPECT_THAT(env_.log->Messages(), ::testing::Contains(::testing::HasSubstr(c.message))) << c.name;
    fs::remove_all(fs::path(logs_) / c.day);
    fs::remove_all(fs::path(logs_) / "archives");
  }
}

}  // namespace
}  // namespace logging
}  // namespace vuri
