#include "libs/platform-utils/command_line_arg_alias.h"

#include <sstream>

#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/log.h"

namespace {

const char* const kAliasKeys[] = {
    "runServiceAppInstance", "restartInActiveSession", "justStart", "updatedFlag", "sid", "sas",
    "dosas", "debug", "udpOnly", "tcpOnly", "turnOnly", "connect", "setDebugOn", "setDebugOff",
    "client", "operator", "filename", "guid", "service", "multiple", "euid", "pixelformat", "proxy"};

struct Row {
  const char* key;           // taken from the table, or null for a fixed option text
  const wchar_t* fixed;      // the option text when key is null
  bool has_value;
};

// The order in which BuildCommandLine writes the options it knows.
const Row kRebuildRows[] = {
    {"sid", nullptr, true},         {"sas", nullptr, false},         {"dosas", nullptr, false},
    {"updatedFlag", nullptr, false}, {"debug", nullptr, false},      {"udpOnly", nullptr, false},
    {"tcpOnly", nullptr, false},    {"turnOnly", nullptr, false},    {"client", nullptr, false},
    {"operator", nullptr, false},   {"justStart", nullptr, false},   {"multiple", nullptr, false},
    {"guid", nullptr, true},        {"service", nullptr, true},      {"connect", nullptr, true},
    {"euid", nullptr, true},        {"pixelformat", nullptr, true},  {"proxy", nullptr, true},
    {nullptr, L"--turn_only", false}, {nullptr, L"--tcp_only", false}, {nullptr, L"--udp_only", false},
    {nullptr, L"--forced_rendering_type", true}, {nullptr, L"--forced_capturer", true},
    {nullptr, L"--poll_events", false}, {nullptr, L"--bitrate", true}, {nullptr, L"--fps", true},
    {nullptr, L"--threads", true},  {nullptr, L"--fh_address", true}, {nullptr, L"--stun_only", false},
};

}  // namespace

CommandLineArgAlias::CommandLineArgAlias(LoggerUnit* /*parent*/, const char* /*name*/) {
  PU_LOG(kDebug, L"CONSTRUCTOR");
  for (const char* key : kAliasKeys) {
    std::wstring option = L"--";
    for (const char* c = key; *c; ++c) option.push_back(static_cast<wchar_t>(*c));
    aliases_.emplace(key, std::move(option));
  }
}

CommandLineArgAlias::~CommandLineArgAlias() { PU_LOG(kDebug, L"DESTRUCTOR"); }

CommandLineArgAlias::AliasMap CommandLineArgAlias::GetAliases() const { return aliases_; }

std::wstring CommandLineArgAlias::BuildCommandLine(const CommandLineParser* parser) const {
  if (parser == nullptr) return std::wstring();
  std::wostringstream out;
  for (const Row& row : kRebuildRows) {
    const std::wstring option = row.key ? aliases_.at(row.key) : std::wstring(row.fixed);
    if (!parser->HasArgument(option)) continue;
    out << L' ' << option;
    if (row.has_value) out << L' ' << parser->GetArgumentValue(option);
  }
  return out.str();
}
