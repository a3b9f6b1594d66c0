#pragma once

// Test doubles for logging: a settable clock, settings with a per-test data
// folder, and a sink that keeps what it receives.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/log/log_clock.h"
#include "base/log/log_settings.h"
#include "base/log/logger.h"
#include "base/log/sink.h"

namespace vuri {
namespace log {
namespace testing {

// A clock that stands still until the test moves it.
class FakeLogClock final : public LogClock {
 public:
  std::int64_t UtcMicroseconds() const override { return utc_.load(); }
  int UtcOffsetMinutes() const override { return offset_.load(); }
  std::int64_t MonotonicReading() const override { return monotonic_.load(); }

  // Sets the local time to the given calendar moment.
  void SetLocal(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    const std::int64_t local = LocalMidnight(y, mo, d) + ((h * 60LL + mi) * 60 + s) * 1000000LL + us;
    utc_ = local - offset_.load() * 60000000LL;
  }
  void AdvanceMicros(std::int64_t us) {
    utc_ += us;
    monotonic_ += us * 1000;
  }
  void SetOffsetMinutes(int minutes) { offset_ = minutes; }
  void SetMonotonic(std::int64_t value) { monotonic_ = value; }

 private:
  std::atomic<std::int64_t> utc_{1700000000LL * 1000000};
  std::atomic<int> offset_{180};
  std::atomic<std::int64_t> monotonic_{(100LL << 32)};
};

// Settings answered from members; the data folder is a fresh temporary
// folder removed with the object.
class FakeLogSettings final : public LogSettings {
 public:
  FakeLogSettings() {
    char pattern[] = "/tmp/vuri_log_test_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    folder_ = made ? made : "/tmp/vuri_log_test_fallback";
  }
  ~FakeLogSettings() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::wstring LevelText() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return level;
  }
  bool AsyncFileLogs() const override { return async; }
  long long FileLogBufferSize() const override { return bufferSize; }
  int FileLogKeepDays() const override { return keepDays; }
  int FileLogPartsPerDay() const override { return partsPerDay; }
  bool Utf8BinarySerialization() const override { return utf8; }
  std::wstring ApplicationDataFolder() const override { return std::wstring(folder_.begin(), folder_.end()); }

  void SetLevel(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    level = text;
  }
  const std::string& Folder() const { return folder_; }

  std::atomic<bool> async{false};
  std::atomic<long long> bufferSize{5120};
  std::atomic<int> keepDays{5};
  std::atomic<int> partsPerDay{20};
  std::atomic<bool> utf8{false};

 private:
  mutable std::mutex mutex_;
  std::wstring level = L"отладочный";
  std::string folder_;
};

// Keeps a copy of every record it receives and how it received it.
class CapturingSink final : public FilteredSink {
 public:
  struct Entry {
    std::wstring message;
    int type;
    int level;
    bool moved;
  };
  struct Log {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::vector<LogRecord> records;
    int flushes = 0;
    std::vector<std::wstring> Messages() {
      std::lock_guard<std::mutex> lock(mutex);
      std::vector<std::wstring> out;
      for (const auto& e : entries) out.push_back(e.message);
      return out;
    }
    std::size_t Size() {
      std::lock_guard<std::mutex> lock(mutex);
      return entries.size();
    }
  };

  explicit CapturingSink(std::shared_ptr<Log> log, bool keep_records = false)
      : log_(std::move(log)), keep_(keep_records) {}

  void Send(const LogRecord& record) override { Add(record, false); }
  void Send(LogRecord&& record) override {
    Add(record, true);
    if (keep_) {
      std::lock_guard<std::mutex> lock(log_->mutex);
      log_->records.push_back(std::move(record));
    }
  }
  void Flush() override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    ++log_->flushes;
  }

 private:
  void Add(const LogRecord& record, bool moved) {
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->entries.push_back({record.Message().to_string(), record.MessageType(),
                             static_cast<int>(record.GetLogLevel()), moved});
  }
  std::shared_ptr<Log> log_;
  bool keep_;
};

// Installs a fake clock, fake settings and a capturing global pipeline for
// the life of the object, and puts the previous state back afterwards.
class LogTestEnvironment {
 public:
  LogTestEnvironment()
      : settings(std::make_shared<FakeLogSettings>()), log(std::make_shared<CapturingSink::Log>()) {
    SetLogClock(clockOwner);
    SetLogSettings(settings);
    previous_ = Logger::Instance().SetGlobalPipeline(
        std::make_shared<Pipeline>(std::make_unique<CapturingSink>(log)), true);
  }
  ~LogTestEnvironment() {
    // An empty pipeline, so that nothing reaches the files of the build folder.
    Logger::Instance().SetGlobalPipeline(std::make_shared<Pipeline>(), true);
    previous_.reset();
    SetLogSettings(nullptr);
    SetLogClock(nullptr);
  }
  std::wstring Folder() const { return std::wstring(settings->Folder().begin(), settings->Folder().end()); }

  std::shared_ptr<FakeLogClock> clockOwner = std::make_shared<FakeLogClock>();
  FakeLogClock& clock = *clockOwner;
  std::shared_ptr<FakeLogSettings> settings;
  std::shared_ptr<CapturingSink::Log> log;

 private:
  std::shared_ptr<Pipeline> previous_;
};

}  // namespace testing
}  // namespace log
}  // namespace vuri
