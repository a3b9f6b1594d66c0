#include "base/log/default_pipelines.h"

#include "base/log/file_sink.h"
#include "base/log/log_file.h"
#include "base/log/log_settings.h"
#include "base/log/logger.h"
#include "base/log/std_stream_sink.h"

namespace vuri {
namespace log {
namespace {

std::wstring Prefixed(const std::wstring& base) {
  const std::wstring& prefix = logging::LogFilePrefix();
  return prefix.empty() ? base : prefix + L"-" + base;
}

}  // namespace

std::shared_ptr<Pipeline> CreateDefaultGlobalPipeline() {
  auto pipeline = std::make_shared<Pipeline>();
  std::unique_ptr<Sink> main_sink = Redirection::Instance().CreateSink(Formatter());
  FilteredSink* filtered = static_cast<FilteredSink*>(main_sink.get());
  if (!main_sink) {
    const std::wstring folder = logging::LogDirectory();
    std::wstring events, errors;
    logging::RpcEvents::Name(events);
    logging::RpcErrors::Name(errors);
    auto events_sink = std::make_unique<FileSink>(folder, events, L"log", true, 0);
    auto errors_sink = std::make_unique<FileSink>(folder, errors, L"log", true, 0);
    errors_sink->typeMask = 4;
    pipeline->PushBack(std::move(errors_sink));
    filtered = events_sink.get();
    main_sink = std::move(events_sink);
  }
  filtered->typeMask = 7;
  pipeline->PushBack(std::move(main_sink));
  auto& registry = GetBuildSinkCallbacks();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (auto& entry : registry.callbacks) {
    try {
      pipeline->PushBack(entry.second());
    } catch (...) {
    }
  }
  return pipeline;
}

std::shared_ptr<Pipeline> CreatePrefixedThreadPipeline(const StringView& prefix) {
  auto pipeline = std::make_shared<Pipeline>();
  std::unique_ptr<Sink> main_sink = Redirection::Instance().CreateSink(Formatter());
  FilteredSink* filtered = static_cast<FilteredSink*>(main_sink.get());
  if (!main_sink) {
    const std::wstring folder = logging::LogDirectory();
    const std::wstring head = prefix.to_string();
    auto events_sink = std::make_unique<FileSink>(folder, Prefixed(head + L"events"), L"log", true, 0);
    auto errors_sink = std::make_unique<FileSink>(folder, Prefixed(head + L"errors"), L"log", true, 0);
    if (CurrentLogSettings()->AsyncFileLogs()) {
      events_sink->SetAsync();
      errors_sink->SetAsync();
    }
    errors_sink->typeMask = 4;
    pipeline->PushBack(std::move(errors_sink));
    filtered = events_sink.get();
    main_sink = std::move(events_sink);
  }
  filtered->typeMask = 7;
  pipeline->PushBack(std::move(main_sink));
  return pipeline;
}

}  // namespace log
}  // namespace vuri
