#pragma once

// Folder walks: the entries of a folder (optionally of its whole tree),
// filtered by kind and by a case-insensitive regular expression on the full
// path or on the name, handed one by one to a callback that may stop the
// walk. The list functions collect the entries into a vector. Walks keep
// their state on the caller's stack and may run on several threads.

#include <cstddef>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "base/export.h"
#include "base/strings/function_view.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace filesystem {

// What the filter expression is matched against.
enum class RegExpType { FullPath = 0, FileName = 1 };

namespace detail {

// Walks `folder`: entries pass the kind filter (type_unknown lets all through
// without a status query; regular_file and directory_file compare the kind
// with links followed, symlink_file without; any other kind lets devices,
// fifos and sockets through) and, when `filter` is not empty, must match it
// whole. The callback gets the entry's universal form and returns false to
// stop. False when `folder` is missing or not a folder; true otherwise.
// Every failure is raised as vuri::Exception "Ошибка при итерации
// директории ...".
VURI_EXPORT bool IterateFilesImpl(const boost::filesystem::path& folder, StringView filter, RegExpType type,
                                  boost::filesystem::file_type kind, bool recursive, bool follow_links,
                                  FunctionView<bool(const boost::filesystem::path&)> callback);

}  // namespace detail

// Entries whose full path matches `expression`, links followed. The vector
// is appended to: paths as reported, or the wide full paths.
VURI_EXPORT bool ListFilesRegex(const boost::filesystem::path& folder, std::vector<boost::filesystem::path>& out,
                                StringView expression, boost::filesystem::file_type kind, bool recursive);
VURI_EXPORT bool ListFilesRegex(const boost::filesystem::path& folder, std::vector<boost::filesystem::path>& out,
                                const std::wstring& expression, boost::filesystem::file_type kind, bool recursive);
VURI_EXPORT bool ListFilesRegex(const boost::filesystem::path& folder, std::vector<std::wstring>& out,
                                StringView expression, boost::filesystem::file_type kind, bool recursive);
VURI_EXPORT bool ListFilesRegex(const boost::filesystem::path& folder, std::vector<std::wstring>& out,
                                const std::wstring& expression, boost::filesystem::file_type kind, bool recursive);

// Entries whose name ends in one of `extensions` ("txt", "log|zip"; empty:
// every name), compared without regard to case.
VURI_EXPORT bool ListFiles(const boost::filesystem::path& folder, std::vector<boost::filesystem::path>& out,
                           const std::wstring& extensions, boost::filesystem::file_type kind, bool recursive);
VURI_EXPORT bool ListFiles(const boost::filesystem::path& folder, std::vector<std::wstring>& out,
                           const std::wstring& extensions, boost::filesystem::file_type kind, bool recursive);
VURI_EXPORT bool ListFiles(const std::wstring& folder, std::vector<boost::filesystem::path>& out,
                           const std::wstring& extensions, boost::filesystem::file_type kind, bool recursive);
VURI_EXPORT bool ListFiles(const std::wstring& folder, std::vector<std::wstring>& out,
                           const std::wstring& extensions, boost::filesystem::file_type kind, bool recursive);

// Regular files (links followed) directly in the folder; 0 when it is not one.
VURI_EXPORT std::size_t DirFileCount(const boost::filesystem::path& folder);

// A wildcard mask as a regular expression: "*" becomes ".*", "$ . [ \ ^" are
// escaped, nothing else changes, no anchors are added.
VURI_EXPORT std::wstring MaskToRegularExpression(const std::wstring& mask);

}  // namespace filesystem
}  // namespace vuri
