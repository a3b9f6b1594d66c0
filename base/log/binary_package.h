#pragma once

// Binary log packages (".logpack2"): files of length-prefixed frames, each
// one complete record with both contexts, so that another process can read
// the records back and forward them. A package is written by one sink or
// read by one source at a time, guarded by an inter-process named lock.

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/datetime/date_time_delta.h"
#include "base/export.h"
#include "base/log/log_file_system.h"
#include "base/log/sink.h"
#include "base/serialization/binary_stream.h"

namespace vuri {
namespace bs {

// The binary form of a log record: the message, tagged fields, the end tag.
template <>
struct VURI_EXPORT BinarySerialization<log::LogRecord> {
  static AbstractOStream& ImplSerialize(AbstractOStream& s, const log::LogRecord& record, bool = false);
  // Fills |record| with a new record carrying fresh, frozen contexts.
  static AbstractIStream& ImplDeserialize(AbstractIStream& s, log::LogRecord& record, bool = false);
};

}  // namespace bs

namespace log {

// The largest record a frame may carry.
constexpr std::uint64_t kMaxPackageRecordSize = 10485759;

namespace detail {
// Forgets the process-wide choice of the text encoding of binary records, so
// that the next record reads the setting again (tests).
VURI_EXPORT void ResetBinaryTextEncodingChoice() noexcept;
// Whether binary records carry their texts as UTF-8 with the marker byte
// (the setting, read once per process) rather than as CP1251.
VURI_EXPORT bool UseUtf8BinaryText();

// What one frame of a package held.
enum class PackageFrame { kRecord, kEnd, kDamaged };
// Reads the next frame of a package from |in| into |record|: kEnd when no
// byte is left, kDamaged (one error logged when a frame was found but could
// not be decoded, |record| empty) for a cut length field, a length outside
// 1..kMaxPackageRecordSize, a cut frame or a record that does not decode.
// After a damaged record whose frame was whole, |in| stands at the next
// frame. Memory use follows the bytes present, not the lengths declared.
VURI_EXPORT PackageFrame ReadPackageRecord(std::istream& in, LogRecord& record);
}  // namespace detail

// Appends records to one package. Thread-safe.
class VURI_EXPORT BinaryFileSink : public Sink {
 public:
  explicit BinaryFileSink(const std::string& path);
  ~BinaryFileSink() override;

  bool IsValid() const;
  // Appends one frame. A record whose encoding exceeds the frame limit has
  // its message cut so that it fits, and a warning says so; nothing that the
  // reader would refuse is written.
  void Send(const LogRecord& record) override;
  void Send(LogRecord&& record) override;

  const std::string& Path() const noexcept { return path_; }

  static std::unique_ptr<BinaryFileSink> CreateNewInFolder(const std::string& folder);
  // Deletes at most |max_count| packages whose names say they were made at
  // least |max_age| before now, whether or not someone holds them; true when
  // at least one was deleted. An age not above zero or a count of 0 deletes
  // nothing.
  static bool DeleteOldInFolder(const std::string& folder, const DateTimeDelta& max_age, std::uint64_t max_count);

 private:
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<detail::NamedLock> lock_;
  std::ofstream file_;
  std::string path_;
};

// Reads the records of one package back. The package is deleted when the
// source goes, but only after it was read to a clean end: a package read in
// part, or with a damaged frame, stays on disk.
class VURI_EXPORT BinaryFileSource {
 public:
  BinaryFileSource() = default;
  explicit BinaryFileSource(const std::string& path);
  BinaryFileSource(BinaryFileSource&&) noexcept = default;
  BinaryFileSource& operator=(BinaryFileSource&&) noexcept = default;
  ~BinaryFileSource();

  bool IsValid() const;
  // The next record; empty at the end or at a damaged frame.
  LogRecord ReadNext();
  std::vector<LogRecord> ReadAll();
  std::vector<LogRecord> Read(std::uint64_t count);
  // The package path; empty for a source without a package.
  std::string Path() const;
  // Whether the package was read to its end without damage.
  bool ReadToCleanEnd() const;

  static BinaryFileSource OpenFreeInFolder(const std::string& folder);

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

// Deletes packages of |folder| that no sink or source holds (at most
// |max_count|).
VURI_EXPORT void DeleteBinaryPackages(const std::string& folder, std::uint64_t max_count = UINT64_MAX);

// The file name of a package created at the given local time with counter n.
VURI_EXPORT std::string BinaryPackageName(std::int64_t local_micros, std::uint64_t n);

}  // namespace log
}  // namespace vuri
