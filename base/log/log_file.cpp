#include "base/log/log_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "base/codecs/utf8_basic.h"
#include "base/files/data_folders.h"
#include "base/log/log_clock.h"
#include "base/log/log_file_system.h"
#include "base/log/log_settings.h"

namespace vuri {
namespace logging {
namespace {

std::wstring& PrefixSlot() {
  static auto* prefix = new std::wstring();
  return *prefix;
}

void PrefixedName(const wchar_t* base, std::wstring& out) {
  out.clear();
  const std::wstring& prefix = LogFilePrefix();
  if (!prefix.empty()) {
    out = prefix;
    out += L'-';
  }
  out += base;
}

}  // namespace

void SetLogFilePrefix(std::wstring prefix) { PrefixSlot() = std::move(prefix); }
const std::wstring& LogFilePrefix() { return PrefixSlot(); }

std::wstring LogDirectory() {
  std::wstring folder = log::CurrentLogSettings()->ApplicationDataFolder();
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  folder += L"logs";
  return folder;
}

void RpcEvents::Path(std::wstring& out) { out = LogDirectory(); }
void RpcEvents::Name(std::wstring& out) { PrefixedName(L"events", out); }
void RpcEvents::Ext(std::wstring& out) { out = L"log"; }
void RpcErrors::Path(std::wstring& out) { out = LogDirectory(); }
void RpcErrors::Name(std::wstring& out) { PrefixedName(L"errors", out); }
void RpcErrors::Ext(std::wstring& out) { out = L"log"; }

}  // namespace logging

namespace log {
namespace {

using detail::PathToUtf8;

constexpr std::int64_t kMicrosPerDay = 86400000000LL;
// Pending text kept for another attempt when a write-out fails; beyond it the
// text is dropped and counted.
constexpr std::uint64_t kRetainOnFailure = 4u << 20;

const std::string& CurrentDirectoryOfLibrary() {
  static const std::string* folder = new std::string(PathToUtf8(filesystem::ExtractCurrentDirectory()));
  return *folder;
}

std::string AbsoluteFolder(const std::wstring& folder) {
  std::string path = PathToUtf8(folder);
  if (!path.empty() && path.front() == '/') return path;
  return detail::JoinPath(CurrentDirectoryOfLibrary(), path);
}

std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof(text), "%0*d", width, value);
  return text;
}

std::string DashedDate(const CivilTime& t) {
  return Digits(t.year, 4) + "-" + Digits(t.month, 2) + "-" + Digits(t.day, 2);
}

// Literal text inside \Q...\E.
std::string Quoted(const std::string& text) {
  std::string out = "\\Q";
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find("\\E", start)) != std::string::npos; start = pos + 2) {
    out.append(text, start, pos - start);
    out += "\\E\\\\E\\Q";
  }
  out.append(text, start, std::string::npos);
  out += "\\E";
  return out;
}

std::vector<std::string> ListLogFiles(const std::string& folder, const std::string& name,
                                      const std::string& ext) {
  const boost::regex pattern(".*/(?:\\d{4}-\\d{2}-\\d{2}_)?" + Quoted(name) + "(?:_\\d{3,})?\\." +
                             Quoted(ext) + "$");
  return detail::ListEntries(folder, detail::EntryType::File, pattern);
}

// The inter-process lock that keeps two processes from cleaning the same
// folder at once: the path's elements joined without separators, then
// "FileSync" and "-prefix" when a prefix is set.
std::unique_ptr<detail::NamedLock> MakeFileSyncMutex(const std::string& folder) {
  std::string name;
  std::string path = folder;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path.front() == '/') name = "/";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    name.append(path, start, end - start);
    start = end + 1;
  }
  std::wstring wide = detail::PathToWide(name) + L"FileSync";
  if (!logging::LogFilePrefix().empty()) wide += L"-" + logging::LogFilePrefix();
  return detail::TryNamedLock(wide);
}

void RemoveExpiredLogDay(const std::string& day_folder, std::int64_t today_days, std::int64_t period,
                         const std::string& name, const std::string& ext) {
  std::int64_t day = 0;
  if (!ParseCompactDate(detail::FileNameOf(day_folder), day)) return;
  if (today_days - day < period) return;
  for (const std::string& file : ListLogFiles(day_folder, name, ext)) {
    std::int64_t file_day = 0;
    if (ParseCompactDate(detail::FileNameOf(detail::ParentOf(file)), file_day) && today_days - file_day >= period) {
      detail::RemoveFile(file);
    }
  }
  // Succeeds only when the folder is empty now.
  ::rmdir(day_folder.c_str());
}

std::uint64_t PartNumber(const std::string& path) {
  static const boost::regex part("_(\\d{3,})$");
  std::string stem = detail::FileNameOf(path);
  const auto dot = stem.rfind('.');
  if (dot != std::string::npos) stem.resize(dot);
  boost::smatch match;
  if (!boost::regex_search(stem, match, part)) return 0;
  std::uint64_t value = 0;
  for (char c : match[1].str()) {
    if (value > (UINT64_MAX - 9) / 10) return value;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::mutex& RegistryMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

std::map<std::wstring, std::weak_ptr<LogFileData>>& Registry() {
  static auto* registry = new std::map<std::wstring, std::weak_ptr<LogFileData>>();
  return *registry;
}

}  // namespace

int MaxLogPartsPerDay() {
  const int parts = CurrentLogSettings()->FileLogPartsPerDay();
  return parts < 1 ? 20 : parts;
}

LogFileData::LogFileData(const std::wstring& folder, std::wstring name, std::wstring ext)
    : directory(AbsoluteFolder(folder)),
      baseName(std::move(name)),
      extension(std::move(ext)),
      bufferAllocator(buffer) {}

LogFileData::~LogFileData() = default;

void LogFileData::SetRotation(bool daily_mode, std::int64_t keep_days) {
  daily = daily_mode;
  keepDays = keep_days < 0 ? 0 : keep_days;
}

void LogFileData::WriteIfDue() {
  const std::int64_t now = CurrentLogClock().UtcMicroseconds();
  if (pendingLength < bufferThreshold && now < rolloverTime) return;
  WriteOut();
}

void LogFileData::WriteOut() noexcept {
  if (stream) {
    bool usable = stream->good() && CurrentLogClock().UtcMicroseconds() < rolloverTime;
    if (usable) {
      if (daily) {
        std::uint64_t size = 0;
        usable = detail::FileSize(currentPath, size) && size < maxFileSize;
      } else {
        usable = detail::PathExists(currentPath);
      }
    }
    if (!usable) stream.reset();
  }
  if (pendingLength == 0 && lostChars == 0) return;
  try {
    if (!stream) OpenForWriting();
    std::string bytes;
    if (lostChars != 0) {
      std::wstring notice = L"Не удалось записать в файл лога " + std::to_wstring(lostChars) +
                            L" символов текста: они потеряны\n";
      vuri::detail::AppendUtf8Replacing(StringView(notice), bytes);
    }
    vuri::detail::AppendUtf8Replacing(StringView(buffer.data(), pendingLength), bytes);
    if (!stream || !stream->good()) throw std::ios_base::failure("log file is not open");
    stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream->flush();
    if (!stream->good()) throw std::ios_base::failure("log file write failed");
    lostChars = 0;
    pendingLength = 0;
    buffer.clear();
  } catch (...) {
    // Keep the text for the next attempt while it is of reasonable size;
    // beyond that drop it and say so in the next text that reaches the file.
    if (pendingLength > kRetainOnFailure) {
      lostChars += pendingLength;
      pendingLength = 0;
      buffer.clear();
    } else {
      buffer.resize(pendingLength);
    }
    stream.reset();
  }
}

void LogFileData::OpenForWriting() {
  const LogClock& clock = CurrentLogClock();
  const std::int64_t utc_now = clock.UtcMicroseconds();
  const std::int64_t offset = static_cast<std::int64_t>(clock.UtcOffsetMinutes()) * 60000000LL;
  const std::int64_t local_now = utc_now + offset;
  std::int64_t local_day = local_now / kMicrosPerDay;
  if (local_now % kMicrosPerDay < 0) --local_day;
  rolloverTime = (local_day + 1) * kMicrosPerDay - offset;
  const CivilTime today = BreakDownLocalTime(local_now);

  std::wstring effective = baseName;
  const std::wstring& prefix = logging::LogFilePrefix();
  if (!prefix.empty()) {
    const std::wstring head = prefix + L"-";
    if (!(baseName.size() >= head.size() && baseName.compare(0, head.size(), head) == 0)) {
      effective = head + baseName;
    }
  }
  const std::string name = PathToUtf8(effective);
  const std::string ext = PathToUtf8(extension);
  std::string folder = directory;
  if (daily) folder = detail::JoinPath(directory, CompactDate(local_day));

  std::string file_name = name;
  if (daily) {
    if (keepDays != 0) {
      if (auto lock = MakeFileSyncMutex(directory)) {
        static const boost::regex day_pattern(".*/\\d{8}$");
        for (const std::string& day : detail::ListEntries(directory, detail::EntryType::Directory, day_pattern)) {
          RemoveExpiredLogDay(day, local_day, keepDays, name, ext);
        }
      }
    }
    std::vector<std::pair<std::uint64_t, std::string>> parts;
    for (std::string& file : ListLogFiles(folder, name, ext)) {
      const std::uint64_t number = PartNumber(file);
      parts.emplace_back(number, std::move(file));
    }
    std::sort(parts.begin(), parts.end());
    std::uint64_t part = 0;
    bool new_part = false;
    if (!parts.empty()) {
      part = parts.back().first;
      std::uint64_t size = 0;
      if (detail::FileSize(parts.back().second, size) && size >= maxFileSize) {
        ++part;
        new_part = true;
      }
    }
    if (part != 0) {
      char suffix[32];
      std::snprintf(suffix, sizeof(suffix), "_%03llu", static_cast<unsigned long long>(part));
      file_name += suffix;
    }
    if (!parts.empty()) {
      const std::uint64_t total = parts.size() + (new_part ? 1 : 0);
      const std::uint64_t limit = static_cast<std::uint64_t>(MaxLogPartsPerDay());
      if (total > limit) {
        if (auto lock = MakeFileSyncMutex(detail::ParentOf(parts.front().second))) {
          for (std::uint64_t i = 0; i < total - limit && i < parts.size(); ++i) {
            detail::RemoveFile(parts[i].second);
          }
        }
      }
    }
    file_name = DashedDate(today) + "_" + file_name;
  }
  file_name += "." + ext;
  currentPath = detail::JoinPath(folder, file_name);
  detail::CreateDirs(folder);
  auto fresh = std::make_unique<std::ofstream>();
  fresh->open(currentPath, std::ios::binary | std::ios::app);
  stream = std::move(fresh);
}

std::shared_ptr<LogFileData> AcquireLogFile(const std::wstring& folder, std::wstring name, std::wstring ext,
                                            bool daily, int keep_days) {
  std::shared_ptr<LogFileData> file;
  {
    const std::wstring key = folder + name + ext;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& registry = Registry();
    auto it = registry.find(key);
    if (it != registry.end()) {
      file = it->second.lock();
      if (!file) registry.erase(it);
    }
    if (!file) {
      file = std::make_shared<LogFileData>(folder, std::move(name), std::move(ext));
      registry[key] = file;
    }
  }
  // The settings are read before the file's mutex is taken: nothing is read
  // from the configuration while a log file is locked.
  const std::int64_t days = keep_days != 0 ? keep_days : CurrentLogSettings()->FileLogKeepDays();
  std::lock_guard<std::mutex> lock(file->mutex);
  file->SetRotation(daily, days);
  return file;
}

}  // namespace log
}  // namespace vuri
