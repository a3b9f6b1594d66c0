#include "base/system/process_info.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cwctype>
#include <memory>
#include <sstream>

#include <boost/thread/tss.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/format.h"
#include "base/log/log_record.h"
#include "base/log/logger.h"
#include "base/system/ipc_names.h"
#include "base/system/process_log.h"

extern char** environ;

namespace vuri {
namespace {

std::wstring DecodeUtf8Strict(const std::string& bytes) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  DecodeString<Encoding::UTF8>(out, bytes.data(), bytes.size(), ExceptionThrowPolicy{});
  return result;
}

std::wstring ComputeFullHostName() {
  std::wstring value = Process::GetEnvVar(L"VURI_HOST");
  if (value.empty()) {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0) detail::ThrowInternalError(L"Failed to get host name", -1);
    const std::string host(buffer);
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) {
      value = DecodeUtf8Strict(host);
      detail::LogProcessError(Format(L"Failed to query network address for hostname %1%", value));
    } else {
      std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, &::freeaddrinfo);
      for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_canonname && *entry->ai_canonname) {
          value = DecodeUtf8Strict(entry->ai_canonname);
          break;
        }
      }
      if (value.empty()) {
        value = DecodeUtf8Strict(host);
        detail::LogProcessError(Format(L"getaddrinfo return empty canon name - use hostname: %1%", value));
      }
    }
  }
  for (wchar_t& c : value) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return value;
}

}  // namespace

const std::wstring& GetFullHostName() {
  static boost::thread_specific_ptr<std::wstring> cache;
  if (!cache.get()) {
    // Created empty first: a failed computation leaves it empty for good.
    cache.reset(new std::wstring);
    *cache = ComputeFullHostName();
  }
  return *cache;
}

std::wstring GetHostName() { return GetFullHostName(); }

const std::wstring& GetShortHostName2() {
  static boost::thread_specific_ptr<std::wstring> cache;
  if (!cache.get()) {
    cache.reset(new std::wstring);
    const std::wstring& full = GetFullHostName();
    *cache = full.substr(0, full.find(L'.'));
  }
  return *cache;
}

std::wstring GetShortHostName() { return GetShortHostName2(); }

const std::vector<std::wstring>& GetIpAddrs() {
  static boost::thread_specific_ptr<std::vector<std::wstring>> cache;
  if (!cache.get()) {
    cache.reset(new std::vector<std::wstring>);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
      std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> guard(list, &::freeifaddrs);
      for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        char host[NI_MAXHOST];
        if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr, 0, NI_NUMERICHOST) != 0) {
          break;
        }
        cache->push_back(DecodeString(std::string(host), Encoding::UTF8));
      }
    }
  }
  return *cache;
}

std::wstring Process::GetEnvVar(const std::wstring& name) {
  const char* value = ::getenv(ipc::ToUtf8Strict(name).c_str());
  return value ? DecodeUtf8Strict(value) : std::wstring();
}

std::vector<std::wstring> Process::GetEnvVars() {
  std::vector<std::wstring> result;
  result.reserve(90);
  for (char** entry = environ; entry && *entry; ++entry) result.push_back(DecodeUtf8Strict(*entry));
  return result;
}

std::vector<std::wstring> Process::AddEnvVars(const std::vector<std::wstring>& entries) {
  std::vector<std::wstring> result = GetEnvVars();
  result.insert(result.end(), entries.begin(), entries.end());
  return result;
}

std::vector<std::wstring> Process::AddEnvVar(const std::wstring& entry) { return AddEnvVars({entry}); }

int Process::CurrentProcessPid() { return static_cast<int>(::getpid()); }
int Process::CurrentProcessTid() { return static_cast<int>(::gettid()); }
int Process::CurrentProcessSid() { return static_cast<int>(::getsid(0)); }

namespace detail {

int DisplayNumber(const std::wstring& display) {
  const std::size_t colon = display.rfind(L':');
  if (colon == std::wstring::npos || colon + 1 == display.size()) return -1;
  const std::size_t dot = display.rfind(L'.');
  if (dot != std::wstring::npos && dot <= colon) {
    throw Exception(0, L"Ошибка при получении графической сессии процесса: неправильный формат DISPLAY из env.");
  }
  const std::size_t end = dot == std::wstring::npos ? display.size() : dot;
  return DeStringify<int>::FromString(StringView(display.data() + colon + 1, end - colon - 1));
}

std::uint64_t StatmBytes(const std::string& text, int field, long page_size) {
  std::size_t start = 0;
  for (int i = 0; i < field; ++i) {
    start = text.find(' ', start);
    if (start == std::string::npos) return 0;
    ++start;
  }
  const std::size_t end = text.find(' ', start);
  if (end == std::string::npos || end == start) return 0;
  std::uint64_t pages = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    pages = pages * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return pages * static_cast<std::uint64_t>(page_size > 0 ? page_size : 0);
}

}  // namespace detail

int Process::CurrentProcessGuiSid() { return detail::DisplayNumber(GetEnvVar(L"DISPLAY")); }

std::wstring Process::UserName() {
  char buffer[256];
  if (::getlogin_r(buffer, sizeof(buffer)) != 0) return std::wstring();
  return DecodeString(std::string(buffer), Encoding::UTF8);
}

namespace {

std::string ReadStatm() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buffer[160];
  const ssize_t n = ::pread(fd, buffer, sizeof(buffer), 0);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::uint64_t Process::MemoryUsage() { return detail::StatmBytes(ReadStatm(), 1, ::sysconf(_SC_PAGESIZE)); }

namespace detail {

std::wstring MemoryReportLine(const std::wstring& text, const std::wstring& label, std::uint64_t bytes) {
  std::wostringstream line;
  line << L"[Memory consumption]";
  if (!label.empty()) line << L"[" << label << L"]";
  line << L" " << static_cast<double>(bytes) / (1 << 20) << L" MB " << text << L"\n";
  return line.str();
}

}  // namespace detail

void Process::MemoryUsageReport(const std::wstring& text, const std::wstring& label) {
  if (!log::LogRecord::CheckLevel(logging::kLogMinimal)) return;
  const std::wstring line = detail::MemoryReportLine(text, label, MemoryUsage());
  log::LogRecord record = log::LogRecord::Create(logging::kLogMinimal, log::LogTimestamp::Now(), line);
  if (!record.IsEmpty()) log::Submit(std::move(record));
}

std::uint64_t Process::SharedMemoryUsage() {
  return detail::StatmBytes(ReadStatm(), 2, ::sysconf(_SC_PAGESIZE));
}

}  // namespace vuri
