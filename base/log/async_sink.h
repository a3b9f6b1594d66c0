#pragma once

// A sink that takes records off the caller's thread: Send only queues the
// record, and a writer thread named "LogSink" (started by the first Send)
// passes the queued records to the target sink, flushes it now and then and
// reports records dropped because the queue was full. Logging done on the
// writer thread goes to the thread pipeline given at construction.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/export.h"
#include "base/log/sink.h"

namespace vuri {
namespace log {

// State shared by an AsyncSink and its writer thread.
struct VURI_EXPORT AsyncSinkData {
  std::mutex queueMutex;
  std::unique_ptr<Sink> target;
  std::shared_ptr<Pipeline> threadPipeline;
  std::vector<LogRecord> queue;
  std::uint64_t queuedCost = 0;
  std::uint64_t missedCount = 0;
  std::chrono::microseconds period;
  std::atomic<bool> flushRequested{false};
  std::atomic<bool> stopRequested{false};
  // Wakes the writer early (flush or stop) and tells flushers it is done.
  std::mutex wakeMutex;
  std::condition_variable wake;
  std::condition_variable flushed;
  std::uint64_t flushServed = 0;
};

class VURI_EXPORT AsyncSink : public Sink {
 public:
  // Queued records at most, and the most bytes of message text queued.
  static constexpr std::size_t kMaxQueuedRecords = 60000;
  static constexpr std::uint64_t kMaxQueuedCost = 52428800;

  AsyncSink(std::chrono::microseconds period, std::unique_ptr<Sink> target,
            std::shared_ptr<Pipeline> thread_pipeline);
  // Stops the writer after it delivered every queued record and flushed.
  // Must not run on the writer thread.
  ~AsyncSink() override;

  void Send(const LogRecord& record) override;
  // Queues the record; a full queue drops it and counts it. Throws when the
  // writer thread cannot be started.
  void Send(LogRecord&& record) override;
  // Returns after the writer delivered everything queued before and flushed
  // the target. On the writer thread itself: delivers the queue only.
  void Flush() override;
  bool Check(const LogRecord& record) const override;

 private:
  void StartWriter();

  std::mutex startMutex_;
  std::thread writer_;
  std::atomic<bool> started_{false};
  std::shared_ptr<AsyncSinkData> data_;
};

}  // namespace log
}  // namespace vuri
