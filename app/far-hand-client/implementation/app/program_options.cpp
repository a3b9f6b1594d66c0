#include "app/far-hand-client/implementation/app/program_options.h"

#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/program_options.hpp>

#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/logging/client_log.h"

namespace po = boost::program_options;

namespace vuri {
namespace farhand {
namespace {

std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); }

// Reads a stored value; an option the library entered without a usable
// value (a failed conversion) counts as absent, with a log line.
template <class T>
std::optional<T> Read(const po::variables_map& values, const char* name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  if (it->second.empty()) {
    FH_LOG(kError, L"Option \"%1%\" has no usable value and is ignored", Wide(name));
    return std::nullopt;
  }
  try {
    return it->second.as<T>();
  } catch (const std::exception&) {
    FH_LOG(kError, L"Option \"%1%\" has no usable value and is ignored", Wide(name));
    return std::nullopt;
  }
}

// One argument as wide text, converted in `locale`; nothing when its bytes
// are not text in that locale's encoding.
std::optional<std::wstring> ArgumentInLocale(const char* arg, const std::locale& locale) {
  using Facet = std::codecvt<wchar_t, char, std::mbstate_t>;
  const Facet& facet = std::use_facet<Facet>(locale);
  const char* const end = arg + std::char_traits<char>::length(arg);
  std::wstring out(static_cast<std::size_t>(end - arg), L'\0');
  std::mbstate_t state{};
  const char* from_next = arg;
  wchar_t* to_next = out.data();
  const auto result = facet.in(state, arg, end, from_next, out.data(), out.data() + out.size(), to_next);
  if (result == Facet::noconv) return std::wstring(arg, end);
  if (result != Facet::ok || from_next != end) return std::nullopt;
  out.resize(static_cast<std::size_t>(to_next - out.data()));
  return out;
}

// The character encoding of the user's locale (LC_ALL, LC_CTYPE or LANG);
// the classic locale when the environment names none that is installed.
std::locale UserCharacterLocale() {
  try {
    return std::locale(std::locale::classic(), "", std::locale::ctype);
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}

std::wstring Text(const std::optional<std::wstring>& v) { return v ? *v : L"null"; }
template <class T>
std::wstring Text(const std::optional<T>& v) {
  return v ? std::to_wstring(*v) : L"null";
}
std::wstring Text(bool v) { return v ? L"true" : L"false"; }

}  // namespace

BoostCommandLineParser::BoostCommandLineParser(int argc, const char* const* argv) {
  try {
    po::options_description description(80, 40);
    description.add_options()                                  //
        ("debug", "")                                          //
        ("test-server", "")                                    //
        ("force_update", "")                                   //
        ("tcp_only", "")                                       //
        ("udp_only", "")                                       //
        ("turn_only", "")                                      //
        ("guid", po::wvalue<std::wstring>(), "")               //
        ("service", po::wvalue<std::wstring>(), "")            //
        ("connect", po::wvalue<std::uint32_t>(), "")           //
        ("sid", po::wvalue<std::wstring>(), "")                //
        ("proxy", po::wvalue<std::wstring>(), "")              //
        ("on_updating", po::wvalue<std::wstring>(), "")        //
        ("on_update_end", po::wvalue<std::wstring>(), "")      //
        ("version", "")                                        //
        ("norestart", "")                                      //
        ("forced_rendering_type", po::wvalue<std::int32_t>(), "")  //
        ("forced_capturer", po::wvalue<std::wstring>(), "")    //
        ("bitrate", po::wvalue<std::uint64_t>(), "")           //
        ("fps", po::wvalue<std::int32_t>(), "")                //
        ("threads", po::wvalue<std::int32_t>(), "")            //
        ("poll_events", "")                                    //
        ("fh_address", po::wvalue<std::wstring>(), "")         //
        ("stun_only", "");
    // The 8-bit command line is text in the user's locale: the arguments are
    // converted up to the first one that is not; the options before it are
    // stored, and the failure is reported as the library's own would be.
    const std::locale locale = UserCharacterLocale();
    std::vector<std::wstring> args;
    bool converted = true;
    for (int i = 1; i < argc && converted; ++i) {
      std::optional<std::wstring> arg = ArgumentInLocale(argv[i], locale);
      converted = arg.has_value();
      if (converted) args.push_back(std::move(*arg));
    }
    po::store(po::wcommand_line_parser(args).options(description).allow_unregistered().run(), values_);
    if (!converted) throw std::runtime_error("character conversion failed");
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Enable to parse options: %1%", ExceptionText(e));
  }
}

ProgramOptionsData BoostCommandLineParser::GetProgramOptionsData() const {
  ProgramOptionsData d;
  auto flag = [this](const char* name) { return values_.count(name) != 0; };
  d.debug = flag("debug");
  d.test_server = flag("test-server");
  d.force_update = flag("force_update");
  d.tcp_only = flag("tcp_only");
  d.udp_only = flag("udp_only");
  d.turn_only = flag("turn_only");
  d.guid = Read<std::wstring>(values_, "guid");
  d.service = Read<std::wstring>(values_, "service");
  d.connect = Read<std::uint32_t>(values_, "connect");
  d.sid = Read<std::wstring>(values_, "sid");
  d.proxy = Read<std::wstring>(values_, "proxy");
  d.on_updating = Read<std::wstring>(values_, "on_updating");
  d.on_update_end = Read<std::wstring>(values_, "on_update_end");
  d.version = flag("version");
  d.norestart = flag("norestart");
  d.forced_rendering_type = Read<std::int32_t>(values_, "forced_rendering_type");
  d.forced_capturer = Read<std::wstring>(values_, "forced_capturer");
  d.bitrate = Read<std::uint64_t>(values_, "bitrate");
  d.fps = Read<std::int32_t>(values_, "fps");
  d.threads = Read<std::int32_t>(values_, "threads");
  d.poll_events = flag("poll_events");
  d.fh_address = Read<std::wstring>(values_, "fh_address");
  d.stun_only = flag("stun_only");
  return d;
}

void ProgramOptions::LogParams() const {
  FH_LOG(kInfo, L"Program options: ");
  const ProgramOptionsData& d = data_;
  const std::pair<const char*, std::wstring> lines[] = {
      {"debug", Text(d.debug)},
      {"test-server", Text(d.test_server)},
      {"force_update", Text(d.force_update)},
      {"tcp_only", Text(d.tcp_only)},
      {"udp_only", Text(d.udp_only)},
      {"turn_only", Text(d.turn_only)},
      {"guid", Text(d.guid)},
      {"service", Text(d.service)},
      {"connect", Text(d.connect)},
      {"sid", L"HIDDEN"},
      {"proxy", L"HIDDEN"},
      {"on_updating", Text(d.on_updating)},
      {"on_update_end", Text(d.on_update_end)},
      {"version", Text(d.version)},
      {"norestart", Text(d.norestart)},
      {"forced_rendering_type", Text(d.forced_rendering_type)},
      {"forced_capturer", Text(d.forced_capturer)},
      {"bitrate", Text(d.bitrate)},
      {"fps", Text(d.fps)},
      {"threads", Text(d.threads)},
      {"poll_events", Text(d.poll_events)},
      {"fh_address", Text(d.fh_address)},
      {"stun_only", Text(d.stun_only)},
  };
  auto log_line = [](const char* name, const std::wstring& value) {
    FH_LOG(kInfo, L"\"%1%\": %2%", Wide(name), value);
  };
  for (const auto& [name, value] : lines) log_line(name, value);
}

}  // namespace farhand
}  // namespace vuri
