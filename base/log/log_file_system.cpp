#include "base/log/log_file_system.h"

#include <algorithm>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"
#include "base/files/file_operations.h"
#include "base/files/file_status.h"
#include "base/files/folder_walk.h"

namespace vuri {
namespace log {
namespace detail {
namespace {

namespace bfs = boost::filesystem;

}  // namespace

// The existence and size queries run once per write-out of every log file:
// they take the path as logging built it (the form its files were opened
// with), without the universal-form conversion of the other functions.
bool PathExists(const std::string& path) noexcept {
  try {
    return vuri::filesystem::unsafe::FileExist(bfs::path(path));
  } catch (...) {
    return false;
  }
}

bool IsDirectory(const std::string& path) noexcept {
  try {
    return vuri::filesystem::IsDir(bfs::path(path));
  } catch (...) {
    return false;
  }
}

bool FileSize(const std::string& path, std::uint64_t& size) noexcept {
  try {
    boost::system::error_code ec;
    std::uint64_t value = 0;
    if (!vuri::filesystem::unsafe::FileSize(bfs::path(path), value, &ec) || ec) return false;
    size = value;
    return true;
  } catch (...) {
    return false;
  }
}

bool CreateDirs(const std::string& path) noexcept {
  try {
    return vuri::filesystem::CreateDir(bfs::path(path)) && IsDirectory(path);
  } catch (...) {
    return false;
  }
}

bool RemoveFile(const std::string& path) noexcept {
  try {
    boost::system::error_code ec;
    return vuri::filesystem::FileDelete(bfs::path(path), &ec) && !ec && !PathExists(path);
  } catch (...) {
    return false;
  }
}

bool RemoveTree(const std::string& path) noexcept {
  try {
    boost::system::error_code ec;
    vuri::filesystem::DeleteDir(bfs::path(path), ec);
  } catch (...) {
  }
  return !PathExists(path);
}

bool RenameFile(const std::string& from, const std::string& to) noexcept {
  try {
    boost::system::error_code ec;
    return vuri::filesystem::Rename(bfs::path(to), bfs::path(from), ec) && !ec;
  } catch (...) {
    return false;
  }
}

std::vector<std::string> ListEntries(const std::string& folder, EntryType type,
                                     const boost::regex& pattern) noexcept {
  std::vector<std::string> result;
  try {
    const bfs::file_type kind = type == EntryType::File ? bfs::regular_file : bfs::directory_file;
    vuri::filesystem::detail::IterateFilesImpl(
        bfs::path(folder), StringView(), vuri::filesystem::RegExpType::FullPath, kind, false, false,
        [&](const bfs::path& entry) {
          std::string path = entry.generic_string();
          if (boost::regex_match(path, pattern)) result.push_back(std::move(path));
          return true;
        });
    std::sort(result.begin(), result.end());
  } catch (...) {
    // A folder that cannot be walked lists what was found before the failure.
    std::sort(result.begin(), result.end());
  }
  return result;
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

std::string NormalizePath(const std::string& path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    if (part == ".." && absolute) continue;
    parts.push_back(std::move(part));
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty() && !path.empty()) out = ".";
  return out;
}

std::string PathToUtf8(const std::wstring& path) {
  std::string out;
  vuri::detail::AppendUtf8Replacing(StringView(path), out);
  return out;
}

std::wstring PathToWide(const std::string& path) {
  std::wstring out;
  out += DecodeExceptionMessage(BinaryStringView(path.c_str(), path.size()));
  return out;
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
