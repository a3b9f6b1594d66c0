#include "base/log/async_sink.h"

#include <pthread.h>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/log/error_log.h"
#include "base/log/log_clock.h"
#include "base/log/logger.h"

namespace vuri {
namespace log {
namespace {

thread_local const AsyncSinkData* t_writer_of = nullptr;

bool SendToTarget(AsyncSinkData& data, LogRecord&& record) {
  try {
    data.target->Send(std::move(record));
    return true;
  } catch (const Exception& e) {
    ErrorMsg(L"Исключение при отправке из AsyncSink: " + e.ErrorMessage());
  } catch (const std::exception& e) {
    ErrorMsg(L"Исключение при отправке из AsyncSink: " + DecodeExceptionMessage(BinaryStringView(e.what())));
  } catch (...) {
    ErrorMsg(StringView(L"Исключение при отправке из AsyncSink: неизвестная ошибка"));
  }
  return false;
}

bool DrainAsyncQueue(AsyncSinkData& data) {
  std::vector<LogRecord> batch;
  std::uint64_t missed = 0;
  {
    std::lock_guard<std::mutex> lock(data.queueMutex);
    batch.swap(data.queue);
    data.queuedCost = 0;
    missed = data.missedCount;
    data.missedCount = 0;
  }
  if (batch.empty()) return false;
  for (LogRecord& record : batch) {
    if (!SendToTarget(data, std::move(record))) break;
  }
  if (missed != 0) {
    LogRecord report = MakeLogRecord(logging::kLogMinimal, missed, L" log records missed due to AsyncSink overflow");
    // With logging switched off the report is empty and is not handed on.
    if (!report.IsEmpty()) {
      report.SetMessageType(kMessageWarning);
      SendToTarget(data, std::move(report));
    }
  }
  return true;
}

void FlushTarget(AsyncSinkData& data) {
  try {
    data.target->Flush();
  } catch (...) {
  }
}

std::int64_t UtcSeconds() { return CurrentLogClock().UtcMicroseconds() / 1000000; }

void AsyncSinkWriterThread(std::shared_ptr<AsyncSinkData> data) {
  ::pthread_setname_np(::pthread_self(), "LogSink");
  t_writer_of = data.get();
  Logger::Instance().SetThreadPipeline(data->threadPipeline, RecordFilter());
  std::int64_t last_flush = UtcSeconds();
  while (!data->stopRequested.load()) {
    const std::int64_t elapsed = UtcSeconds() - last_flush;
    if (!DrainAsyncQueue(*data) && elapsed * 1000000 > data->period.count()) {
      FlushTarget(*data);
      last_flush = UtcSeconds();
    }
    {
      std::unique_lock<std::mutex> lock(data->wakeMutex);
      data->wake.wait_for(lock, std::chrono::milliseconds(100),
                          [&data] { return data->flushRequested.load() || data->stopRequested.load(); });
    }
    if (data->flushRequested.load()) {
      DrainAsyncQueue(*data);
      FlushTarget(*data);
      std::lock_guard<std::mutex> lock(data->wakeMutex);
      data->flushRequested.store(false);
      ++data->flushServed;
      data->flushed.notify_all();
    }
  }
  DrainAsyncQueue(*data);
  FlushTarget(*data);
  Logger::Instance().SetThreadPipeline(std::shared_ptr<Pipeline>(), RecordFilter());
  t_writer_of = nullptr;
}

}  // namespace

AsyncSink::AsyncSink(std::chrono::microseconds period, std::unique_ptr<Sink> target,
                     std::shared_ptr<Pipeline> thread_pipeline)
    : data_(std::make_shared<AsyncSinkData>()) {
  data_->period = period;
  data_->target = std::move(target);
  data_->threadPipeline = std::move(thread_pipeline);
}

AsyncSink::~AsyncSink() {
  if (started_.load()) {
    {
      std::lock_guard<std::mutex> lock(data_->wakeMutex);
      data_->stopRequested.store(true);
      data_->wake.notify_all();
    }
    if (writer_.joinable()) writer_.join();
  }
}

void AsyncSink::StartWriter() {
  std::lock_guard<std::mutex> lock(startMutex_);
  if (started_.load()) return;
  writer_ = std::thread(&AsyncSinkWriterThread, data_);  // throws std::system_error (EAGAIN)
  started_.store(true);
}

void AsyncSink::Send(const LogRecord& record) { Send(record.Clone()); }

void AsyncSink::Send(LogRecord&& record) {
  if (!started_.load()) StartWriter();
  const std::uint64_t cost = record.Message().size() * 4;
  std::lock_guard<std::mutex> lock(data_->queueMutex);
  if (data_->queuedCost + cost > kMaxQueuedCost - 1 || data_->queue.size() >= kMaxQueuedRecords) {
    ++data_->missedCount;
    return;
  }
  data_->queue.push_back(std::move(record));
  data_->queuedCost += cost;
}

void AsyncSink::Flush() {
  if (t_writer_of == data_.get()) {
    DrainAsyncQueue(*data_);
    return;
  }
  if (!started_.load()) return;
  std::lock_guard<std::mutex> start_lock(startMutex_);
  std::unique_lock<std::mutex> lock(data_->wakeMutex);
  const std::uint64_t served = data_->flushServed;
  data_->flushRequested.store(true);
  data_->wake.notify_all();
  data_->flushed.wait(lock, [this, served] { return data_->flushServed != served; });
}

bool AsyncSink::Check(const LogRecord& record) const { return data_->target->Check(record); }

}  // namespace log
}  // namespace vuri
