#include "base/log/sink.h"

#include <new>

namespace vuri {
namespace log {

Sink::~Sink() = default;
void Sink::Flush() {}
bool Sink::Check(const LogRecord&) const { return true; }

bool FilteredSink::Check(const LogRecord& record) const {
  const unsigned bit = static_cast<unsigned>(record.MessageType()) % 32u;
  return (typeMask >> bit) & 1u;
}

Pipeline::Pipeline() = default;

Pipeline::Pipeline(std::unique_ptr<Sink> sink) { PushBack(std::move(sink)); }

Pipeline::Pipeline(std::unique_ptr<Sink> first, std::unique_ptr<Sink> second) {
  PushBack(std::move(first));
  PushBack(std::move(second));
}

Pipeline::Pipeline(Pipeline&& other) noexcept : sinks_(std::move(other.sinks_)) { other.sinks_.clear(); }

Pipeline& Pipeline::operator=(Pipeline&& other) noexcept {
  if (this != &other) {
    Clear();
    sinks_ = std::move(other.sinks_);
    other.sinks_.clear();
  }
  return *this;
}

Pipeline::~Pipeline() { Clear(); }

void Pipeline::PushBack(std::unique_ptr<Sink> sink) {
  if (sink) sinks_.push_back(std::move(sink));
}

void Pipeline::PushFront(std::unique_ptr<Sink> sink) {
  if (sink) sinks_.push_front(std::move(sink));
}

void Pipeline::Clear() noexcept {
  Flush();
  while (!sinks_.empty()) sinks_.pop_front();
}

void Pipeline::Send(const LogRecord& record) {
  if (sinks_.empty() || record.IsEmpty()) return;
  LogRecord copy;
  try {
    copy = record.Clone();
  } catch (...) {
    return;
  }
  Send(std::move(copy));
}

void Pipeline::Send(LogRecord&& record) {
  if (sinks_.empty() || record.IsEmpty()) return;
  Sink* local[10];
  std::unique_ptr<Sink*[]> heap;
  Sink** accepted = local;
  if (sinks_.size() > 10) {
    heap.reset(new (std::nothrow) Sink*[sinks_.size()]);
    if (!heap) return;
    accepted = heap.get();
  }
  std::size_t count = 0;
  for (const auto& sink : sinks_) {
    bool wanted = false;
    try {
      wanted = sink->Check(record);
    } catch (...) {
      wanted = false;
    }
    if (wanted) accepted[count++] = sink.get();
  }
  if (count == 0) return;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    try {
      accepted[i]->Send(static_cast<const LogRecord&>(record));
    } catch (...) {
    }
  }
  try {
    accepted[count - 1]->Send(std::move(record));
  } catch (...) {
  }
}

void Pipeline::Flush() {
  for (const auto& sink : sinks_) {
    try {
      sink->Flush();
    } catch (...) {
    }
  }
}

void NestedSink::Send(const LogRecord& record) { inner->Send(record); }
void NestedSink::Send(LogRecord&& record) { inner->Send(std::move(record)); }

PipelineSink::PipelineSink(Pipeline&& p) : pipeline(std::make_shared<Pipeline>(std::move(p))) {}

PipelineSink::PipelineSink(std::shared_ptr<Pipeline> p) noexcept : pipeline(std::move(p)) {}

PipelineSink::PipelineSink(PipelineSink&& other) noexcept : pipeline(std::move(other.pipeline)) {}

PipelineSink& PipelineSink::operator=(PipelineSink&& other) noexcept {
  if (this != &other) pipeline = std::move(other.pipeline);
  return *this;
}

void PipelineSink::Send(const LogRecord& record) {
  if (!pipeline || pipeline->Empty() || record.IsEmpty()) return;
  LogRecord copy;
  try {
    copy = record.Clone();
  } catch (...) {
    return;
  }
  pipeline->Send(std::move(copy));
}

void PipelineSink::Send(LogRecord&& record) {
  if (pipeline) pipeline->Send(std::move(record));
}

void PipelineSink::Flush() {
  if (pipeline) pipeline->Flush();
}

}  // namespace log
}  // namespace vuri
