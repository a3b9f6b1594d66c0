#pragma once

// Questions about a file or folder: existence, kind, size, times, attribute
// bits and free space of its volume, plus the setters of the modification
// time and the attribute bits. Paths go to the operating system in their
// universal form (path.h) unless a function says otherwise; the functions of
// `unsafe` use paths as given. Plain questions let
// boost::filesystem::filesystem_error through for failures other than "not
// found"; value-returning forms raise vuri::Exception (code -1).

#include <cstdint>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "base/datetime/date_time.h"
#include "base/export.h"

namespace vuri {
namespace filesystem {

// Attribute bits of ReadFileAttr and SetFileAttr.
constexpr unsigned int FILE_ATTR_READONLY = 0x1;
constexpr unsigned int FILE_ATTR_HIDDEN = 0x2;
constexpr unsigned int FILE_ATTR_NORMAL = 0x80;
// The file system's own hidden flag. Linux file systems have none: it is
// never read as set, and asking SetFileAttr for it fails.
constexpr unsigned int FILE_ATTR_HIDDEN_FLAG = 0x8000;

// False for an empty path; whether the object (links followed) exists.
VURI_EXPORT bool FileExist(const boost::filesystem::path& path);
// Never throws: `exists` is false also when the query failed; `ec`, when
// given, receives the query's code (cleared on success and on "not found").
VURI_EXPORT void FileExist(const boost::filesystem::path& path, bool& exists, boost::system::error_code* ec);
VURI_EXPORT bool IsDir(const boost::filesystem::path& path);
VURI_EXPORT bool IsFile(const boost::filesystem::path& path);
VURI_EXPORT bool IsSymlink(const boost::filesystem::path& path);
VURI_EXPORT boost::filesystem::file_status StatFile(const boost::filesystem::path& path);
VURI_EXPORT boost::filesystem::file_status StatSymlink(const boost::filesystem::path& path);

// Size into `size`; false on failure (an empty path sets `ec` to ENOENT of
// the generic category and leaves `size` alone).
VURI_EXPORT bool FileSize(const boost::filesystem::path& path, std::uint64_t& size,
                          boost::system::error_code* ec);
// Size of a regular file; raises vuri::Exception for a missing file, a folder
// or a failed query.
VURI_EXPORT std::uint64_t FileSize(const boost::filesystem::path& path);

// Modification time as local time; raises vuri::Exception for a missing file.
VURI_EXPORT DateTime GetFileLastWriteTime(const boost::filesystem::path& path);
// Sets the modification time from local time, whole seconds.
VURI_EXPORT void SetFileLastWriteTime(const boost::filesystem::path& path, const DateTime& time);
// Status-change time of the path as local time; `ok` is false when the file
// does not exist or the query threw. Look at `ok`, not at the value.
VURI_EXPORT DateTime CreationDateTime(const boost::filesystem::path& path, bool& ok);

// Attribute bits of the path as given: read-only for the current user,
// normal for regular files, links and sockets, hidden for a name that begins
// with ".".
VURI_EXPORT unsigned int ReadFileAttr(const boost::filesystem::path& path);
// Mode 0555 for FILE_ATTR_READONLY, else 0777. FILE_ATTR_HIDDEN_FLAG is not
// supported here: asking for it returns false after the mode was set.
VURI_EXPORT bool SetFileAttr(const boost::filesystem::path& path, unsigned int attrs);
// Bytes available to the caller on the path's volume (or on "/" when the
// path's volume cannot be asked); the largest int64 when neither answers.
VURI_EXPORT std::uint64_t AvailableDiskSpace(const boost::filesystem::path& path);

namespace unsafe {

VURI_EXPORT bool FileExist(const boost::filesystem::path& path);
// `size` receives all bits set on failure; `ec` the query's code.
VURI_EXPORT bool FileSize(const boost::filesystem::path& path, std::uint64_t& size,
                          boost::system::error_code* ec);
VURI_EXPORT std::uint64_t FileSize(const boost::filesystem::path& path);
VURI_EXPORT DateTime GetFileLastWriteTime(const boost::filesystem::path& path);

}  // namespace unsafe

namespace detail {

// Wide text encoded for the C library (file-system encoding); characters it
// cannot carry raise vuri::EncodeException.
VURI_EXPORT std::string EncodeFileName(const std::wstring& name);

}  // namespace detail
}  // namespace filesystem
}  // namespace vuri
