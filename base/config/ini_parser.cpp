#include "base/config/ini_parser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "base/codecs/base64.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config_log.h"
#include "base/datetime/uuid.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/format.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {

namespace fs = boost::filesystem;

class IniParser::Impl {
 public:
  using Keys = std::map<std::wstring, std::wstring>;
  using Sections = std::map<std::wstring, Keys>;

  Sections sections;
  fs::path path;
  bool auto_write = false;
  Encoding::Type encoding = Encoding::CP1251;

  // The section and key a full key resolves to, or null.
  const std::wstring* Find(const std::wstring& full_key) const;
  Sections::iterator ResolveSection(const std::wstring& trimmed_key, std::wstring* key);
  void Read(std::istream& stream, boost::optional<Encoding::Type> encoding);
  void ReadFile(const std::wstring& wide_path);
  void Write() const;
  void AutoWrite() const {
    if (auto_write) {
      Write();
    }
  }
};

namespace {

constexpr std::size_t kDumpLimit = 16384;
const char kBom[] = "\xEF\xBB\xBF";

bool IsByteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimBytes(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsByteSpace(text[begin])) ++begin;
  while (end > begin && IsByteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::wstring Trim(const std::wstring& text) {
  StringView trimmed = StringView(text).trimmed();
  return std::wstring(trimmed.data(), trimmed.size());
}

std::wstring DecodeStrict(const std::string& bytes, Encoding::Type encoding) {
  std::wstring out;
  StlContainerAllocator<std::wstring> allocator(out);
  DecodeString(allocator, bytes.data(), bytes.size(), encoding, ExceptionThrowPolicy{});
  return out;
}

std::string EncodeStrict(const std::wstring& text, Encoding::Type encoding) {
  std::string out;
  StlContainerAllocator<std::string> allocator(out);
  EncodeString(allocator, text.data(), text.size(), encoding, ExceptionThrowPolicy{});
  return out;
}

Encoding::Type Detect(const std::string& content) {
  if (content.empty() || content.compare(0, 3, kBom) == 0) {
    return Encoding::UTF8;
  }
  try {
    DecodeStrict(content, Encoding::UTF8);
    return Encoding::UTF8;
  } catch (const std::exception&) {
    return Encoding::CP1251;
  }
}

std::wstring Dump(const std::string& content) {
  return StrToBase64(BinaryStringView(content.data(), std::min(content.size(), kDumpLimit)), true) +
         L".";
}

[[noreturn]] void Fail(const std::wstring& message) { detail::ThrowError(-1, message); }

// Whether two names, trimmed as reading trims them, would be the same name
// in the file.
bool SameWhenRead(const std::wstring& a, const std::wstring& b) { return a != b && Trim(a) == Trim(b); }

// Why the section, key and value cannot be written as lines of the file that
// read back as they are, or empty text when they can. The file trims names
// and values; names that differ only in white space at their ends would meet
// there as repeated names and make the file unreadable.
std::wstring Unwritable(const IniParser::Impl::Sections& sections, const std::wstring& section,
                        const std::wstring& key, const std::wstring& value) {
  auto has_line_break = [](const std::wstring& text) {
    return text.find_first_of(L"\r\n") != std::wstring::npos;
  };
  if (has_line_break(section) || has_line_break(key) || has_line_break(value)) {
    return L"перевод строки";
  }
  if (section.find(L']') != std::wstring::npos) {
    return L"символ ']' в имени секции";
  }
  const std::wstring bare_key = Trim(key);
  if (bare_key.empty()) {
    return L"пустое имя ключа";
  }
  if (key.find(L'=') != std::wstring::npos) {
    return L"символ '=' в имени ключа";
  }
  if (bare_key[0] == L'#' || bare_key[0] == L';' || bare_key[0] == L'[') {
    return L"недопустимый первый символ имени ключа";
  }
  for (const auto& other : sections) {
    if (SameWhenRead(other.first, section)) {
      return L"в файле имя секции совпадёт с именем секции \"" + other.first + L"\"";
    }
  }
  const auto current = sections.find(section);
  if (current != sections.end()) {
    for (const auto& other : current->second) {
      if (SameWhenRead(other.first, key)) {
        return L"в файле имя ключа совпадёт с именем ключа \"" + other.first + L"\"";
      }
    }
  }
  return std::wstring();
}

// The file a write replaces: the path with its symbolic links followed, so
// that a link keeps naming the file it named and that file gets the text.
fs::path WriteTarget(const fs::path& path) {
  constexpr int kMaxLinks = 40;
  fs::path target = fs::absolute(path);
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    boost::system::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) {
      return target;
    }
    const fs::path link = fs::read_symlink(target, error);
    if (error) {
      return target;
    }
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  errno = ELOOP;
  Fail(Format(L"Не удалось записать файл конфигурации \"%1%\": %2%", path.wstring(), GetSysErrorMsg()));
}

}  // namespace

void IniParser::Impl::Read(std::istream& stream, boost::optional<Encoding::Type> given) {
  if (!stream.good()) {
    return;
  }
  const bool from_start = !given || *given == Encoding::UTF8;
  if (from_start) {
    stream.seekg(0, std::ios::beg);
  }
  std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) {
    Fail(Format(L"Ошибка чтения ini-файла в строке %1%", 1));
  }
  const Encoding::Type type = given ? *given : Detect(content);
  std::size_t position = 0;
  if (type == Encoding::UTF8 && content.compare(0, 3, kBom) == 0) {
    position = 3;
  }
  // The error texts carry the start of the stream.
  auto dump = [&]() -> std::wstring {
    if (from_start) {
      return Dump(content);
    }
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string head(kDumpLimit, '\0');
    stream.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    return Dump(head);
  };

  Sections result;
  Sections::iterator current = result.end();
  std::uint64_t line_number = 1;
  while (position < content.size()) {
    std::size_t end = content.find('\n', position);
    if (end == std::string::npos) {
      end = content.size();
    }
    const std::string line = TrimBytes(content.substr(position, end - position));
    position = end + 1;
    const std::uint64_t number = line_number++;
    if (line.empty() || line[0] == '#' || line[0] == ';') {
      continue;
    }
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string::npos) {
        Fail(Format(L"Символ ']' не найден в строке %1% (%2%)", number, dump()));
      }
      const std::wstring name = Trim(DecodeStrict(line.substr(1, close - 1), type));
      auto inserted = result.emplace(name, Keys());
      if (!inserted.second) {
        Fail(Format(L"Повторное имя секции в строке %1% (%2%)", number, dump()));
      }
      current = inserted.first;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == 0) {
      Fail(Format(L"Не найдено имя ключа в строке %1% (%2%)", number, dump()));
    }
    if (equals == std::string::npos) {
      Fail(Format(L"Символ '=' не найден в строке %1% (%2%)", number, dump()));
    }
    if (current == result.end()) {
      current = result.emplace(std::wstring(), Keys()).first;
    }
    const std::wstring key = Trim(DecodeStrict(line.substr(0, equals), type));
    const std::wstring value = Trim(DecodeStrict(line.substr(equals + 1), type));
    if (!current->second.emplace(key, value).second) {
      Fail(Format(L"Повторное имя ключа в строке %1%", number));
    }
  }
  if (current != result.end() && current->second.empty()) {
    result.erase(current);
  }
  sections.swap(result);
  encoding = type;
}

void IniParser::Impl::ReadFile(const std::wstring& wide_path) {
  boost::system::error_code error;
  if (!fs::exists(path, error)) {
    config_log::WarningMsg(Format(L"Configuration file \"%1%\" not found", path.wstring()));
    encoding = Encoding::CP1251;
    return;
  }
  std::ifstream stream(path.string(), std::ios::binary);
  if (!stream.good()) {
    config_log::WarningMsg(
        Format(L"Failed to open configuration file \"%1%\" for reading", wide_path));
    encoding = Encoding::CP1251;
    return;
  }
  Read(stream, boost::none);
}

void IniParser::Impl::Write() const {
  std::wstring text;
  for (const auto& section : sections) {
    if (!section.first.empty()) {
      text += L"[" + section.first + L"]\n";
    }
    for (const auto& key : section.second) {
      text += key.first + L"=" + key.second + L"\n";
    }
  }
  // Encoding first: a character the encoding lacks must not cost the file.
  const std::string bytes = EncodeStrict(text, encoding);

  const fs::path target = WriteTarget(path);
  boost::system::error_code error;
  if (!fs::exists(target, error) && target.has_parent_path()) {
    fs::create_directories(target.parent_path(), error);
  }
  const fs::path temporary =
      target.parent_path() /
      (target.filename().string() + "." + std::string(EncodeString(
                                              UUIDToStringWithHyphen(GenerateUUIDMt19937()),
                                              Encoding::UTF8)) +
       ".tmp");
  const std::wstring failure =
      Format(L"Не удалось записать файл конфигурации \"%1%\"", target.wstring());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    Fail(failure + L": " + GetSysErrorMsg());
  }
  bool written = true;
  std::size_t done = 0;
  while (written && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  written = written && ::fsync(fd) == 0;
  std::wstring reason = written ? std::wstring() : GetSysErrorMsg();
  written = (::close(fd) == 0) && written;
  if (written) {
    // Keeps the old file's permissions.
    struct stat old_state;
    if (::stat(target.c_str(), &old_state) == 0) {
      (void)::chmod(temporary.c_str(), old_state.st_mode & 07777);
    }
    written = ::rename(temporary.c_str(), target.c_str()) == 0;
  }
  if (!written) {
    if (reason.empty()) reason = GetSysErrorMsg();
    ::unlink(temporary.c_str());
    Fail(failure + L": " + reason);
  }
}


// Resolves a trimmed full key: its last dot separates section and key; when
// no such section exists, its first dot does.
IniParser::Impl::Sections::iterator IniParser::Impl::ResolveSection(const std::wstring& full,
                                                                   std::wstring* key) {
  const std::size_t last = full.rfind(L'.');
  if (last == std::wstring::npos) {
    *key = full;
    return sections.find(std::wstring());
  }
  auto section = sections.find(full.substr(0, last));
  if (section != sections.end()) {
    *key = full.substr(last + 1);
    return section;
  }
  const std::size_t first = full.find(L'.');
  *key = full.substr(first + 1);
  return sections.find(full.substr(0, first));
}

const std::wstring* IniParser::Impl::Find(const std::wstring& full_key) const {
  std::wstring key;
  auto section = const_cast<Impl*>(this)->ResolveSection(Trim(full_key), &key);
  if (section == sections.end()) {
    return nullptr;
  }
  auto value = section->second.find(key);
  return value == section->second.end() ? nullptr : &value->second;
}

IniParser::IniParser(const std::wstring& path, bool auto_write) : impl_(new Impl()) {
  impl_->path = fs::path(path);
  impl_->auto_write = auto_write;
  impl_->ReadFile(path);
}

IniParser::IniParser(const std::wstring& path, Encoding::Type encoding, bool auto_write)
    : impl_(new Impl()) {
  impl_->path = fs::path(path);
  impl_->auto_write = auto_write;
  impl_->ReadFile(path);
  impl_->encoding = encoding;
}

IniParser::IniParser(std::istream& stream, boost::optional<Encoding::Type> encoding)
    : impl_(new Impl()) {
  impl_->Read(stream, encoding);
  impl_->encoding = Encoding::UTF8;
}

IniParser::IniParser(const IniParser& other) : impl_(new Impl(*other.impl_)) {}

IniParser::~IniParser() = default;

namespace {

[[noreturn]] void KeyNotFound(const std::wstring& key) {
  Fail(Format(L"Не найден ключ %1%", key));
}

template <class T>
std::wstring ToText(T value) {
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  Stringify<T>::ToString(out, value);
  return text;
}

bool ToBool(const std::wstring& text) {
  StringView view(text);
  if (view.iequals(L"да") || view.iequals(L"true")) return true;
  if (view.iequals(L"нет") || view.iequals(L"false")) return false;
  return DeStringify<bool>::FromString(view);
}

}  // namespace

std::wstring IniParser::ValueString(const std::wstring& key) const {
  const std::wstring* value = impl_->Find(key);
  if (!value) KeyNotFound(key);
  return *value;
}

std::wstring IniParser::ValueString(const std::wstring& key, const std::wstring& default_value) const {
  const std::wstring* value = impl_->Find(key);
  return value ? *value : default_value;
}

bool IniParser::ValueBool(const std::wstring& key) const { return ToBool(ValueString(key)); }

bool IniParser::ValueBool(const std::wstring& key, bool default_value) const {
  const std::wstring* value = impl_->Find(key);
  return value ? ToBool(*value) : default_value;
}

int IniParser::ValueInt(const std::wstring& key) const {
  return DeStringify<int>::FromString(StringView(ValueString(key)));
}

int IniParser::ValueInt(const std::wstring& key, int default_value) const {
  const std::wstring* value = impl_->Find(key);
  return value ? DeStringify<int>::FromString(StringView(*value)) : default_value;
}

unsigned long IniParser::ValueSizeT(const std::wstring& key) const {
  return static_cast<unsigned long>(
      DeStringify<unsigned long long>::FromString(StringView(ValueString(key))));
}

unsigned long IniParser::ValueSizeT(const std::wstring& key, unsigned long default_value) const {
  const std::wstring* value = impl_->Find(key);
  return value ? static_cast<unsigned long>(
                     DeStringify<unsigned long long>::FromString(StringView(*value)))
               : default_value;
}

double IniParser::ValueDouble(const std::wstring& key) const {
  return DeStringify<double>::FromString(StringView(ValueString(key)));
}

double IniParser::ValueDouble(const std::wstring& key, double default_value) const {
  const std::wstring* value = impl_->Find(key);
  return value ? DeStringify<double>::FromString(StringView(*value)) : default_value;
}

bool IniParser::CheckKey(const std::wstring& key) const { return impl_->Find(key) != nullptr; }

bool IniParser::IsBranch(const std::wstring& section) const {
  return impl_->sections.count(Trim(section)) != 0;
}

unsigned long IniParser::SectionsList(std::vector<std::wstring>& out) const {
  unsigned long count = 0;
  for (const auto& section : impl_->sections) {
    if (!section.first.empty()) {
      out.push_back(section.first);
      ++count;
    }
  }
  return count;
}

unsigned long IniParser::SectionValuesList(const std::wstring& section,
                                           std::vector<std::wstring>& out) const {
  const std::wstring name = Trim(section);
  unsigned long count = 0;
  auto found = impl_->sections.find(name);
  if (found != impl_->sections.end()) {
    for (const auto& key : found->second) {
      out.push_back(key.first);
      ++count;
    }
  }
  if (name.empty()) {
    count += SectionsList(out);
  }
  return count;
}

bool IniParser::SetValue(const std::wstring& key, bool value) {
  return SetValue(key, std::wstring(value ? L"true" : L"false"));
}

bool IniParser::SetValue(const std::wstring& key, int value) {
  return SetValue(key, ToText<int>(value));
}

bool IniParser::SetValue(const std::wstring& key, unsigned long value) {
  return SetValue(key, ToText<unsigned long long>(value));
}

bool IniParser::SetValue(const std::wstring& key, double value) {
  return SetValue(key, ToText<double>(value));
}

bool IniParser::SetValue(const std::wstring& key, const wchar_t* value) {
  return SetValue(key, std::wstring(value ? value : L""));
}

bool IniParser::SetValue(const std::wstring& full_key, const std::wstring& value) {
  try {
    // The full key is trimmed as a whole and split at its last dot; the
    // section, the key and the value are kept as they are.
    const std::wstring trimmed = Trim(full_key);
    const std::size_t last = trimmed.rfind(L'.');
    const std::wstring section = last == std::wstring::npos ? std::wstring() : trimmed.substr(0, last);
    const std::wstring key = last == std::wstring::npos ? trimmed : trimmed.substr(last + 1);
    const std::wstring reason = Unwritable(impl_->sections, section, key, value);
    if (!reason.empty()) {
      config_log::ErrorMsg(Format(
          L"Значение ключа \"%1%\" не может быть записано в ini-файл: %2%", full_key, reason));
      return false;
    }
    impl_->sections[section][key] = value;
    impl_->AutoWrite();
    return true;
  } catch (const Exception& e) {
    config_log::ErrorMsg(Format(L"Значение ключа \"%1%\" не записано в ini-файл: %2%", full_key,
                                e.ErrorMessage()));
    return false;
  } catch (...) {
    return false;
  }
}

void IniParser::RemoveKey(const std::wstring& full_key) {
  std::wstring key;
  auto section = impl_->ResolveSection(Trim(full_key), &key);
  if (section == impl_->sections.end()) {
    return;
  }
  section->second.erase(key);
  if (section->second.empty()) {
    impl_->sections.erase(section);
  }
  impl_->AutoWrite();
}

void IniParser::RemoveSection(const std::wstring& section) {
  impl_->sections.erase(Trim(section));
  impl_->AutoWrite();
}

void IniParser::RemoveNode(const std::wstring& name) {
  RemoveKey(name);
  RemoveSection(name);
}

void IniParser::Clear() {
  impl_->sections.clear();
  impl_->AutoWrite();
}

void IniParser::WriteChanges() { impl_->Write(); }

}  // namespace vuri
