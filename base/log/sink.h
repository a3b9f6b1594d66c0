#pragma once

// Sinks consume finished records; a pipeline is an ordered list of owned
// sinks and is itself a sink. Several threads may Send through one pipeline
// at once; changing a pipeline (PushBack, PushFront, Clear, assignment) must
// not overlap any other use of it.

#include <cstdint>
#include <deque>
#include <memory>

#include "base/export.h"
#include "base/log/log_record.h"

namespace vuri {
namespace log {

class VURI_EXPORT Sink {
 public:
  virtual ~Sink();
  // Consumes a copy; the caller's record stays as it was.
  virtual void Send(const LogRecord& record) = 0;
  // Consumes the record; the sink may take it over.
  virtual void Send(LogRecord&& record) = 0;
  // Writes out whatever the sink holds back.
  virtual void Flush();
  // Whether the sink wants the record.
  virtual bool Check(const LogRecord& record) const;
};

// The accepted message types as a bit mask; all types at first.
class VURI_EXPORT MessageTypeFilter {
 public:
  std::uint64_t typeMask = ~std::uint64_t{0};
};

class VURI_EXPORT FilteredSink : public Sink, public MessageTypeFilter {
 public:
  // True when bit (message type modulo 32) of the mask is set.
  bool Check(const LogRecord& record) const override;
};

class VURI_EXPORT Pipeline : public Sink {
 public:
  Pipeline();
  explicit Pipeline(std::unique_ptr<Sink> sink);
  Pipeline(std::unique_ptr<Sink> first, std::unique_ptr<Sink> second);
  Pipeline(Pipeline&& other) noexcept;
  Pipeline& operator=(Pipeline&& other) noexcept;
  ~Pipeline() override;

  void PushBack(std::unique_ptr<Sink> sink);
  void PushFront(std::unique_ptr<Sink> sink);
  // Flushes every sink (each failure contained), then destroys them.
  void Clear() noexcept;

  // Clones the record once (none when the pipeline is empty) and sends it.
  void Send(const LogRecord& record) override;
  // Offers the record to every accepting sink: all but the last get it by
  // constant reference, the last takes it over. Never throws.
  void Send(LogRecord&& record) override;
  void Flush() override;

  std::size_t Size() const noexcept { return sinks_.size(); }
  bool Empty() const noexcept { return sinks_.empty(); }
  const std::deque<std::unique_ptr<Sink>>& Sinks() const noexcept { return sinks_; }

 private:
  std::deque<std::unique_ptr<Sink>> sinks_;
};

// Forwards to a sink it refers to (not owned); passes its exceptions on.
class VURI_EXPORT NestedSink : public Sink {
 public:
  explicit NestedSink(Sink* target) noexcept : inner(target) {}
  void Send(const LogRecord& record) override;
  void Send(LogRecord&& record) override;

  Sink* inner;
};

// Feeds a shared pipeline, so that one pipeline serves several places.
// Without a pipeline it drops every record.
class VURI_EXPORT PipelineSink : public FilteredSink {
 public:
  PipelineSink() = default;
  explicit PipelineSink(Pipeline&& pipeline);
  explicit PipelineSink(std::shared_ptr<Pipeline> pipeline) noexcept;
  PipelineSink(PipelineSink&& other) noexcept;
  PipelineSink& operator=(PipelineSink&& other) noexcept;

  void Send(const LogRecord& record) override;
  void Send(LogRecord&& record) override;
  void Flush() override;

  std::shared_ptr<Pipeline> pipeline;
};

}  // namespace log
}  // namespace vuri
