#pragma once

// The file-system services that logging needs (folder listing, creation and
// removal, sizes, renaming), as 8-bit (UTF-8) path texts over the library's
// file functions (base/files). The inter-process named lock lives in
// named_lock.h.
//
// None of these functions throws unless it says so.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "base/export.h"
#include "base/log/named_lock.h"

namespace vuri {
namespace log {
namespace detail {

// Existence and size take the path as given (no universal-form conversion).
VURI_EXPORT bool PathExists(const std::string& path) noexcept;
VURI_EXPORT bool IsDirectory(const std::string& path) noexcept;
// True and the size when it could be read.
VURI_EXPORT bool FileSize(const std::string& path, std::uint64_t& size) noexcept;
// Creates the folder with its missing parents; whether it exists afterwards.
VURI_EXPORT bool CreateDirs(const std::string& path) noexcept;
// Removes a file or an empty folder; true when nothing is there afterwards.
VURI_EXPORT bool RemoveFile(const std::string& path) noexcept;
// Removes a folder with everything inside; true when it is gone afterwards.
VURI_EXPORT bool RemoveTree(const std::string& path) noexcept;
// Moves |from| to |to|, replacing a file there.
VURI_EXPORT bool RenameFile(const std::string& from, const std::string& to) noexcept;

enum class EntryType { File, Directory };

// The direct entries of |folder| of the given type whose full path matches
// |pattern| (searched as a whole), in name order. A missing folder gives none.
VURI_EXPORT std::vector<std::string> ListEntries(const std::string& folder, EntryType type,
                                                 const boost::regex& pattern) noexcept;

// The last element of |path| and the path without it.
VURI_EXPORT std::string FileNameOf(const std::string& path);
VURI_EXPORT std::string ParentOf(const std::string& path);
// |a| and |b| joined with one "/".
VURI_EXPORT std::string JoinPath(const std::string& a, const std::string& b);
// Dot elements removed, an element followed by ".." removed with it.
VURI_EXPORT std::string NormalizePath(const std::string& path);

// Wide and UTF-8 forms of path texts.
VURI_EXPORT std::string PathToUtf8(const std::wstring& path);
VURI_EXPORT std::wstring PathToWide(const std::string& path);

}  // namespace detail
}  // namespace log
}  // namespace vuri
