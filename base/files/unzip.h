#pragma once

// Reading zip archives: an index of the entry names (decoded from CP866,
// CP1251, UTF-8 or a detected encoding) and extraction of entries into a
// folder, a stream, a byte vector or an entry stream.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "base/export.h"
#include "base/files/zip.h"
#include "base/strings/enumerator.h"
#include "base/strings/function_view.h"
#include "base/strings/string_view.h"

namespace vuri {

// Enumerates the names of a reader's index in order.
class IUnZipEnumerator : public IEnumerator<std::wstring> {
 public:
  // Whether the current name is a folder entry (ends with "/").
  virtual bool IsDirectory() const = 0;
};

class UnZipImpl;

// Results: 0 success; 1 refused (not open, already open, an entry stream is
// being read, no zip input); 3 a target cannot be written or exists; -1
// minizip could not open the archive, or a folder or a write failed; -100 a
// name is not in the archive; -102 no archive handle; -105 the data does not
// match its CRC-32; other negative values are minizip's codes. One thread at
// a time.
class VURI_EXPORT UnZip {
 public:
  enum class NameDecoding : int {
    Cp866 = 0,
    Cp1251 = 1,
    Detect = 2,
    Utf8 = 3,  // also every other value
  };

  // Options bit: leave "__MACOSX" metadata entries out of the index and of
  // ExtractAll.
  static constexpr int kSkipMacOsMetadata = 1;

  struct ItemInfo {
    std::uint64_t uncompressed_size = 0;
    std::uint64_t compressed_size = 0;
  };

  UnZip();
  virtual ~UnZip();
  UnZip(const UnZip&) = delete;
  UnZip& operator=(const UnZip&) = delete;

  int Init(const boost::filesystem::path& path, NameDecoding decoding, int options);
  // The bytes are copied.
  int Init(const void* data, unsigned long size, NameDecoding decoding, int options);
  int Init(const std::vector<unsigned char>& data, NameDecoding decoding, int options);
  // The stream is read in place and must outlive the reader.
  int Init(std::istream& stream, NameDecoding decoding, int options);

  // Decodes the names again and rebuilds the index; needs an open archive.
  int ChangeNameDecoding(NameDecoding decoding);
  // Receives the messages of the extraction into a folder instead of the
  // error log.
  void SetLogCallback(const std::function<void(const std::wstring&)>& callback);

  // Index queries; they answer after Close from the last archive's index.
  bool HasItem(const std::wstring& name) const;
  unsigned long Count() const;
  bool IsEmpty() const;
  // The first name in index order; throws when closed or empty.
  std::wstring GetFirstFile() const;
  std::vector<std::wstring> ListFiles() const;
  void EnumerateFiles(FunctionView<void(IEnumerator<StringView>&, unsigned long)> callback) const;
  std::unique_ptr<IUnZipEnumerator> GetEnumerator() const;
  // The name as stored; throws when it is missing or cannot be read.
  ItemInfo GetInfo(const std::wstring& name);
  // Total of every entry of the archive.
  int UncompressedSize(std::uint64_t& total) const;
  // Adds the sizes of the named files and of everything under the named
  // folders (names ending with "/") to `total`.
  int UncompressedSize(const std::set<std::wstring>& names, std::uint64_t& total) const;
  std::wstring LastProcessedFile() const;
  int Close();

  // Into a folder. Entries whose names would leave the folder (absolute
  // names, "..", a link that leads outside, a link already standing where
  // the file would go) are refused with 3. Entries compressed with a method
  // other than stored or deflate are refused with -103 (UNZ_BADZIPFILE),
  // here and by every other inflating extraction.
  int Extract(const boost::filesystem::path& destination, const std::wstring& name);
  int Extract(const boost::filesystem::path& destination, const std::wstring& name, bool overwrite);
  int Extract(const boost::filesystem::path& destination, const std::set<std::wstring>& names, bool overwrite);
  int ExtractAll(const boost::filesystem::path& destination);
  int ExtractAll(const boost::filesystem::path& destination, bool overwrite);
  // The files under the archive's folder, always overwritten; `strict`
  // makes a folder without entries -100.
  int ExtractDirectory(const boost::filesystem::path& destination, const std::wstring& folder, bool strict);
  int ExtractDirectories(const boost::filesystem::path& destination, const std::set<std::wstring>& folders,
                         bool strict);

  // Into memory; the stream's state is cleared, a vector emptied first.
  int Extract(std::ostream& out, const std::wstring& name);
  int Extract(std::vector<unsigned char>& out, const std::wstring& name);
  int Extract(std::vector<char>& out, const std::wstring& name);

  // One entry as a stream, inflated or (raw) as stored. Until it has been
  // read to its end, the reader refuses other extractions. Failures throw.
  // Reading it to the end checks the CRC-32 of inflated data; a mismatch
  // raises a warning exception with code -105 from the read, and data that
  // ends before the entry's size an error (the stream goes bad unless its
  // exceptions ask for the exception).
  StreamData Extract(const std::wstring& name, bool raw);
  // Each entry whose name the filter accepts, as a stream, to the handler;
  // the stream reads as ended once the handler returns.
  void Extract(const std::function<bool(const std::wstring&)>& filter,
               const std::function<void(StreamData&, const std::wstring&)>& handler, bool raw);

 private:
  std::unique_ptr<UnZipImpl> impl_;
};

}  // namespace vuri
