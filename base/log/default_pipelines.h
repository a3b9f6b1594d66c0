#pragma once

// The pipelines the logger uses when nobody installed one: an "errors" file
// (errors only) and an "events" file (information, warnings and errors) in
// the log directory, or the standard-output sink when logging is redirected.

#include <memory>

#include "base/export.h"
#include "base/log/sink.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace log {

// Errors file (mask 4), events file (mask 7), then the sinks of the
// build-sink callbacks; redirected: the standard-output sink (mask 7), then
// the callback sinks.
VURI_EXPORT std::shared_ptr<Pipeline> CreateDefaultGlobalPipeline();
// The files <prefix>events and <prefix>errors (the log-file prefix rule
// applied), written asynchronously when the settings ask for it.
VURI_EXPORT std::shared_ptr<Pipeline> CreatePrefixedThreadPipeline(const StringView& prefix);

}  // namespace log
}  // namespace vuri
