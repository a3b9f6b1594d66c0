#include "base/config/config_log.h"

#include <memory>
#include <mutex>

namespace vuri {
namespace config_log {
namespace {

struct Sink {
  LevelCheck check;
  LineWriter write;
};

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const Sink>& CurrentSink() {
  static std::shared_ptr<const Sink> sink;
  return sink;
}

std::shared_ptr<const Sink> TakeSink() {
  std::lock_guard<std::mutex> guard(SinkLock());
  return CurrentSink();
}

}  // namespace

void SetSink(LevelCheck check, LineWriter write) {
  std::shared_ptr<const Sink> sink;
  if (write) {
    sink = std::make_shared<const Sink>(Sink{std::move(check), std::move(write)});
  }
  std::lock_guard<std::mutex> guard(SinkLock());
  CurrentSink() = std::move(sink);
}

bool CheckLevel(int level) {
  std::shared_ptr<const Sink> sink = TakeSink();
  if (!sink) {
    return false;
  }
  return !sink->check || sink->check(level);
}

void Write(int level, const std::wstring& text) {
  std::shared_ptr<const Sink> sink = TakeSink();
  if (sink && (!sink->check || sink->check(level))) {
    sink->write(level, text);
  }
}

void ErrorMsg(const std::wstring& text) {
  std::shared_ptr<const Sink> sink = TakeSink();
  if (sink) {
    sink->write(kError, text);
  }
}

void WarningMsg(const std::wstring& text) {
  std::shared_ptr<const Sink> sink = TakeSink();
  if (sink) {
    sink->write(kWarning, text);
  }
}

}  // namespace config_log
}  // namespace vuri
