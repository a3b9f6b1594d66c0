#include "base/log/log_archiver.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/regex.hpp>

#include "base/datetime/date_time.h"
#include "base/files/zip.h"

#include "base/log/log_clock.h"
#include "base/log/log_file_system.h"
#include "base/log/logger.h"

namespace vuri {
namespace logging {
namespace {

using log::detail::PathToWide;

void Report(const std::wstring& text) { log::LogConcat(kLogMinimal, text); }

}  // namespace

void LogArchiver::ArchiveLogs() {
  const std::int64_t today = [] {
    const std::int64_t local = log::LocalNowMicros();
    std::int64_t days = local / 86400000000LL;
    if (local % 86400000000LL < 0) --days;
    return days;
  }();
  const std::int64_t archive_limit = today - archiveAfterDays;
  const std::int64_t delete_limit = today - deleteArchivesAfterDays;
  const std::string archives = log::detail::JoinPath(folder, "archives");
  if (!log::detail::IsDirectory(archives)) log::detail::CreateDirs(archives);

  static const boost::regex any(".*");
  static const boost::regex archive_name("^(.*)(\\d{8})(.zip)$");
  std::map<std::int64_t, std::vector<std::string>> days;
  std::map<std::int64_t, std::string> day_folders;
  std::vector<std::string> expired;
  for (const std::string& sub : log::detail::ListEntries(folder, log::detail::EntryType::Directory, any)) {
    const std::string name = log::detail::FileNameOf(sub);
    std::int64_t day = 0;
    if (log::ParseCompactDate(name, day) && day <= archive_limit) {
      days[day] = log::detail::ListEntries(sub, log::detail::EntryType::File, any);
      day_folders[day] = sub;
    } else if (name == "archives") {
      for (const std::string& file : log::detail::ListEntries(sub, log::detail::EntryType::File, archive_name)) {
        boost::smatch m;
        const std::string file_name = log::detail::FileNameOf(file);
        std::int64_t archive_day = 0;
        if (boost::regex_match(file_name, m, archive_name) && log::ParseCompactDate(m[2].str(), archive_day) &&
            archive_day <= delete_limit) {
          expired.push_back(file);
        }
      }
    }
  }

  std::vector<std::int64_t> complete;
  for (const auto& entry : days) {
    const std::string final_path = log::detail::JoinPath(archives, "logs_" + log::CompactDate(entry.first) + ".zip");
    const std::string temp_path = log::detail::JoinPath(archives, "logs_tmp.zip");
    // An archive of the day is already there; a folder of that name is not one.
    if (log::detail::PathExists(final_path) && !log::detail::IsDirectory(final_path)) {
      complete.push_back(entry.first);
      continue;
    }
    log::detail::RemoveFile(temp_path);
    Zip zip;
    const int created =
        zip.Init(boost::filesystem::path(temp_path), Zip::NameCoding::Cp866, Zip::CompressionLevel::BestCompression, false);
    Report(L"[LogArchiver] create if not exists " + PathToWide(final_path) + L" res " + std::to_wstring(created));
    if (created != 0) {
      log::detail::RemoveFile(temp_path);
      Report(L"[LogArchiver] Archive not created, day folder kept: " + PathToWide(day_folders[entry.first]));
      continue;
    }
    bool ok = true;
    for (const std::string& file : entry.second) {
      const std::wstring entry_name = PathToWide(log::CompactDate(entry.first) + "/" + log::detail::FileNameOf(file));
      int added = -1;
      try {
        added = zip.Add(boost::filesystem::path(file), StringView(entry_name), DateTime());
      } catch (...) {
        added = -1;
      }
      Report(L"[LogArchiver] Added " + PathToWide(file) + L" to " + PathToWide(final_path) + L" res " +
             std::to_wstring(added));
      ok = ok && added == 0;
    }
    int closed = -1;
    try {
      closed = zip.Close();
    } catch (...) {
      closed = -1;
    }
    ok = ok && closed == 0;
    if (ok) ok = log::detail::RenameFile(temp_path, final_path);
    if (!ok) {
      log::detail::RemoveFile(temp_path);
      Report(L"[LogArchiver] Archive not complete, day folder kept: " + PathToWide(day_folders[entry.first]));
      continue;
    }
    Report(L"[LogArchiver] Archived logs to " + PathToWide(final_path));
    complete.push_back(entry.first);
  }

  for (std::int64_t day : complete) {
    for (const std::string& file : days[day]) {
      if (!log::detail::RemoveFile(file)) Report(L"[LogArchiver] Cannot remove file " + PathToWide(file));
    }
  }
  for (std::int64_t day : complete) {
    const std::string& sub = day_folders[day];
    if (!log::detail::RemoveTree(sub)) Report(L"[LogArchiver] Cannot remove locked folder " + PathToWide(sub));
  }
  for (const std::string& file : expired) log::detail::RemoveFile(file);
}

}  // namespace logging
}  // namespace vuri
