#pragma once

// Which log entries answer the operator's request for the client's logs:
// for each of the last `days` days, today first, the first entry of the log
// folder whose path holds the day as "%Y%m%d". The number of days is
// clamped to kMaxLogDays, so a request cannot make the walk run for
// billions of days. Any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/datetime/date_time.h"

namespace vuri {
namespace farhand {
namespace files {

constexpr std::int32_t kMaxLogDays = 31;

// The absolute paths to send; nothing (with "There is no entries in %1%")
// when the folder lists nothing.
std::vector<std::string> CollectLogFiles(const std::string& folder, const ::vuri::DateTime& now, std::int32_t days,
                                         bool* folder_empty = nullptr);

}  // namespace files
}  // namespace farhand
}  // namespace vuri
