// Service status and configuration reports for a service host to hand out as
// web pages and XML documents: the state of the service's modules as XML or
// an HTML page, and the current configuration as XML or an HTML table.
//
// Each function appends windows-1251 bytes to the caller's stream at its
// current position. Every text is converted with the throwing policy: a
// character that windows-1251 cannot carry raises EncodeException, and what
// was written before stays in the stream. Names, values and messages are
// escaped, so the XML parses and the HTML cannot carry markup of its own;
// password values are hidden as the parameter log hides them. Any thread may
// build a report; the configuration reports work on one snapshot.
#pragma once

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "base/datetime/date_time_delta.h"
#include "base/export.h"

namespace vuri {

// One module of a service self-check.
struct CheckEventModule {
  // A module without a name is counted but not listed.
  std::wstring name;
  // True when the module works.
  bool state = true;
  // Shown when the state is false.
  std::wstring error;
  // Shown when the state is true.
  std::wstring information;
  // The module's picture on the HTML page: 0 stage, 1 database, 2 key.
  std::uint32_t kind = 0;
};

// The outcome of a service self-check, filled by the host.
struct CheckEventResult {
  std::vector<CheckEventModule> modules;
  // True when all is well.
  bool state = true;
};

// The status report as XML (CR LF line ends).
VURI_EXPORT void CheckEventReportXML(const CheckEventResult& result, std::basic_stringstream<char>& out);
// The status page as HTML (LF line ends); it embeds the activity page's
// header and parameters. Throws std::runtime_error when the current time
// cannot be broken down as UTC.
VURI_EXPORT void CheckEventReportHTML(const CheckEventResult& result, std::basic_stringstream<char>& out);
// The configuration as XML: keys that are plain XML names become elements,
// any other key is written as <Параметр имя="key">.
VURI_EXPORT void ConfigReportXML(std::basic_stringstream<char>& out);
// The configuration as an HTML table.
VURI_EXPORT void ConfigReportHTML(std::basic_stringstream<char>& out);

namespace status_report {

// The uptime as the XML report writes it: hours:MM:SS (26:05:03).
VURI_EXPORT std::wstring UptimeClockText(const DateTimeDelta& uptime);
// The uptime as the HTML page writes it: 26ч 5м 3с, 5м 3с, 59с.
VURI_EXPORT std::wstring UptimeWordsText(const DateTimeDelta& uptime);
// The moment as the HTML page writes it: 2024-3-5 09:07:02.000Z (UTC).
VURI_EXPORT std::wstring UtcMomentText(std::time_t moment);

// The status reports with the uptime and the current moment given.
VURI_EXPORT void WriteStatusXML(const CheckEventResult& result, const DateTimeDelta& uptime,
                                std::basic_stringstream<char>& out);
VURI_EXPORT void WriteStatusHTML(const CheckEventResult& result, const DateTimeDelta& uptime,
                                 std::time_t now, std::basic_stringstream<char>& out);

}  // namespace status_report
}  // namespace vuri
