#include "base/files/path.h"

#include <locale>
#include <mutex>
#include <vector>

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>
#include <boost/filesystem/operations.hpp>

#include "base/codecs/encoding_detector.h"
#include "base/codecs/regexp.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/char_class.h"

namespace vuri {
namespace filesystem {

namespace fs = boost::filesystem;

namespace {

// Path texts are UTF-8 whatever the process locale says.
struct PathConverterSetup {
  PathConverterSetup() {
    fs::path::imbue(std::locale(std::locale::classic(), new fs::detail::utf8_codecvt_facet));
  }
};
const PathConverterSetup path_converter_setup;

std::once_flag separator_once;
RegExp* separator_pattern = nullptr;

const RegExp& SeparatorPattern() {
  std::call_once(separator_once, [] {
    static RegExp pattern(std::wstring(L"\\/\\/+"), 0);
    separator_pattern = &pattern;
  });
  return *separator_pattern;
}

// Compiled while the library loads, so that the first walk pays nothing.
const bool separator_pattern_ready = (SeparatorPattern(), true);

std::vector<std::wstring> Elements(const fs::path& path) {
  std::vector<std::wstring> result;
  for (const auto& element : path) result.push_back(element.wstring());
  return result;
}

}  // namespace

const std::wstring PATH_SEPARATOR = L"/";

std::wstring PathStr(const fs::path& path) { return path.wstring(); }

std::wstring GenericPathStr(const fs::path& path) { return PathStr(path); }

std::wstring ToUniversalSeparators(const fs::path& path) {
  std::wstring text = NormalizeToNFC(PathStr(path));
  if (text.empty()) return text;
  const bool keep_double = text.size() >= 2 && text[0] == L'/' && text[1] == L'/';
  const std::wstring rest = keep_double ? text.substr(2) : text;
  if (rest.find(L"//") == std::wstring::npos) return text;
  std::wstring collapsed = SeparatorPattern().Replace(rest, std::wstring(L"/"));
  return keep_double ? L"//" + collapsed : collapsed;
}

fs::path Translate2UNC(const fs::path& path, bool /*unc*/) { return fs::path(ToUniversalSeparators(path)); }

bool IsFullPath(const std::wstring& path) { return !path.empty() && fs::path(path).has_root_directory(); }

std::wstring AbsolutePath(const fs::path& path) { return ToUniversalSeparators(fs::system_complete(path)); }

std::wstring FullPath(const fs::path& path) { return PathStr(fs::system_complete(path)); }

std::wstring WorkingDir() { return PathStr(fs::current_path()); }

void ChangeWorkingDir(const fs::path& path) {
  boost::system::error_code ec;
  fs::current_path(path, ec);
  if (ec) vuri::detail::ThrowError(L"Ошибка при смене рабочего каталога");
}

std::wstring ExtractFileName(const fs::path& path) { return PathStr(fs::system_complete(path).filename()); }

std::wstring ExtractFileNameWithoutExtension(const fs::path& path) {
  return PathStr(fs::system_complete(path).stem());
}

std::wstring ExtractFileDir(const fs::path& path) {
  fs::path parent = path.parent_path();
  if (parent.filename() == ".") parent = parent.parent_path();
  if (parent.empty()) return std::wstring();
  return FullPath(parent);
}

std::wstring ParentDir(const fs::path& path) {
  std::wstring text = PathStr(path);
  if (text.size() > 3) return PathStr(path.parent_path());
  return text;
}

std::wstring BuildRelativePath(const fs::path& file, const fs::path& base, bool dot_prefix) {
  fs::path file_copy = file.has_root_directory() ? file : fs::system_complete(file);
  fs::path base_copy = base.has_root_directory() ? base : fs::system_complete(base);

  const fs::file_status status = fs::status(base_copy);
  if ((status.type() == fs::file_not_found && base_copy.has_extension()) ||
      status.type() == fs::regular_file) {
    base_copy = base_copy.parent_path();
  }
  if (base_copy.filename() == ".") base_copy = base_copy.parent_path();

  const std::vector<std::wstring> f = Elements(file_copy);
  const std::vector<std::wstring> b = Elements(base_copy);
  auto same = [](const std::wstring& x, const std::wstring& y) {
    return icompare(x.data(), x.size(), y.data(), y.size()) == 0;
  };
  if (b.empty() || f.empty() || !same(f[0], b[0])) {
    vuri::detail::ThrowFormattedError(
        L"Невозможно построить путь для файла \"%1%\" относительно файла \"%2%\". Возможно, они "
        L"располагаются на разных логических дисках.",
        PathStr(file), PathStr(base));
  }
  std::size_t i = 0;
  while (i < f.size() && i < b.size() && same(f[i], b[i])) ++i;

  std::wstring result;
  const std::size_t base_left = b.size() - i;
  if (dot_prefix && base_left <= 1) result += L"./";
  for (std::size_t k = 0; k < base_left; ++k) result += L"../";
  for (std::size_t k = i; k < f.size(); ++k) {
    if (f[k] == L".") continue;
    result += f[k];
    if (k + 1 != f.size()) result += L"/";
  }
  return result;
}

fs::path RestoreFullPath(const fs::path& relative, const fs::path& base, fs::file_type base_type) {
  fs::path folder = fs::system_complete(base);
  if (base_type == fs::regular_file) folder = folder.parent_path();
  std::wstring text = PathStr(folder);
  if (text.empty() || text.back() != L'/') text += L'/';
  text += PathStr(relative);
  const fs::path joined = fs::system_complete(fs::path(text));
  fs::path result;
  for (const auto& element : joined) {
    if (element == ".") continue;
    if (element == "..") {
      result.remove_filename();
      continue;
    }
    result /= element;
  }
  return result;
}

fs::path RestoreFullPath(const fs::path& relative, const fs::path& base) {
  const fs::file_status status = fs::status(Translate2UNC(fs::system_complete(base)));
  return RestoreFullPath(relative, base,
                         status.type() == fs::regular_file ? fs::regular_file : fs::directory_file);
}

bool Equals(const fs::path& a, const fs::path& b) { return a.compare(b) == 0; }

boost::optional<fs::path> IsInFolder(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  auto f = folder.begin();
  while (p != path.end() && f != folder.end()) {
    if (*f == "." && std::next(f) == folder.end()) {
      ++f;
      continue;
    }
    if (p->compare(*f) != 0) return boost::none;
    ++p;
    ++f;
  }
  if (p == path.end()) return boost::none;
  fs::path rest;
  for (; p != path.end(); ++p) rest /= *p;
  return rest;
}

}  // namespace filesystem
}  // namespace vuri
