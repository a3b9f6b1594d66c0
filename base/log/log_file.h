#pragma once

// Text log files on disk: the log directory under the application data
// folder, the process-wide file-name prefix, day folders with dated names and
// numbered parts, rotation at local midnight and at a size limit, and the
// clean-up of old day folders. One LogFileData holds the state of one file
// and is shared by every file sink made for the same folder, name and
// extension.

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "base/export.h"
#include "base/strings/allocator.h"

namespace vuri {
namespace logging {

// The process-wide prefix of log-file names; set once at start-up.
VURI_EXPORT void SetLogFilePrefix(std::wstring prefix);
VURI_EXPORT const std::wstring& LogFilePrefix();
// The application data folder with "logs" appended (not created here).
VURI_EXPORT std::wstring LogDirectory();

struct VURI_EXPORT RpcEvents {
  static void Path(std::wstring& out);
  static void Name(std::wstring& out);
  static void Ext(std::wstring& out);
};

struct VURI_EXPORT RpcErrors {
  static void Path(std::wstring& out);
  static void Name(std::wstring& out);
  static void Ext(std::wstring& out);
};

}  // namespace logging

namespace log {

// The state of one log file. Every member function expects the caller to
// hold |mutex|.
class VURI_EXPORT LogFileData {
 public:
  LogFileData(const std::wstring& folder, std::wstring name, std::wstring ext);
  ~LogFileData();
  LogFileData(const LogFileData&) = delete;
  LogFileData& operator=(const LogFileData&) = delete;

  // Sets the daily mode and the days kept (0 or less: no clean-up).
  void SetRotation(bool daily, std::int64_t keep_days);
  // Writes the buffer out when it reached the threshold or the day ended.
  void WriteIfDue();
  // Writes all pending text now. Never throws: text that cannot be written is
  // dropped and the object stays usable.
  void WriteOut() noexcept;
  // Computes the current file's path (clean-up and part trimming included)
  // and opens it for appending.
  void OpenForWriting();

  std::string directory;
  std::wstring baseName;
  std::wstring extension;
  std::int64_t keepDays = 5;
  bool daily = true;
  std::uint64_t maxFileSize = 104857600;
  std::mutex mutex;
  std::wstring buffer;
  StlContainerAllocator<std::wstring> bufferAllocator;
  std::uint64_t pendingLength = 0;
  std::uint64_t bufferThreshold = 0;
  std::unique_ptr<std::ofstream> stream;
  std::string currentPath;
  std::int64_t rolloverTime = 0;
  // Characters of text that could not be written (reported with the next line
  // that reaches the file).
  std::uint64_t lostChars = 0;
};

// The shared file object for (folder, name, extension), created on first use;
// applies the rotation settings of the caller (|keep_days| 0: the configured
// days).
VURI_EXPORT std::shared_ptr<LogFileData> AcquireLogFile(const std::wstring& folder, std::wstring name,
                                                        std::wstring ext, bool daily, int keep_days);

// The most parts of one log in one day folder (the setting; below 1 means 20).
VURI_EXPORT int MaxLogPartsPerDay();

}  // namespace log
}  // namespace vuri
