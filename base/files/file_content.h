#pragma once

// File contents and names: the MIME type that belongs to a file name's
// extension, and the text of a UTF-8 file.

#include <string>

#include <boost/filesystem/path.hpp>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace filesystem {

// The type of an extension given with its leading dot, in any case
// (".PDF"); "application/octet-stream" for any other. The result stays
// valid for the whole process. Safe on any thread.
VURI_EXPORT StringView GetFileMimeType(const StringView& extension);
VURI_EXPORT StringView GetFileMimeType(const wchar_t* extension);
VURI_EXPORT StringView GetFileMimeType(const std::wstring& extension);
// The type of the path's extension (last "." of the last element onwards).
VURI_EXPORT StringView GetFileMimeType(const boost::filesystem::path& path);

// The file's text without a leading UTF-8 byte-order mark; empty for a file
// that cannot be opened. Bytes that are not UTF-8 raise
// vuri::EncodeException.
VURI_EXPORT std::wstring GetUtf8FileContent(const boost::filesystem::path& path);

}  // namespace filesystem
}  // namespace vuri
