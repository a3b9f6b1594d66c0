#pragma once

// Functions that change the disk or open files: folder creation, removal of
// files and trees (plain, forced, by extension), renaming, copying, symbolic
// links, empty files and binary file streams. Two-path functions take the
// destination first, except CreateSymlink (existing target first). Paths
// reach the operating system in their universal form. Each function reports
// failure in its one fixed way: a bool, an error code, vuri::Exception (code
// -1) or boost::filesystem::filesystem_error, as its comment says. Nothing
// is rolled back.

#include <cstddef>
#include <fstream>
#include <ios>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "base/export.h"

namespace vuri {
namespace filesystem {

// True for an empty path or an existing object; otherwise creates the folder
// with its parents and answers whether it exists afterwards. Never throws for
// disk errors.
VURI_EXPORT bool CreateDir(const boost::filesystem::path& folder);
// Creates the folder that would hold `file`; creation errors are thrown as
// boost::filesystem::filesystem_error.
VURI_EXPORT bool CreateDirByFileName(const boost::filesystem::path& file);

// Removes the tree; true when it is gone (or was never there).
VURI_EXPORT bool DeleteDir(const boost::filesystem::path& folder, boost::system::error_code& ec);
VURI_EXPORT bool DeleteDir(const boost::filesystem::path& folder);
// The same, raising vuri::Exception "Ошибка файловой системы: ..." on failure.
VURI_EXPORT bool DeleteDirOrThrow(const boost::filesystem::path& folder);
// Makes every file of the tree writable, then removes the tree.
VURI_EXPORT bool DeleteDirectoryForce(const boost::filesystem::path& folder);

// Removes a file, a link (not its target) or an empty folder; true when the
// object is gone or was never there (a dangling link stays).
VURI_EXPORT bool FileDelete(const boost::filesystem::path& path, boost::system::error_code* ec = nullptr);
// Makes the path writable first.
VURI_EXPORT bool FileDeleteForce(const boost::filesystem::path& path);
// Removes every entry of the folder whose name ends in one of `extensions`
// ("tmp", "log|zip"; empty: all) with everything below it; returns how many.
// A failed removal raises vuri::Exception "Ошибка при удалении файла: ...".
VURI_EXPORT std::size_t FileDeleteByMask(const boost::filesystem::path& folder, const std::wstring& extensions,
                                         bool recursive);

VURI_EXPORT bool Rename(const boost::filesystem::path& new_path, const boost::filesystem::path& old_path);
VURI_EXPORT bool Rename(const boost::filesystem::path& new_path, const boost::filesystem::path& old_path,
                        boost::system::error_code& ec);

// Copies the content of `source` to `destination`; false when the source is
// missing, the destination exists and `overwrite` is off, or copying fails.
VURI_EXPORT bool CopyFileUtil(const boost::filesystem::path& destination, const boost::filesystem::path& source,
                              bool overwrite);
// Copies every regular file of the source tree to the same place under the
// destination; existing files are kept unless `overwrite` is on. False on the
// first failure, files copied so far stay.
VURI_EXPORT bool CopyDirectory(const boost::filesystem::path& destination, const boost::filesystem::path& source,
                               bool overwrite);
// Makes `link` a symbolic link to the existing `target`, replacing whatever
// is at `link`; failures raise vuri::Exception.
VURI_EXPORT void CreateSymlink(const boost::filesystem::path& target, const boost::filesystem::path& link);
// True for an existing object; otherwise creates the file (and its folder).
VURI_EXPORT bool CreateEmptyFile(const boost::filesystem::path& path);

// Open streams in binary modes on the encoded universal form of `path`.
// Success clears the stream's state; failure, and a stream already open,
// set its failbit. A name the file-system encoding cannot carry raises
// vuri::EncodeException.
VURI_EXPORT void OpenBinaryFile(std::ofstream& stream, const boost::filesystem::path& path);
VURI_EXPORT void OpenBinaryFileForAppend(std::ofstream& stream, const boost::filesystem::path& path);
VURI_EXPORT void OpenBinaryFile(std::ifstream& stream, const boost::filesystem::path& path);
VURI_EXPORT void OpenFile(std::fstream& stream, const boost::filesystem::path& path, unsigned int mode);

}  // namespace filesystem
}  // namespace vuri
