#pragma once

// Path texts: conversion between boost::filesystem::path (UTF-8 here) and
// wide text, the universal form that every disk operation of the library
// uses, and pure path arithmetic. No function keeps state except the shared
// separator pattern; all may run on any thread.

#include <string>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/optional.hpp>

#include "base/export.h"

namespace vuri {
namespace filesystem {

// "/", the separator of path texts.
VURI_EXPORT extern const std::wstring PATH_SEPARATOR;

// Wide text of a path through the path library's UTF-8 converter.
VURI_EXPORT std::wstring PathStr(const boost::filesystem::path& path);
VURI_EXPORT std::wstring GenericPathStr(const boost::filesystem::path& path);

// Universal form: Unicode NFC, runs of "/" collapsed to one, a leading "//"
// kept. Backslashes are ordinary characters.
VURI_EXPORT std::wstring ToUniversalSeparators(const boost::filesystem::path& path);
// The universal form as a path; `unc` has no effect on this platform.
VURI_EXPORT boost::filesystem::path Translate2UNC(const boost::filesystem::path& path, bool unc = false);

// Whether the text begins with "/"; false for an empty text.
VURI_EXPORT bool IsFullPath(const std::wstring& path);
// Universal form of the absolute form (working folder joined to a relative
// path); "." and ".." are not resolved.
VURI_EXPORT std::wstring AbsolutePath(const boost::filesystem::path& path);
// Wide text of the absolute form, not normalised.
VURI_EXPORT std::wstring FullPath(const boost::filesystem::path& path);
VURI_EXPORT std::wstring WorkingDir();
// Makes `path` (as given) the working folder; a refusal raises
// vuri::Exception and leaves the working folder unchanged.
VURI_EXPORT void ChangeWorkingDir(const boost::filesystem::path& path);

// Last element of the absolute form; "." when the path ends in "/".
VURI_EXPORT std::wstring ExtractFileName(const boost::filesystem::path& path);
VURI_EXPORT std::wstring ExtractFileNameWithoutExtension(const boost::filesystem::path& path);
// Absolute folder that holds the path; empty for a bare name.
VURI_EXPORT std::wstring ExtractFileDir(const boost::filesystem::path& path);
// Parent of a text longer than 3 characters, else the text itself.
VURI_EXPORT std::wstring ParentDir(const boost::filesystem::path& path);

// Text that leads from the folder of `base` (the base itself when it is a
// folder or a missing name without extension) to `file`, "./"-prefixed when
// `dot_prefix` is set. Raises vuri::Exception when no such text exists.
VURI_EXPORT std::wstring BuildRelativePath(const boost::filesystem::path& file,
                                           const boost::filesystem::path& base,
                                           bool dot_prefix = false);
// `relative` taken from the folder of `base` (its parent when `base_type` is
// a regular file), lexically normalised.
VURI_EXPORT boost::filesystem::path RestoreFullPath(const boost::filesystem::path& relative,
                                                    const boost::filesystem::path& base,
                                                    boost::filesystem::file_type base_type);
// The same with the base's type taken from the disk.
VURI_EXPORT boost::filesystem::path RestoreFullPath(const boost::filesystem::path& relative,
                                                    const boost::filesystem::path& base);

// Element-wise comparison, case-sensitive.
VURI_EXPORT bool Equals(const boost::filesystem::path& a, const boost::filesystem::path& b);
// The part of `path` below `folder`, or nothing when `path` is not strictly
// inside it. Lexical only: no absolute forms, no disk.
VURI_EXPORT boost::optional<boost::filesystem::path> IsInFolder(const boost::filesystem::path& path,
                                                                const boost::filesystem::path& folder);

}  // namespace filesystem
}  // namespace vuri

namespace boost {
template <>
inline std::wstring lexical_cast<std::wstring, boost::filesystem::path>(const boost::filesystem::path& path) {
  return vuri::filesystem::PathStr(path);
}
}  // namespace boost
