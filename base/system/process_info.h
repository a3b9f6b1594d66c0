#pragma once

// Small queries about the machine and the current process: host names and
// IPv4 addresses (cached per thread, computed on a thread's first call),
// environment variables, process / thread / session ids, the display number
// of the graphical session, the login name and memory use. The queries about
// the current process are static members of vuri::Process (process.h).

#include <cstdint>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/system/process.h"

namespace vuri {

// The host name in lower case: $VURI_HOST when set, otherwise the system's
// name resolved to its canonical form (the plain name when that fails).
VURI_EXPORT const std::wstring& GetFullHostName();
VURI_EXPORT std::wstring GetHostName();
// The full host name up to its first ".".
VURI_EXPORT const std::wstring& GetShortHostName2();
VURI_EXPORT std::wstring GetShortHostName();
// The machine's IPv4 addresses in dotted decimal, loopback included.
VURI_EXPORT const std::vector<std::wstring>& GetIpAddrs();

namespace detail {
// The display number of a DISPLAY value (see CurrentProcessGuiSid).
VURI_EXPORT int DisplayNumber(const std::wstring& display);
// The field (0-based) of a /proc/<pid>/statm text times the page size; 0
// when the text does not hold that field followed by a space.
VURI_EXPORT std::uint64_t StatmBytes(const std::string& text, int field, long page_size);
// The memory line of MemoryUsageReport: "[Memory consumption]", "[label]"
// when the label is not empty, " ", the bytes in MB (6 significant digits),
// " MB ", the text and a newline.
VURI_EXPORT std::wstring MemoryReportLine(const std::wstring& text, const std::wstring& label,
                                          std::uint64_t bytes);
}  // namespace detail

}  // namespace vuri
