#pragma once

// The process-wide offset from UTC: local time minus UTC. It is read from the
// operating system once while the library loads and may be replaced at
// start-up; it is not followed afterwards. Plain data without a lock: set it
// only while no other thread uses the date and time functions.

#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/datetime/time.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

VURI_EXPORT void SetUTCDifference(int hours);
VURI_EXPORT void SetUTCOffset(const TimeDelta& offset);

// Whole hours of the offset, truncated toward zero.
VURI_EXPORT int UTCDifference();
VURI_EXPORT TimeDelta UTCOffset();
VURI_EXPORT boost::posix_time::time_duration UTCOffsetPosix();
VURI_EXPORT int UTCOffsetInMinutes();
// "+03", "+0530", "-0030": a view of a process-wide buffer that the next set
// rewrites.
VURI_EXPORT StringView UTCOffsetStr();
// "+03:00", "+05:30", "-00:30", likewise.
VURI_EXPORT StringView UTCOffsetStrWithMinutes();

namespace detail {

// Microseconds since 1970-01-01 00:00 UTC from the system clock.
VURI_EXPORT std::int64_t UtcClockMicroseconds();

}  // namespace detail
}  // namespace vuri
