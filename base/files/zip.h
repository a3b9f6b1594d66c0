#pragma once

// The zip writer's vocabulary that other parts of the library share: the
// compression level (also the level of the gzip functions) and the 8-bit
// encodings of entry names.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "base/datetime/date_time.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// One archive entry as a stream: inflated data, or in raw mode the deflated
// data as stored (then `compressed_size` is not 0).
struct StreamData {
  std::shared_ptr<std::istream> stream;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t compressed_size = 0;
  int method = 0;  // 8 deflate, 0 stored
  int level = 0;
  unsigned long crc = 0;
};

class ZipImpl;
class RpcFile;

// Writes a zip archive into a file (new, or an existing one extended), a
// caller's output stream or a caller's byte vector. Entry names are
// normalised, stored in CP866 or CP1251 and must be unique. Results: 0
// success, 1 refused (not open, missing source, short data, empty vector),
// 3 name or file already there, -1 the archive could not be opened, other
// negative values minizip's codes. One thread at a time.
class VURI_EXPORT Zip {
 public:
  // Handed to zlib unchanged as the deflate level; 2 to 8 are valid too.
  enum class CompressionLevel : int {
    DefaultCompression = -1,
    NoCompression = 0,
    BestSpeed = 1,
    BestCompression = 9,
  };

  // Encoding of stored entry names; any value but Cp866 selects CP1251.
  enum class NameCoding : int {
    Cp866 = 0,
    Cp1251 = 1,
  };

  Zip();
  virtual ~Zip();
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  // A new archive file; the file's folder must exist.
  int Init(const boost::filesystem::path& path, NameCoding coding, CompressionLevel level, bool zip64);
  // With `append`, an existing archive is extended and its names kept.
  int Init(const boost::filesystem::path& path, bool append, NameCoding coding, CompressionLevel level,
           bool zip64);
  // The archive starts at the stream's position; the stream may be
  // destroyed before Close, after which nothing more is written.
  int Init(std::ostream& stream, NameCoding coding, CompressionLevel level, bool zip64);
  int Init(std::ostream& stream, unsigned long unused, NameCoding coding, CompressionLevel level, bool zip64);
  // The vector receives the archive at Close.
  int Init(std::vector<unsigned char>& target, NameCoding coding, CompressionLevel level, bool zip64);
  int Init(std::vector<unsigned char>& target, unsigned long unused, NameCoding coding, CompressionLevel level,
           bool zip64);

  bool HasItem(StringView name) const;
  bool HasItem(const std::wstring& name) const;
  bool HasItem(const wchar_t* name) const { return HasItem(StringView(name)); }
  bool HasDir(StringView name) const;
  bool HasDir(const std::wstring& name) const;
  bool HasDir(const wchar_t* name) const { return HasDir(StringView(name)); }

  // An invalid time means the file's own time (files) or now (the rest).
  int Add(const boost::filesystem::path& path, StringView name, DateTime time);
  int Add(const boost::filesystem::path& path, const std::wstring& name, DateTime time);
  int Add(const boost::filesystem::path& path, const wchar_t* name, DateTime time) {
    return Add(path, StringView(name), time);
  }
  int Add(std::istream& stream, StringView name, DateTime time);
  int Add(std::istream& stream, const std::wstring& name, DateTime time);
  int Add(std::istream& stream, const wchar_t* name, DateTime time) { return Add(stream, StringView(name), time); }
  int Add(const RpcFile& file, DateTime time);
  int Add(const RpcFile& file, StringView name, DateTime time);
  int Add(const std::vector<unsigned char>& data, StringView name, DateTime time);
  int Add(const std::vector<unsigned char>& data, const std::wstring& name, DateTime time);
  int Add(const std::vector<unsigned char>& data, const wchar_t* name, DateTime time) {
    return Add(data, StringView(name), time);
  }
  int AddEmptyDir(StringView name, DateTime time);
  int AddEmptyDir(const std::wstring& name, DateTime time);
  int AddEmptyDir(const wchar_t* name, DateTime time) { return AddEmptyDir(StringView(name), time); }
  // Raw entries (compressed_size not 0) are copied as stored, keeping their
  // method (stored or deflate; any other is refused, code -102) and CRC;
  // failures raise vuri::Exception.
  void Add(StreamData& data, StringView name, DateTime time);
  void Add(StreamData& data, const std::wstring& name, DateTime time);
  void Add(StreamData& data, const wchar_t* name, DateTime time) { Add(data, StringView(name), time); }

  // Writes the central directory; 1 when no archive is open.
  int Close();

 private:
  std::unique_ptr<ZipImpl> impl_;
};

namespace detail {
namespace zip {

// A caller's entry name: runs of "\\" and of "/" become one "/", a leading
// "/" goes, a folder name ends with "/".
VURI_EXPORT std::wstring NormalizeItemName(StringView name, bool folder);
// MS-DOS date and time of an entry header (64-bit; archives keep the low 32
// bits). The time is packed as given, without time-zone conversion.
VURI_EXPORT std::uint64_t ToDosDateTime(const DateTime& time);
VURI_EXPORT std::uint64_t CurrentDosDateTime();
VURI_EXPORT std::uint64_t FileDosDateTime(const boost::filesystem::path& path);
// Sets the file's modification time from a DOS value; an impossible date
// raises std::out_of_range.
VURI_EXPORT void SetFileTimeFromDos(const boost::filesystem::path& path, std::uint32_t dos);
// Adds the Unix mode kept in the high half of the external attributes.
VURI_EXPORT void AddPermissionsFromAttributes(const boost::filesystem::path& path, std::uint32_t attributes);
// Whether the stream begins with a zip record; leaves it at offset 0.
VURI_EXPORT bool HasZipSignature(std::istream& stream);
VURI_EXPORT bool EndsWithSlash(const std::wstring& name);

}  // namespace zip
}  // namespace detail
}  // namespace vuri
