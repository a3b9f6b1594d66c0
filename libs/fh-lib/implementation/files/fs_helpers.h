#pragma once

// The file-system operations of file transfer. Paths are UTF-8 strings;
// nothing here throws: every failure is logged at ERR and becomes an empty
// optional, false or 0, and the caller decides what follows.
//
// The folder walk never follows a link to a folder and keeps its own stack
// (no recursion), so neither a link loop nor a deep tree can exhaust a thread
// or coroutine stack.
//
// Paths that the peer sends are checked by ResolveReceivedPath before any
// of them is joined to a local folder: that is the one place where outside
// names become local paths.
//
// Reentrant; callable on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/strings/decoded.h"

namespace vuri {
namespace farhand {
namespace files {

// A UTF-8 path as a log-line argument.
inline auto U8(const std::string& text) { return ::vuri::Decoded<::vuri::Encoding::UTF8>(text); }

// Creates the folder and its missing parents; true only when at least one
// folder was created ("Mkpath(%1%) error: %2%" otherwise).
bool mkpath(const std::string& path);
// Sets the twelve mode bits, following a link.
bool chmod(const std::string& path, std::uint16_t perms);
// The twelve mode bits of the path, following a link.
std::optional<std::uint16_t> get_perms(const std::string& path);
// True when the path is a folder (links followed); logs when it cannot tell.
bool is_dir(const std::string& path);
// `path` made absolute against `base` (or the current folder); not
// normalised.
std::optional<std::string> get_absolute(const std::string& path, const std::optional<std::string>& base = std::nullopt);
// `path` relative to `base`, both made weakly canonical first.
std::optional<std::string> get_relative(const std::string& path, const std::string& base);
std::string get_file_name(const std::string& path);
std::string get_parent_path(const std::string& path);
// Something is at the path (links followed: a dangling link does not exist).
bool exists(const std::string& path);
// Something is at the path itself, a link of any kind included.
bool exists_no_follow(const std::string& path);
// The entries of a folder as full paths, unsorted.
std::optional<std::vector<std::string>> read_dir(const std::string& dir);
std::vector<std::string> list_dir(const std::string& dir);
// Every non-folder below `dir`, depth first in the order the system lists
// each folder. Links to folders are skipped, not followed.
std::vector<std::string> list_files_recursive(const std::string& dir);
// list_files_recursive for a folder, else the path alone.
std::vector<std::string> list_files(const std::string& path);
// True when a folder is at the path now (made with its parents if needed).
bool ensure_dir(const std::string& path);
// Size of a regular file (links followed).
std::optional<std::uint64_t> get_file_size(const std::string& path);
// Bytes a non-privileged process may still use on the path's volume.
std::optional<std::uint64_t> get_fs_free_space(const std::string& path);
// Removes a leading "scheme://" and one trailing slash.
std::optional<std::string> get_local_path(const std::string& url);
// The device number of the path's file system (links followed).
std::optional<std::uint64_t> get_fs_id(const std::string& path);

// The received relative `path` joined to `base`, or nothing when the path
// could leave `base`: empty, absolute, holding NUL or a backslash, an
// empty, "." or ".." element, or an existing folder element below `base`
// that is a link or resolves outside it. The caller still opens the last
// element without following a link.
std::optional<std::string> ResolveReceivedPath(const std::string& base, const std::string& path);

// Permission bits that a received file may get: the peer's bits without
// set-uid, set-gid and sticky.
constexpr std::uint16_t kReceivedPermsMask = 0777;

struct FSQuery {
  // Free space of the volume of the nearest existing folder at or above
  // `path`; 0 when it cannot be found.
  static std::uint64_t FreeSpace(const std::string& path);
  static std::optional<std::string> GetFirstExistent(const std::string& path);
  static std::optional<std::string> GetFirstExistentDir(const std::string& path);
  // `path` made absolute under `base`, only when something exists there.
  static std::optional<std::string> GetAbsoluteFilePath(const std::string& path, const std::string& base);
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
