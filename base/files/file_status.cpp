#include "base/files/file_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/datetime/date_time_delta.h"
#include "base/datetime/utc_offset.h"
#include "base/files/path.h"

namespace vuri {
namespace filesystem {

namespace fs = boost::filesystem;

namespace {

bool Exists(const fs::file_status& status) { return status.type() > fs::file_not_found; }

DateTime FromFileTime(std::int64_t seconds) {
  return POSIX_START_OF_EPOCH + DateTimeDelta(boost::posix_time::seconds(seconds)) + DateTimeDelta(UTCOffset());
}

std::int64_t ToFileTime(const DateTime& time) {
  return (time - POSIX_START_OF_EPOCH - DateTimeDelta(UTCOffset())).TotalSeconds();
}

}  // namespace

namespace detail {

std::string EncodeFileName(const std::wstring& name) {
  std::string result;
  StlContainerAllocator<std::string> out(result);
  EncodeString(out, name.data(), name.size(), Encoding::FileSystem, ExceptionThrowPolicy{});
  return result;
}

}  // namespace detail

bool FileExist(const fs::path& path) {
  if (path.empty()) return false;
  return Exists(fs::status(Translate2UNC(path)));
}

void FileExist(const fs::path& path, bool& exists, boost::system::error_code* ec) {
  exists = false;
  try {
    boost::system::error_code code;
    const fs::file_status status = fs::status(Translate2UNC(path), code);
    if (code == boost::system::errc::no_such_file_or_directory) code.clear();
    exists = !code && Exists(status);
    if (ec) *ec = code;
  } catch (...) {
    if (ec) *ec = boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
  }
}

bool IsDir(const fs::path& path) { return fs::status(Translate2UNC(path)).type() == fs::directory_file; }

bool IsFile(const fs::path& path) { return fs::status(Translate2UNC(path)).type() == fs::regular_file; }

bool IsSymlink(const fs::path& path) { return fs::symlink_status(Translate2UNC(path)).type() == fs::symlink_file; }

fs::file_status StatFile(const fs::path& path) { return fs::status(Translate2UNC(path)); }

fs::file_status StatSymlink(const fs::path& path) { return fs::symlink_status(Translate2UNC(path)); }

bool FileSize(const fs::path& path, std::uint64_t& size, boost::system::error_code* ec) {
  if (path.empty()) {
    if (ec) *ec = boost::system::error_code(ENOENT, boost::system::generic_category());
    return false;
  }
  return unsafe::FileSize(Translate2UNC(path), size, ec);
}

std::uint64_t FileSize(const fs::path& path) {
  if (path.empty()) vuri::detail::ThrowError(L"Попытка получить размер несуществующего файла %1%", PathStr(path));
  const fs::path unc = Translate2UNC(path);
  const fs::file_status status = fs::status(unc);
  if (!Exists(status)) vuri::detail::ThrowError(L"Попытка получить размер несуществующего файла %1%", PathStr(unc));
  if (status.type() == fs::directory_file) vuri::detail::ThrowError(L"Попытка получить размер директории %1%", PathStr(unc));
  return unsafe::FileSize(unc);
}

DateTime GetFileLastWriteTime(const fs::path& path) {
  if (path.empty() || Translate2UNC(path).empty() || !Exists(fs::status(Translate2UNC(path)))) {
    vuri::detail::ThrowError(L"Попытка получить дату изменения несуществующего файла %1%", PathStr(path));
  }
  return FromFileTime(fs::last_write_time(Translate2UNC(path)));
}

void SetFileLastWriteTime(const fs::path& path, const DateTime& time) {
  if (path.empty() || !FileExist(path)) {
    vuri::detail::ThrowError(L"Попытка задать дату изменения несуществующему файлу %1%", PathStr(path));
  }
  fs::last_write_time(Translate2UNC(path), static_cast<std::time_t>(ToFileTime(time)));
}

DateTime CreationDateTime(const fs::path& path, bool& ok) {
  ok = true;
  try {
    if (!FileExist(path)) {
      ok = false;
      return DateTime();
    }
    const std::string name = detail::EncodeFileName(PathStr(path));
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return DateTime();
    struct tm parts;
    if (!::localtime_r(&st.st_ctime, &parts)) return DateTime();
    return DateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                    parts.tm_sec);
  } catch (...) {
    ok = false;
    return DateTime();
  }
}

unsigned int ReadFileAttr(const fs::path& path) {
  unsigned int attrs = 0;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    mode_t write_bit = S_IWOTH;
    if (st.st_uid == ::getuid()) {
      write_bit = S_IWUSR;
    } else if (st.st_gid == ::getgid()) {
      write_bit = S_IWGRP;
    }
    if ((st.st_mode & write_bit) == 0) attrs |= FILE_ATTR_READONLY;
    if (st.st_mode & 0x8000) attrs |= FILE_ATTR_NORMAL;
    // Linux keeps no hidden flag: FILE_ATTR_HIDDEN_FLAG is never set.
  }
  const std::string name = path.filename().string();
  if (!name.empty() && name[0] == '.') attrs |= FILE_ATTR_HIDDEN;
  return attrs;
}

bool SetFileAttr(const fs::path& path, unsigned int attrs) {
  const bool changed = ::chmod(path.c_str(), (attrs & FILE_ATTR_READONLY) ? 0555 : 0777) == 0;
  if (attrs & FILE_ATTR_HIDDEN_FLAG) {
    errno = ENOTSUP;
    return false;
  }
  return changed;
}

std::uint64_t AvailableDiskSpace(const fs::path& path) {
  boost::system::error_code ec;
  fs::space_info info = fs::space(path, ec);
  if (!ec) return info.available;
  info = fs::space("/", ec);
  if (!ec) return info.available;
  return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

namespace unsafe {

bool FileExist(const fs::path& path) { return !path.empty() && Exists(fs::status(path)); }

bool FileSize(const fs::path& path, std::uint64_t& size, boost::system::error_code* ec) {
  boost::system::error_code code;
  size = fs::file_size(path, code);
  if (ec) *ec = code;
  return !code;
}

std::uint64_t FileSize(const fs::path& path) {
  boost::system::error_code ec;
  std::uint64_t size = 0;
  if (!FileSize(path, size, &ec)) {
    const std::string text = ec.message();
    vuri::detail::ThrowFormattedError(L"Ошибка при получении размера файла %1%: [%2%] %3%", PathStr(path), ec.value(),
                                      DecodeExceptionMessage(BinaryStringView(text.data(), text.size())));
  }
  return size;
}

DateTime GetFileLastWriteTime(const fs::path& path) { return FromFileTime(fs::last_write_time(path)); }

}  // namespace unsafe
}  // namespace filesystem
}  // namespace vuri
