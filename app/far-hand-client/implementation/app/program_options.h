#pragma once

// The client's command line: 23 long options read once at start-up into
// ProgramOptionsData, which never changes afterwards. Values that the parser
// cannot store or convert leave their field empty and are reported in the
// log; parsing never ends the process.

#include <cstdint>
#include <optional>
#include <string>

#include <boost/program_options/variables_map.hpp>

namespace vuri {
namespace farhand {

struct ProgramOptionsData {
  bool version = false;
  bool norestart = false;
  bool debug = false;
  bool test_server = false;
  bool force_update = false;
  bool tcp_only = false;
  bool udp_only = false;
  bool turn_only = false;
  std::optional<std::wstring> guid;
  std::optional<std::wstring> service;
  std::optional<std::uint32_t> connect;
  std::optional<std::uint64_t> bitrate;
  std::optional<std::int32_t> fps;
  std::optional<std::int32_t> threads;
  std::optional<std::wstring> sid;
  std::optional<std::wstring> proxy;
  std::optional<std::wstring> on_updating;
  std::optional<std::wstring> on_update_end;
  std::optional<std::int32_t> forced_rendering_type;
  std::optional<std::wstring> forced_capturer;
  bool poll_events = false;
  std::optional<std::wstring> fh_address;
  bool stun_only = false;
};

class BoostCommandLineParser {
 public:
  // Declares the options and parses argv; a command line the library
  // rejects is logged ("Enable to parse options: %1%") and what was stored
  // before the error is kept. Never throws.
  BoostCommandLineParser(int argc, const char* const* argv);

  // A new record from the stored values.
  ProgramOptionsData GetProgramOptionsData() const;

 private:
  boost::program_options::variables_map values_;
};

class ProgramOptions {
 public:
  explicit ProgramOptions(ProgramOptionsData&& data) : data_(std::move(data)) {}
  const ProgramOptionsData& GetData() const { return data_; }
  // "Program options: " and one line per option, in declaration order. The
  // values of "sid" and "proxy" are secrets and always show as "HIDDEN".
  void LogParams() const;

 private:
  ProgramOptionsData data_;
};

}  // namespace farhand
}  // namespace vuri
