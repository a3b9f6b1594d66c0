#include <time.h>

#include <chrono>
#include <stdexcept>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>

#include "base/codecs/regexp.h"
#include "base/datetime/date_time_delta.h"
#include "base/files/file_status.h"
#include "base/files/path.h"
#include "base/files/zip.h"

namespace vuri {
namespace detail {
namespace zip {

namespace {

const RegExp& Backslashes() {
  static const RegExp pattern(std::wstring(L"(?:\\\\+)"), 0);
  return pattern;
}

const RegExp& Slashes() {
  static const RegExp pattern(std::wstring(L"(?:\\/{2,})"), 0);
  return pattern;
}

// Compiled while the library loads.
const bool patterns_ready = (Backslashes(), Slashes(), true);

}  // namespace

std::wstring NormalizeItemName(StringView name, bool folder) {
  std::wstring result = Slashes().Replace(Backslashes().Replace(name, StringView(L"/")), StringView(L"/"));
  if (!result.empty() && result[0] == L'/') result.erase(0, 1);
  if (folder && (result.empty() || result.back() != L'/')) result += L'/';
  return result;
}

std::uint64_t ToDosDateTime(const DateTime& time) {
  const unsigned year = static_cast<unsigned>(time.Year());
  std::uint64_t year_field = year;
  if (year > 1979) {
    year_field = year - 1980;
  } else if (year >= 80) {
    year_field = year - 80;
  }
  const std::uint64_t date = (year_field * 512 + static_cast<std::uint64_t>(time.Month()) * 32 + time.Day()) << 16;
  const std::uint64_t clock = static_cast<std::uint64_t>(time.Hour()) * 2048 + time.Minute() * 32 + time.Second() / 2;
  return date | clock;
}

std::uint64_t CurrentDosDateTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  struct tm parts;
  if (!::localtime_r(&now, &parts)) throw std::runtime_error("could not convert calendar time to local time");
  return ToDosDateTime(DateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                                parts.tm_sec));
}

std::uint64_t FileDosDateTime(const boost::filesystem::path& path) {
  return ToDosDateTime(filesystem::GetFileLastWriteTime(path));
}

void SetFileTimeFromDos(const boost::filesystem::path& path, std::uint32_t dos) {
  const boost::gregorian::date date(static_cast<unsigned short>((dos >> 25) + 1980),
                                    static_cast<unsigned short>((dos >> 21) & 15),
                                    static_cast<unsigned short>((dos >> 16) & 31));
  const boost::posix_time::time_duration clock =
      boost::posix_time::hours((dos >> 11) & 31) + boost::posix_time::minutes((dos >> 5) & 63) +
      boost::posix_time::seconds((dos & 31) * 2);
  const DateTime time = DateTime(date.year(), date.month(), date.day()) + DateTimeDelta(clock);
  filesystem::SetFileLastWriteTime(path, time);
}

void AddPermissionsFromAttributes(const boost::filesystem::path& path, std::uint32_t attributes) {
  const auto mode = static_cast<boost::filesystem::perms>((attributes >> 16) & 0777);
  boost::filesystem::permissions(filesystem::Translate2UNC(path), mode | boost::filesystem::add_perms);
}

bool HasZipSignature(std::istream& stream) {
  if (!stream.good()) return false;
  stream.seekg(0);
  unsigned char bytes[4];
  if (!stream.read(reinterpret_cast<char*>(bytes), 4)) {
    stream.clear();
    stream.seekg(0);
    return false;
  }
  stream.seekg(0);
  const std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return value == 0x04034B50 || value == 0x02014B50 || value == 0x06054B50 || value == 0x08074B50;
}

bool EndsWithSlash(const std::wstring& name) { return !name.empty() && name.back() == L'/'; }

}  // namespace zip
}  // namespace detail
}  // namespace vuri
