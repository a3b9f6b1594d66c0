#include "base/files/folder_walk.h"

#include <boost/optional.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/regexp.h"
#include "base/files/file_status.h"
#include "base/files/path.h"

namespace vuri {
namespace filesystem {

namespace fs = boost::filesystem;

namespace {

bool PassesKind(const fs::directory_entry& entry, fs::file_type kind) {
  if (kind == fs::type_unknown) return true;
  boost::system::error_code ec;
  if (kind == fs::symlink_file) {
    const fs::file_status status = fs::symlink_status(entry.path(), ec);
    return !ec && status.type() == fs::symlink_file;
  }
  const fs::file_status status = fs::status(entry.path(), ec);
  if (ec) return false;
  if (kind == fs::regular_file || kind == fs::directory_file) return status.type() == kind;
  return status.type() > fs::symlink_file;
}

std::wstring AdvanceErrorMessage(const boost::system::error_code& ec, const boost::optional<std::wstring>& last,
                                 const boost::optional<std::wstring>& next) {
  const std::string text = ec.message();
  std::wstring message = L"Ошибка при обращении к файлу/каталогу: " +
                         DecodeExceptionMessage(BinaryStringView(text.data(), text.size()));
  if (last) message += L"\nПоследний успешно просмотренный файл/каталог: " + *last;
  if (next) message += L"\nСледующий за сбойным файлом/каталогом элемент: " + *next;
  return message;
}

// The walk over one iterator type; the plain and the recursive iterator
// share everything but their construction.
template <class Iterator>
bool Walk(Iterator it, const RegExp* filter, RegExpType type, fs::file_type kind,
          FunctionView<bool(const fs::path&)> callback) {
  boost::optional<std::wstring> last;
  const Iterator end;
  while (it != end) {
    bool skip = false;
    std::wstring text;
    try {
      text = PathStr(it->path());
      last = text;
    } catch (...) {
      skip = true;
    }
    if (!skip && PassesKind(*it, kind)) {
      const std::wstring normalised = ToUniversalSeparators(fs::path(text));
      bool matches = true;
      if (filter) {
        matches = type == RegExpType::FileName ? filter->Matches(ExtractFileName(fs::path(normalised)))
                                               : filter->Matches(normalised);
      }
      if (matches && !callback(fs::path(normalised))) return true;
    }
    boost::system::error_code ec;
    it.increment(ec);
    if (ec) {
      boost::optional<std::wstring> next;
      try {
        if (it != end) next = PathStr(it->path());
      } catch (...) {
      }
      throw Exception(AdvanceErrorMessage(ec, last, next));
    }
  }
  return true;
}

}  // namespace

namespace detail {

bool IterateFilesImpl(const fs::path& folder, StringView filter, RegExpType type, fs::file_type kind, bool recursive,
                      bool follow_links, FunctionView<bool(const fs::path&)> callback) {
  fs::path start;
  try {
    start = Translate2UNC(folder);
  } catch (...) {
    return false;
  }
  try {
    if (fs::status(start).type() != fs::directory_file) return false;
    boost::optional<RegExp> expression;
    if (!filter.empty()) expression.emplace(filter, RegExp::ICASE);
    const RegExp* compiled = expression ? &*expression : nullptr;
    if (recursive) {
      const auto options = follow_links ? fs::directory_options::follow_directory_symlink : fs::directory_options::none;
      return Walk(fs::recursive_directory_iterator(start, options), compiled, type, kind, callback);
    }
    return Walk(fs::directory_iterator(start), compiled, type, kind, callback);
  } catch (const Exception& e) {
    throw Exception(L"Ошибка при итерации директории " + PathStr(folder) + L": " + e.ErrorMessage());
  } catch (const std::exception& e) {
    throw Exception(L"Ошибка при итерации директории " + PathStr(folder) + L": " +
                    DecodeExceptionMessage(BinaryStringView(e.what())));
  } catch (...) {
    throw Exception(L"Ошибка при итерации директории " + PathStr(folder) + L": неизвестная ошибка");
  }
}

}  // namespace detail

namespace {

template <class Out>
bool Collect(const fs::path& folder, std::vector<Out>& out, StringView expression, RegExpType type,
             fs::file_type kind, bool recursive) {
  return detail::IterateFilesImpl(folder, expression, type, kind, recursive, true, [&](const fs::path& entry) {
    if constexpr (std::is_same<Out, fs::path>::value) {
      out.push_back(entry);
    } else {
      out.push_back(FullPath(entry));
    }
    return true;
  });
}

std::wstring ExtensionsExpression(const std::wstring& extensions) {
  return extensions.empty() ? std::wstring(L".*") : L".*\\.(" + extensions + L")$";
}

}  // namespace

bool ListFilesRegex(const fs::path& folder, std::vector<fs::path>& out, StringView expression, fs::file_type kind,
                    bool recursive) {
  return Collect(folder, out, expression, RegExpType::FullPath, kind, recursive);
}

bool ListFilesRegex(const fs::path& folder, std::vector<fs::path>& out, const std::wstring& expression,
                    fs::file_type kind, bool recursive) {
  return Collect(folder, out, StringView(expression), RegExpType::FullPath, kind, recursive);
}

bool ListFilesRegex(const fs::path& folder, std::vector<std::wstring>& out, StringView expression, fs::file_type kind,
                    bool recursive) {
  return Collect(folder, out, expression, RegExpType::FullPath, kind, recursive);
}

bool ListFilesRegex(const fs::path& folder, std::vector<std::wstring>& out, const std::wstring& expression,
                    fs::file_type kind, bool recursive) {
  return Collect(folder, out, StringView(expression), RegExpType::FullPath, kind, recursive);
}

bool ListFiles(const fs::path& folder, std::vector<fs::path>& out, const std::wstring& extensions, fs::file_type kind,
               bool recursive) {
  const std::wstring expression = ExtensionsExpression(extensions);
  return Collect(folder, out, StringView(expression), RegExpType::FileName, kind, recursive);
}

bool ListFiles(const fs::path& folder, std::vector<std::wstring>& out, const std::wstring& extensions,
               fs::file_type kind, bool recursive) {
  const std::wstring expression = ExtensionsExpression(extensions);
  return Collect(folder, out, StringView(expression), RegExpType::FileName, kind, recursive);
}

bool ListFiles(const std::wstring& folder, std::vector<fs::path>& out, const std::wstring& extensions,
               fs::file_type kind, bool recursive) {
  return ListFiles(fs::path(folder), out, extensions, kind, recursive);
}

bool ListFiles(const std::wstring& folder, std::vector<std::wstring>& out, const std::wstring& extensions,
               fs::file_type kind, bool recursive) {
  return ListFiles(fs::path(folder), out, extensions, kind, recursive);
}

std::size_t DirFileCount(const fs::path& folder) {
  if (!FileExist(folder) || fs::status(Translate2UNC(folder)).type() != fs::directory_file) return 0;
  std::size_t count = 0;
  for (fs::directory_iterator it(Translate2UNC(folder)), end; it != end; ++it) {
    if (fs::status(it->path()).type() == fs::regular_file) ++count;
  }
  return count;
}

std::wstring MaskToRegularExpression(const std::wstring& mask) {
  std::wstring result;
  for (wchar_t c : mask) {
    switch (c) {
      case L'$':
      case L'.':
      case L'[':
      case L'\\':
      case L'^':
        result += L'\\';
        result += c;
        break;
      case L'*':
        result += L".*";
        break;
      default:
        result += c;
    }
  }
  return result;
}

}  // namespace filesystem
}  // namespace vuri
