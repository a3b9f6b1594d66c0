#include "libs/fh-lib/implementation/files/fs_helpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {
namespace files {

namespace fs = std::filesystem;

namespace {

fs::path P(const std::string& s) { return fs::u8path(s); }
std::string S(const fs::path& p) { return p.u8string(); }

// Joins a folder and an entry name with one slash.
std::string JoinEntry(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

bool mkpath(const std::string& path) {
  std::error_code ec;
  const bool created = fs::create_directories(P(path), ec);
  if (!created) FH_LOG(kError, L"Mkpath(%1%) error: %2%", U8(path), U8(ec.message()));
  return created;
}

bool chmod(const std::string& path, std::uint16_t perms) {
  std::error_code ec;
  fs::permissions(P(path), static_cast<fs::perms>(perms & 07777), fs::perm_options::replace, ec);
  if (ec) {
    FH_LOG(kError, L"Chmod error %1%", U8(ec.message()));
    return false;
  }
  return true;
}

std::optional<std::uint16_t> get_perms(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(P(path), ec);
  if (ec) {
    FH_LOG(kError, L"Get perms error %1%", U8(ec.message()));
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(static_cast<unsigned>(st.permissions()) & 07777);
}

bool is_dir(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(P(path), ec);
  if (ec) {
    FH_LOG(kError, L"Is dir error %1%", U8(ec.message()));
    return false;
  }
  return st.type() == fs::file_type::directory;
}

std::optional<std::string> get_absolute(const std::string& path, const std::optional<std::string>& base) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) {
    FH_LOG(kError, L"Get absolute path error %1%", U8(ec.message()));
    return std::nullopt;
  }
  fs::path b = base ? P(*base) : cwd;
  if (b.is_relative()) b = cwd / b;
  const fs::path p = P(path);
  if (p.empty()) return S(b);
  if (p.is_absolute()) return S(p);
  std::string joined = S(b);
  if (joined.empty() || joined.back() != '/') joined += '/';
  return joined + path;
}

std::optional<std::string> get_relative(const std::string& path, const std::string& base) {
  std::error_code ec;
  const fs::path r = fs::relative(P(path), P(base), ec);
  if (ec || r.empty()) {
    FH_LOG(kError, L"Get relative path error %1%", U8(ec ? ec.message() : std::string("no relative form")));
    return std::nullopt;
  }
  return S(r);
}

std::string get_file_name(const std::string& path) {
  const fs::path p = P(path);
  if (!path.empty() && path.back() == '/' && path != "/") return ".";
  if (path == "/") return "/";
  return S(p.filename());
}

std::string get_parent_path(const std::string& path) {
  if (path == "/") return std::string();
  return S(P(path).parent_path());
}

bool exists(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(P(path), ec);
  // A status that cannot be read (no access, a link loop, a name too long)
  // counts as nothing there, which keeps the upward walks finite.
  return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::vector<std::string>> read_dir(const std::string& dir) {
  std::error_code ec;
  fs::directory_iterator it(P(dir), ec);
  if (ec) {
    FH_LOG(kError, L"Get read dir error %1%", U8(ec.message()));
    return std::nullopt;
  }
  std::vector<std::string> out;
  try {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) throw fs::filesystem_error("advance", P(dir), ec);
      out.push_back(JoinEntry(dir, S(it->path().filename())));
    }
    if (ec) throw fs::filesystem_error("advance", P(dir), ec);
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Read directory get error %1%", U8(e.what()));
    return std::nullopt;
  }
  return out;
}

std::vector<std::string> list_dir(const std::string& dir) {
  auto entries = read_dir(dir);
  return entries ? std::move(*entries) : std::vector<std::string>{};
}

std::vector<std::string> list_files_recursive(const std::string& dir) {
  struct Level {
    std::vector<std::string> entries;
    std::size_t next = 0;
  };
  std::vector<std::string> out;
  std::vector<Level> stack;
  stack.push_back(Level{list_dir(dir)});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.entries.size()) {
      stack.pop_back();
      continue;
    }
    const std::string entry = level.entries[level.next++];
    struct stat lst {};
    if (::lstat(entry.c_str(), &lst) == 0 && S_ISDIR(lst.st_mode)) {
      stack.push_back(Level{list_dir(entry)});
      continue;
    }
    if (::lstat(entry.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      struct stat st {};
      if (::stat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        FH_LOG(kWarning, L"Link to a folder %1% is not followed", U8(entry));
        continue;
      }
    }
    out.push_back(entry);
  }
  return out;
}

std::vector<std::string> list_files(const std::string& path) {
  if (is_dir(path)) return list_files_recursive(path);
  return {path};
}

bool ensure_dir(const std::string& path) {
  if (exists(path)) return is_dir(path);
  return mkpath(path);
}

std::optional<std::uint64_t> get_file_size(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(P(path), ec);
  if (ec) {
    FH_LOG(kError, L"Get file size error %1%", U8(ec.message()));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size);
}

std::optional<std::uint64_t> get_fs_free_space(const std::string& path) {
  std::error_code ec;
  const fs::space_info info = fs::space(P(path), ec);
  if (ec) {
    FH_LOG(kError, L"Get FS free space error %1%", U8(ec.message()));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.available);
}

std::optional<std::string> get_local_path(const std::string& url) {
  // A leading scheme ("^\\w+://": word characters, a colon, two slashes)
  // and then one trailing slash are removed; nothing else changes.
  std::size_t word = 0;
  while (word < url.size() && (std::isalnum(static_cast<unsigned char>(url[word])) || url[word] == '_')) ++word;
  std::string out = url;
  if (word > 0 && url.compare(word, 3, "://") == 0) out = url.substr(word + 3);
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::optional<std::uint64_t> get_fs_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    FH_LOG(kError, L"Get fs id error, with code %1%, text: %2%", err, U8(std::strerror(err)));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_dev);
}

std::optional<std::string> ResolveReceivedPath(const std::string& base, const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::vector<std::string> elements;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    std::string element = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (element.empty() || element == "." || element == "..") return std::nullopt;
    elements.push_back(std::move(element));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::error_code ec;
  const fs::path canonical_base = fs::weakly_canonical(P(base), ec);
  if (ec) return std::nullopt;
  // Every folder element that exists already must be a real folder, not a
  // link: a link there would carry the file to wherever it points.
  std::string joined = base;
  for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
    joined = JoinEntry(joined, elements[i]);
    struct stat lst {};
    if (::lstat(joined.c_str(), &lst) != 0) {
      if (errno == ENOENT) {
        for (std::size_t j = i + 1; j < elements.size(); ++j) joined = JoinEntry(joined, elements[j]);
        return joined;
      }
      return std::nullopt;
    }
    if (!S_ISDIR(lst.st_mode)) return std::nullopt;
  }
  joined = JoinEntry(joined, elements.back());
  const fs::path canonical_parent = fs::weakly_canonical(P(get_parent_path(joined)), ec);
  if (ec) return std::nullopt;
  const auto mismatch =
      std::mismatch(canonical_base.begin(), canonical_base.end(), canonical_parent.begin(), canonical_parent.end());
  if (mismatch.first != canonical_base.end()) return std::nullopt;
  return joined;
}

std::optional<std::string> FSQuery::GetFirstExistent(const std::string& path) {
  std::string current = path;
  while (!exists(current)) {
    const std::string parent = get_parent_path(current);
    if (parent.empty() || parent == current) {
      FH_LOG(kError, L"Unable to get parent path for %1%", U8(current));
      return std::nullopt;
    }
    current = parent;
  }
  return current;
}

std::optional<std::string> FSQuery::GetFirstExistentDir(const std::string& path) {
  std::optional<std::string> current = GetFirstExistent(path);
  while (current) {
    if (is_dir(*current)) return current;
    const std::string parent = get_parent_path(*current);
    if (parent.empty() || parent == *current) {
      FH_LOG(kError, L"Unable to get parent path for %1%", U8(*current));
      return std::nullopt;
    }
    current = GetFirstExistent(parent);
  }
  return std::nullopt;
}

std::uint64_t FSQuery::FreeSpace(const std::string& path) {
  const auto dir = GetFirstExistentDir(path);
  if (!dir) {
    FH_LOG(kError, L"Unable find existent directory in path %1%", U8(path));
    return 0;
  }
  return get_fs_free_space(*dir).value_or(0);
}

std::optional<std::string> FSQuery::GetAbsoluteFilePath(const std::string& path, const std::string& base) {
  const auto absolute = get_absolute(path, base);
  if (!absolute) {
    FH_LOG(kError, L"Unable to get absolute path %1% under %2%", U8(path), U8(base));
    return std::nullopt;
  }
  if (!exists(*absolute)) {
    FH_LOG(kError, L"File %1% not exitst", U8(*absolute));
    return std::nullopt;
  }
  return absolute;
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
