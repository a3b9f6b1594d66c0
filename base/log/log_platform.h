#pragma once

// Process and thread facts that log records and contexts carry.

#include <cstdint>
#include <string>

#include "base/export.h"

namespace vuri {
namespace log {
namespace detail {

VURI_EXPORT std::int64_t CurrentProcessId() noexcept;
// The system id of the calling thread.
VURI_EXPORT std::int64_t CurrentThreadId() noexcept;
// The name of the calling thread (empty when it cannot be read).
VURI_EXPORT std::wstring CurrentThreadName() noexcept;
// Resident memory of the process in bytes; 0 when it cannot be read.
VURI_EXPORT std::uint64_t ProcessMemoryUsage() noexcept;

}  // namespace detail
}  // namespace log
}  // namespace vuri
