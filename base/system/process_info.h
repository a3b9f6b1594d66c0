#pragma once

// Small queries about the machine and the current process: host names and
// IPv4 addresses (cached per thread, computed on a thread's first call),
// environment variables, process / thread / session ids, the display number
// of the graphical session, the login name and memory use.

#include <cstdint>
#include <string>
#include <vector>

#include "base/export.h"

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

// The handle of another process. This part holds the queries about the
// current process.
class VURI_EXPORT Process {
 public:
  // UTF-8 name and value; unset gives "". Unencodable or undecodable text
  // throws EncodeException.
  static std::wstring GetEnvVar(const std::wstring& name);
  // The process environment as NAME=VALUE entries, in order.
  static std::vector<std::wstring> GetEnvVars();
  // GetEnvVars() with the entries appended (nothing is replaced).
  static std::vector<std::wstring> AddEnvVars(const std::vector<std::wstring>& entries);
  static std::vector<std::wstring> AddEnvVar(const std::wstring& entry);

  static int CurrentProcessPid();
  static int CurrentProcessTid();
  static int CurrentProcessSid();
  // Display number from $DISPLAY ("host:N.S"); -1 when there is none.
  static int CurrentProcessGuiSid();
  static std::wstring UserName();

  // Resident and shared memory of the current process in bytes (0 when
  // they cannot be read).
  static std::uint64_t MemoryUsage();
  static std::uint64_t SharedMemoryUsage();
};

namespace detail {
// The display number of a DISPLAY value (see CurrentProcessGuiSid).
VURI_EXPORT int DisplayNumber(const std::wstring& display);
// The field (0-based) of a /proc/<pid>/statm text times the page size; 0
// when the text does not hold that field followed by a space.
VURI_EXPORT std::uint64_t StatmBytes(const std::string& text, int field, long page_size);
}  // namespace detail

}  // namespace vuri
