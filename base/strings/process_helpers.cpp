#include "base/strings/process_helpers.h"

#include <errno.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

#include <boost/chrono/duration.hpp>
#include <boost/thread/thread.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_delta.h"

namespace vuri {

namespace {

std::wstring DecodeStrict(const char* text, size_t size, Encoding::Type type) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  DecodeString(out, text, size, type, ExceptionThrowPolicy{});
  return result;
}

}  // namespace

void SleepFor(const DateTimeDelta& duration) {
  const int64_t ns = duration.TotalNanoseconds();
  if (ns <= 0) return;
  boost::this_thread::sleep_for(boost::chrono::seconds(ns / 1000000000) + boost::chrono::nanoseconds(ns % 1000000000));
}

void SleepUntil(const DateTime& moment) { SleepFor(moment - DateTime::Now()); }

namespace icu {
bool IsIcuInitialized() { return false; }
}  // namespace icu

std::optional<std::wstring> GetOSUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc == 0 && found && found->pw_name && found->pw_name[0] != 0)
    return DecodeStrict(found->pw_name, std::char_traits<char>::length(found->pw_name), Encoding::UTF8);
  char login[257] = {};
  if (getlogin_r(login, sizeof(login)) == 0 && login[0] != 0)
    return DecodeStrict(login, std::char_traits<char>::length(login), Encoding::UTF8);
  return std::nullopt;
}

std::wstring GetCurrentExecutablePath() {
  // readlink does not report the size it needs: grow until the answer fits.
  std::vector<char> buffer(256, 0);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      const int error = errno;
      detail::ThrowFormattedError(L"Cannot determine the executable path: %1% (%2%)", GetSysErrorMsg(), error);
    }
    if (static_cast<size_t>(n) < buffer.size())
      return DecodeStrict(buffer.data(), static_cast<size_t>(n), Encoding::FileSystem);
    buffer.assign(buffer.size() * 2, 0);
  }
}

}  // namespace vuri
