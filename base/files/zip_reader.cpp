#include <fcntl.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <boost/iostreams/concepts.hpp>
#include <boost/iostreams/stream.hpp>
#include <boost/optional.hpp>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/encoding.h"
#include "base/codecs/encoding_detector.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/files/file_operations.h"
#include "base/files/file_status.h"
#include "base/files/path.h"
#include "base/files/unzip.h"
#include "base/files/zip_seek.h"
#include "base/log/error_log.h"
#include "base/strings/format.h"
#include "base/strings/scope_action.h"

namespace vuri {

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t kCopyBufferSize = 4096;
constexpr std::size_t kNameBufferSize = 2600;
const char kMacOsMetadata[] = "__MACOSX";

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The raw name of the current entry (read up to its first zero byte) and its
// info.
int CurrentEntry(unzFile handle, unz_file_info64& info, std::string& raw) {
  char name[kNameBufferSize];
  const int rc = unzGetCurrentFileInfo64(handle, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
  if (rc != UNZ_OK) return rc;
  const std::size_t length = std::min<std::size_t>(info.size_filename, sizeof(name));
  raw.assign(name, ::strnlen(name, length));
  return UNZ_OK;
}

bool IsMacOsMetadataRaw(const std::string& raw) { return raw.compare(0, 8, kMacOsMetadata) == 0 && raw.size() >= 8; }

bool IsNotMacOsMetadata(const std::wstring& name) { return !(name.size() >= 8 && name.compare(0, 8, L"__MACOSX") == 0); }

// Whether an entry name joined to a folder stays inside it, by its text
// alone: not absolute, no ".." element.
bool NameStaysInside(const std::wstring& name) {
  if (name.empty() || name[0] == L'/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find(L'/', start);
    if (end == std::wstring::npos) end = name.size();
    if (name.compare(start, end - start, L"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Whether `target`, with links of its existing part followed, lies inside
// `folder` (itself resolved).
bool ResolvesInside(const fs::path& target, const fs::path& folder) {
  boost::system::error_code ec;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  const fs::path resolved = fs::weakly_canonical(target, ec);
  if (ec) return false;
  auto b = base.begin();
  auto r = resolved.begin();
  for (; b != base.end(); ++b, ++r) {
    if (r == resolved.end() || *b != *r) return false;
  }
  return r != resolved.end();
}

// Opens `target` for writing, created or truncated, without following a
// link at its last element: a link planted in the destination could lead
// anywhere. -1 with errno set on failure (ELOOP for a link).
int OpenForExtraction(const fs::path& target) {
  const std::string name = filesystem::detail::EncodeFileName(filesystem::FullPath(target));
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

class UnZipImpl {
 public:
  ~UnZipImpl() {
    if (!closed) Close();
  }

  // --- opening -------------------------------------------------------------

  zlib_filefunc64_def Callbacks(std::istream* stream) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &OpenCallback;
    functions.zread_file = &ReadCallback;
    functions.zwrite_file = &WriteCallback;
    functions.ztell64_file = &TellCallback;
    functions.zseek64_file = &SeekCallback;
    functions.zclose_file = &CloseCallback;
    functions.zerror_file = &ErrorCallback;
    functions.opaque = stream;
    return functions;
  }

  // Opens minizip over `stream` (already checked for a signature) and
  // builds the index.
  int OpenOver(std::istream& stream, bool from_file, UnZip::NameDecoding decoding, int new_options) {
    zlib_filefunc64_def functions = Callbacks(&stream);
    handle = unzOpen2_64(nullptr, &functions);
    if (!handle) {
      stream.clear();
      if (from_file) file.close();
      return -1;
    }
    closed = false;
    opened_from_file = from_file;
    options = new_options;
    ChooseEncoding(decoding);
    const int rc = BuildIndex();
    if (rc != 0) Close();
    return rc;
  }

  void ChooseEncoding(UnZip::NameDecoding decoding) {
    switch (static_cast<int>(decoding)) {
      case 0:
        encoding = Encoding::CP866;
        break;
      case 1:
        encoding = Encoding::CP1251;
        break;
      case 2:
        encoding = DetectEncoding();
        break;
      default:
        encoding = Encoding::UTF8;
    }
  }

  // The one encoding the names of the archive agree on; CP866 when none
  // tells, nothing when they disagree.
  boost::optional<Encoding::Type> DetectEncoding() {
    if (!handle || unzGoToFirstFile(handle) != UNZ_OK) return Encoding::CP866;
    boost::optional<Encoding::Type> found;
    int rc = UNZ_OK;
    for (; rc == UNZ_OK; rc = unzGoToNextFile(handle)) {
      unz_file_info64 info;
      std::string raw;
      if (CurrentEntry(handle, info, raw) != UNZ_OK) break;
      const boost::optional<Encoding::Type> detected =
          EncodingDetector::DetectEncoding(BinaryStringView(raw.data(), raw.size()), found);
      if (!detected || *detected == Encoding::ASCII) continue;
      if (!found) {
        found = detected;
      } else if (*found != *detected) {
        return boost::none;
      }
    }
    return found ? found : boost::optional<Encoding::Type>(Encoding::CP866);
  }

  std::wstring DecodeName(const std::string& raw) const {
    try {
      if (!encoding) return EncodingDetector::DecodeString(BinaryStringView(raw.data(), raw.size()), boost::none);
      std::wstring name;
      StlContainerAllocator<std::wstring> out(name);
      DecodeString(out, raw.data(), raw.size(), *encoding, ExceptionThrowPolicy{});
      return name;
    } catch (const EncodeException&) {
      throw Exception(L"Unable to decode filename in archive: unknown encoding");
    }
  }

  int BuildIndex() {
    if (!handle) return UNZ_PARAMERROR;
    index.clear();
    int rc = unzGoToFirstFile(handle);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(handle)) {
      unz_file_info64 info;
      std::string raw;
      if (int read = CurrentEntry(handle, info, raw)) return read;
      if ((options & UnZip::kSkipMacOsMetadata) && IsMacOsMetadataRaw(raw)) continue;
      const std::wstring name = DecodeName(raw);
      if (!index.count(name)) index.emplace(name, unzGetOffset64(handle));
    }
    return rc == UNZ_END_OF_LIST_OF_FILE ? 0 : rc;
  }

  int Close() {
    if (closed) return 1;
    int rc = 0;
    if (handle) {
      unzClose(handle);  // also ends an entry whose data is open
      handle = nullptr;
    } else {
      rc = UNZ_PARAMERROR;
    }
    if (opened_from_file) {
      file.close();
      opened_from_file = false;
    }
    if (rc == 0) closed = true;
    entry_stream_open = false;
    return rc;
  }

  // --- entries -------------------------------------------------------------

  // Makes the named entry (normalised) current and reads its info.
  int Locate(const std::wstring& normalised, unz_file_info64& info) {
    const auto found = index.find(normalised);
    if (found == index.end()) return UNZ_END_OF_LIST_OF_FILE;
    if (!handle) return UNZ_PARAMERROR;
    if (int rc = unzSetOffset64(handle, found->second)) return rc;
    std::string raw;
    return CurrentEntry(handle, info, raw);
  }

  // Opens the current entry's data, raw or inflated. Inflated data comes
  // only from stored and deflated entries: minizip hands other methods'
  // bytes back as stored (bzip2) or refuses them (LZMA, UNZ_BADZIPFILE), so
  // every method it cannot inflate is refused the same way.
  int OpenEntryData(bool raw, int* method, int* level) {
    if (int rc = unzOpenCurrentFile3(handle, method, level, raw ? 1 : 0, nullptr)) return rc;
    if (!raw && *method != 0 && *method != Z_DEFLATED) {
      unzCloseCurrentFile(handle);
      return UNZ_BADZIPFILE;
    }
    return UNZ_OK;
  }

  // Copies `size` inflated bytes of the open entry to `write`; the count
  // copied, or a negative code.
  template <class Write>
  std::int64_t CopyData(std::uint64_t size, Write&& write) {
    if (size == 0) return 0;
    if (buffer.size() < kCopyBufferSize) buffer.resize(kCopyBufferSize);
    std::uint64_t done = 0;
    while (done < size) {
      const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(kCopyBufferSize, size - done));
      const int got = unzReadCurrentFile(handle, buffer.data(), chunk);
      if (got < 0) return got;
      if (static_cast<unsigned>(got) != chunk) return -1;
      if (!write(buffer.data(), chunk)) return -1;
      done += chunk;
    }
    return static_cast<std::int64_t>(done);
  }

  void Log(const std::wstring& message) const {
    if (log_callback) {
      (*log_callback)(L"[ERROR] [" + last_processed_file + L"] " + message);
    } else {
      ErrorMsg(message);
    }
  }

  // Creates the folder with its parents; logs a failure.
  bool MakeFolder(const fs::path& folder) {
    if (filesystem::CreateDir(folder)) return true;
    Log(Format(L"Не удалось создать директорию %1%: %2%", filesystem::PathStr(folder), GetSysErrorMsg()));
    return false;
  }

  // Extracts the current entry under `destination`.
  int DoUnzipFile(const fs::path& destination, const std::wstring& name, const unz_file_info64& info,
                  bool overwrite) {
    last_processed_file = name;
    const fs::path target = destination / fs::path(name);
    if (!NameStaysInside(name) || !ResolvesInside(target, destination)) {
      Log(Format(L"Файл %1% из архива не может быть извлечён за пределы папки %2%", name,
                 filesystem::PathStr(destination)));
      return 3;
    }
    if (detail::zip::EndsWithSlash(name)) return MakeFolder(target) ? 0 : -1;

    int method = 0;
    if (int rc = OpenEntryData(false, &method, nullptr)) return rc;
    auto close = CreateScopeExitAction([this] { unzCloseCurrentFile(handle); });

    // A link is never followed, dangling or not: it is reported as missing
    // by FileExist and would take the data wherever it points.
    boost::system::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
      Log(Format(L"Файл %1% из архива не может быть извлечён за пределы папки %2%", name,
                 filesystem::PathStr(destination)));
      return 3;
    }
    if (filesystem::FileExist(target)) {
      if (!overwrite) {
        Log(Format(L"Файл %1%  уже существует", filesystem::PathStr(target)));
        return 3;
      }
    } else if (!MakeFolder(filesystem::ExtractFileDir(target))) {
      return -1;
    }
    // The folders made on the way may not lead through a link elsewhere.
    if (!ResolvesInside(target, destination)) {
      Log(Format(L"Файл %1% из архива не может быть извлечён за пределы папки %2%", name,
                 filesystem::PathStr(destination)));
      return 3;
    }

    const int out = OpenForExtraction(target);
    if (out < 0) {
      if (errno == ELOOP) {
        Log(Format(L"Файл %1% из архива не может быть извлечён за пределы папки %2%", name,
                   filesystem::PathStr(destination)));
      } else {
        Log(Format(L"Не удалось открыть файл %1%: %2%", filesystem::PathStr(target), GetSysErrorMsg()));
      }
      return 3;
    }
    auto close_file = CreateScopeExitAction([out] { ::close(out); });
    const std::int64_t copied = CopyData(info.uncompressed_size, [out](const char* data, unsigned size) {
      return WriteAll(out, data, size);
    });
    if (copied < 0) {
      Log(Format(L"Ошибка при записи файла %1% %2%", filesystem::PathStr(target), GetSysErrorMsg()));
      return -1;
    }
    const int checked = unzCloseCurrentFile(handle);
    if (checked != UNZ_OK) {
      Log(Format(L"Контрольная сумма файла %1% не совпадает с записанной в архиве (код %2%)",
                 filesystem::PathStr(target), std::to_wstring(checked)));
      return checked;
    }
    if (log_callback) {
      (*log_callback)(Format(L"Извлечён файл %1%, размер %2%", filesystem::PathStr(target), std::to_wstring(copied)));
    }
    close_file.Commit();
    detail::zip::SetFileTimeFromDos(target, static_cast<std::uint32_t>(info.dosDate));
    detail::zip::AddPermissionsFromAttributes(target, static_cast<std::uint32_t>(info.external_fa));
    return 0;
  }

  // Extracts every entry whose decoded name the filter accepts.
  int ExtractWalking(const fs::path& destination, const std::function<bool(const std::wstring&)>& filter,
                     bool overwrite) {
    if (!MakeFolder(destination)) return 3;
    if (entry_stream_open) return 1;
    if (!handle) return UNZ_PARAMERROR;
    int rc = unzGoToFirstFile(handle);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(handle)) {
      unz_file_info64 info;
      std::string raw;
      if (int read = CurrentEntry(handle, info, raw)) return read;
      const std::wstring name = DecodeName(raw);
      if (!filter(name)) continue;
      if (int extracted = DoUnzipFile(destination, name, info, overwrite)) return extracted;
    }
    return rc == UNZ_END_OF_LIST_OF_FILE ? 0 : rc;
  }

  int ExtractDirectories(const fs::path& destination, const std::set<std::wstring>& folders, bool strict) {
    if (closed) return 1;
    std::set<std::wstring> wanted;
    for (const std::wstring& requested : folders) {
      const std::wstring folder = detail::zip::NormalizeItemName(requested, true);
      auto it = index.lower_bound(folder);
      if (strict && (it == index.end() || !StartsWith(it->first, folder))) return UNZ_END_OF_LIST_OF_FILE;
      for (; it != index.end() && StartsWith(it->first, folder); ++it) {
        if (!detail::zip::EndsWithSlash(it->first)) wanted.insert(it->first);
      }
    }
    return ExtractWalking(destination, [&wanted](const std::wstring& name) { return wanted.count(name) != 0; },
                          true);
  }

  template <class Write>
  int ExtractToMemory(const std::wstring& name, Write&& write) {
    if (closed || entry_stream_open) return 1;
    unz_file_info64 info;
    if (int rc = Locate(detail::zip::NormalizeItemName(name, false), info)) return rc;
    int method = 0;
    if (int rc = OpenEntryData(false, &method, nullptr)) return rc;
    auto close = CreateScopeExitAction([this] { unzCloseCurrentFile(handle); });
    const std::int64_t copied = CopyData(info.uncompressed_size, write);
    if (copied < 0) return static_cast<int>(copied);
    return unzCloseCurrentFile(handle);
  }

  StreamData MakeStreamData(const unz_file_info64& info, bool raw);

  // --- state ---------------------------------------------------------------

  unzFile handle = nullptr;
  std::fstream file;
  std::stringstream memory;
  bool closed = true;
  bool opened_from_file = false;
  std::map<std::wstring, std::uint64_t> index;
  std::vector<char> buffer;
  boost::optional<Encoding::Type> encoding;
  boost::optional<std::function<void(const std::wstring&)>> log_callback;
  std::uint64_t stream_bytes_left = 0;
  bool entry_stream_open = false;
  std::wstring last_processed_file;
  int options = 0;

 private:
  static std::istream* In(voidpf stream) { return static_cast<std::istream*>(stream); }

  // A short read leaves end-of-file behind; it must not stop the next seek.
  static void ClearEnd(std::istream& in) {
    if (in.eof() && !in.bad()) in.clear();
  }

  static voidpf ZCALLBACK OpenCallback(voidpf opaque, const void*, int) { return opaque; }

  static uLong ZCALLBACK ReadCallback(voidpf, voidpf stream, void* buf, uLong size) {
    In(stream)->read(static_cast<char*>(buf), static_cast<std::streamsize>(size));
    return static_cast<uLong>(In(stream)->gcount());
  }

  static uLong ZCALLBACK WriteCallback(voidpf, voidpf, const void*, uLong) { return 0; }

  static ZPOS64_T ZCALLBACK TellCallback(voidpf, voidpf stream) {
    ClearEnd(*In(stream));
    return static_cast<ZPOS64_T>(In(stream)->tellg());
  }

  static long ZCALLBACK SeekCallback(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    std::ios_base::seekdir way;
    if (!detail::ZipSeekDirection(origin, way)) return -1;
    ClearEnd(*In(stream));
    In(stream)->seekg(static_cast<std::streamoff>(offset), way);
    return In(stream)->good() ? 0 : -1;
  }

  static int ZCALLBACK CloseCallback(voidpf, voidpf) { return 0; }

  static int ZCALLBACK ErrorCallback(voidpf, voidpf stream) { return In(stream)->good() ? 0 : -1; }
};

namespace {

// The source behind an entry stream: reads the reader's open entry until
// `total` bytes have come, then closes it with the CRC-32 check.
class ZipReadContainerDevice : public boost::iostreams::source {
 public:
  ZipReadContainerDevice(std::uint64_t total, UnZipImpl* reader)
      : total_(total), reader_(reader), handle_(reader->handle) {}

  std::streamsize read(char* data, std::streamsize size) {
    if (!reader_->entry_stream_open) return -1;
    const auto chunk = static_cast<unsigned>(
        std::min<std::uint64_t>({static_cast<std::uint64_t>(size), kCopyBufferSize, total_ - done_}));
    const int got = unzReadCurrentFile(handle_, data, chunk);
    if (got <= 0) {
      // Data that ends before its size, or fails, ends the entry stream.
      reader_->entry_stream_open = false;
      if (reader_->handle) unzCloseCurrentFile(handle_);
    }
    // A clean end comes only after the announced size; data that ends
    // before it is damage, reported with minizip's code for a failed read.
    if (got == 0) vuri::detail::ThrowFormattedError(L"Ошибка при чтении Zip файла из потока код ошибки: %1%", UNZ_ERRNO);
    if (got < 0) {
      vuri::detail::ThrowFormattedError(L"Ошибка при чтении Zip файла из потока код ошибки: %1%", got);
    }
    done_ += static_cast<std::uint64_t>(got);
    reader_->stream_bytes_left = total_ - done_;
    if (done_ >= total_) {
      const int rc = reader_->handle ? unzCloseCurrentFile(handle_) : UNZ_PARAMERROR;
      if (rc != UNZ_OK) {
        reader_->entry_stream_open = false;
        vuri::detail::ThrowWarning(
            Format(L"Ошибка при закрытии Zip файла после его чтения файла из потока код ошибки: %1%", rc), rc);
      }
      reader_->entry_stream_open = false;
    }
    return got;
  }

 private:
  std::uint64_t total_;
  UnZipImpl* reader_;
  unzFile handle_;
  std::uint64_t done_ = 0;
};

}  // namespace

StreamData UnZipImpl::MakeStreamData(const unz_file_info64& info, bool raw) {
  StreamData data;
  data.uncompressed_size = info.uncompressed_size;
  data.compressed_size = raw ? info.compressed_size : 0;
  data.crc = info.crc;
  int method = 0;
  int level = 0;
  if (int rc = OpenEntryData(raw, &method, &level)) {
    vuri::detail::ThrowFormattedError(L"Ошибка при открытии файла в Zip архив. Код ошибки: %1%", rc);
  }
  data.method = method;
  data.level = level;
  const std::uint64_t total = raw ? info.compressed_size : info.uncompressed_size;
  data.stream = std::make_shared<boost::iostreams::stream<ZipReadContainerDevice>>(
      ZipReadContainerDevice(total, this), static_cast<std::streamsize>(kCopyBufferSize), 4);
  stream_bytes_left = total;
  entry_stream_open = total != 0;
  if (total == 0) unzCloseCurrentFile(handle);
  return data;
}

namespace {

// Walks the reader's index; the reader must keep its index meanwhile.
class UnZipEnumerator : public IUnZipEnumerator {
 public:
  using Index = std::map<std::wstring, std::uint64_t>;
  explicit UnZipEnumerator(const Index& index) : it_(index.begin()), end_(index.end()) {}

  const std::wstring& GetCurrent() const override {
    if (!started_) {
      vuri::detail::ThrowError(
          L"Попытка обратиться к неинициализированным данным архива!\n"
          L"Необходимо позиционировать указатель на первый файл вызовом метода MoveNext().");
    }
    if (it_ == end_) vuri::detail::ThrowError(L"Выход за границы архива!");
    return it_->first;
  }
  bool MoveNext() override {
    if (!started_) {
      started_ = 1;
    } else if (it_ != end_) {
      ++it_;
    }
    return it_ != end_;
  }
  bool IsDirectory() const override { return it_ != end_ && started_ && detail::zip::EndsWithSlash(it_->first); }

 private:
  Index::const_iterator it_;
  Index::const_iterator end_;
  int started_ = 0;
};

}  // namespace

UnZip::UnZip() : impl_(new UnZipImpl) {}
UnZip::~UnZip() = default;

int UnZip::Init(const fs::path& path, NameDecoding decoding, int options) {
  UnZipImpl& z = *impl_;
  if (!z.closed || z.entry_stream_open || !filesystem::FileExist(path)) return 1;
  if (z.file.is_open()) z.file.close();
  z.file.clear();
  z.file.open(filesystem::detail::EncodeFileName(filesystem::FullPath(path)), std::ios_base::in | std::ios_base::binary);
  if (!detail::zip::HasZipSignature(z.file)) {
    z.file.close();
    return 1;
  }
  return z.OpenOver(z.file, true, decoding, options);
}

int UnZip::Init(const void* data, unsigned long size, NameDecoding decoding, int options) {
  UnZipImpl& z = *impl_;
  if (size == 0 || !z.closed || z.entry_stream_open) return 1;
  z.memory.str(std::string(static_cast<const char*>(data), size));
  z.memory.clear();
  if (!detail::zip::HasZipSignature(z.memory)) {
    z.memory.clear();
    return 1;
  }
  return z.OpenOver(z.memory, false, decoding, options);
}

int UnZip::Init(const std::vector<unsigned char>& data, NameDecoding decoding, int options) {
  return Init(data.data(), static_cast<unsigned long>(data.size()), decoding, options);
}

int UnZip::Init(std::istream& stream, NameDecoding decoding, int options) {
  UnZipImpl& z = *impl_;
  if (!z.closed || z.entry_stream_open) return 1;
  stream.seekg(0, std::ios_base::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios_base::beg);
  if (size <= 0) {
    stream.clear();
    return 1;
  }
  if (!detail::zip::HasZipSignature(stream)) {
    stream.clear();
    return 1;
  }
  return z.OpenOver(stream, false, decoding, options);
}

int UnZip::ChangeNameDecoding(NameDecoding decoding) {
  UnZipImpl& z = *impl_;
  if (z.closed) return 1;
  z.ChooseEncoding(decoding);
  const int rc = z.BuildIndex();
  if (rc != 0) z.Close();
  return rc;
}

void UnZip::SetLogCallback(const std::function<void(const std::wstring&)>& callback) {
  impl_->log_callback = callback;
}

bool UnZip::HasItem(const std::wstring& name) const {
  return impl_->index.count(detail::zip::NormalizeItemName(name, false)) != 0;
}

unsigned long UnZip::Count() const { return static_cast<unsigned long>(impl_->index.size()); }

bool UnZip::IsEmpty() const { return impl_->index.empty(); }

std::wstring UnZip::GetFirstFile() const {
  if (impl_->closed) vuri::detail::ThrowError(L"Нет открытого Zip файла.");
  if (impl_->index.empty()) vuri::detail::ThrowError(L"В архиве нет файлов.");
  return impl_->index.begin()->first;
}

std::vector<std::wstring> UnZip::ListFiles() const {
  std::vector<std::wstring> names;
  names.reserve(impl_->index.size());
  for (const auto& entry : impl_->index) names.push_back(entry.first);
  return names;
}

void UnZip::EnumerateFiles(FunctionView<void(IEnumerator<StringView>&, unsigned long)> callback) const {
  const auto& index = impl_->index;
  auto names = vuri::detail::MakeTransformRangeEnumerator<StringView>(
      index.begin(), index.end(),
      [](const std::pair<const std::wstring, std::uint64_t>& entry) { return StringView(entry.first); });
  callback(names, static_cast<unsigned long>(index.size()));
}

std::unique_ptr<IUnZipEnumerator> UnZip::GetEnumerator() const {
  return std::unique_ptr<IUnZipEnumerator>(new UnZipEnumerator(impl_->index));
}

UnZip::ItemInfo UnZip::GetInfo(const std::wstring& name) {
  UnZipImpl& z = *impl_;
  int rc = UNZ_END_OF_LIST_OF_FILE;
  unz_file_info64 info{};
  const auto found = z.index.find(name);
  if (found != z.index.end()) {
    rc = UNZ_PARAMERROR;
    if (z.handle) {
      rc = unzSetOffset64(z.handle, found->second);
      std::string raw;
      if (rc == UNZ_OK) rc = CurrentEntry(z.handle, info, raw);
    }
  }
  if (rc != UNZ_OK) {
    vuri::detail::ThrowError(L"Ошибка при получении информации о файле в Zip архиве. Код ошибки: %1%", rc);
  }
  ItemInfo result;
  result.uncompressed_size = info.uncompressed_size;
  result.compressed_size = info.compressed_size;
  return result;
}

int UnZip::UncompressedSize(std::uint64_t& total) const {
  UnZipImpl& z = *impl_;
  total = 0;
  if (z.index.empty()) return 0;
  if (!z.handle) return UNZ_PARAMERROR;
  int rc = unzGoToFirstFile(z.handle);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(z.handle)) {
    unz_file_info64 info;
    std::string raw;
    if (int read = CurrentEntry(z.handle, info, raw)) return read;
    total += info.uncompressed_size;
  }
  return rc == UNZ_END_OF_LIST_OF_FILE ? 0 : rc;
}

int UnZip::UncompressedSize(const std::set<std::wstring>& names, std::uint64_t& total) const {
  UnZipImpl& z = *impl_;
  std::set<std::wstring> files;
  std::vector<std::wstring> folders;
  for (const std::wstring& requested : names) {
    const std::wstring name = detail::zip::NormalizeItemName(requested, false);
    if (detail::zip::EndsWithSlash(name)) {
      folders.push_back(name);
    } else if (!z.index.count(name)) {
      return UNZ_END_OF_LIST_OF_FILE;
    } else {
      files.insert(name);
    }
  }
  const auto under_folder = [&folders](const std::wstring& name) {
    return std::any_of(folders.begin(), folders.end(),
                       [&name](const std::wstring& folder) { return StartsWith(name, folder); });
  };
  for (auto it = files.begin(); it != files.end();) {
    it = under_folder(*it) ? files.erase(it) : std::next(it);
  }
  if (!z.handle) return UNZ_PARAMERROR;
  int rc = unzGoToFirstFile(z.handle);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(z.handle)) {
    unz_file_info64 info;
    std::string raw;
    if (int read = CurrentEntry(z.handle, info, raw)) return read;
    const std::wstring name = z.DecodeName(raw);
    if (files.count(name) || under_folder(name)) total += info.uncompressed_size;
  }
  return rc == UNZ_END_OF_LIST_OF_FILE ? 0 : rc;
}

std::wstring UnZip::LastProcessedFile() const { return impl_->last_processed_file; }

int UnZip::Close() { return impl_->Close(); }

int UnZip::Extract(const fs::path& destination, const std::wstring& name) { return Extract(destination, name, false); }

int UnZip::Extract(const fs::path& destination, const std::wstring& name, bool overwrite) {
  return Extract(destination, std::set<std::wstring>{name}, overwrite);
}

int UnZip::Extract(const fs::path& destination, const std::set<std::wstring>& names, bool overwrite) {
  UnZipImpl& z = *impl_;
  if (z.closed || z.entry_stream_open) return 1;
  if (!z.MakeFolder(destination)) return 3;
  for (const std::wstring& requested : names) {
    const std::wstring name = detail::zip::NormalizeItemName(requested, false);
    unz_file_info64 info;
    if (int rc = z.Locate(name, info)) return rc;
    if (int rc = z.DoUnzipFile(destination, name, info, overwrite)) return rc;
  }
  return 0;
}

int UnZip::ExtractAll(const fs::path& destination) { return ExtractAll(destination, false); }

int UnZip::ExtractAll(const fs::path& destination, bool overwrite) {
  UnZipImpl& z = *impl_;
  if (z.closed || z.entry_stream_open) return 1;
  if (z.options & kSkipMacOsMetadata) {
    return z.ExtractWalking(destination, [](const std::wstring& name) { return IsNotMacOsMetadata(name); }, overwrite);
  }
  return z.ExtractWalking(destination, [](const std::wstring&) { return true; }, overwrite);
}

int UnZip::ExtractDirectory(const fs::path& destination, const std::wstring& folder, bool strict) {
  return impl_->ExtractDirectories(destination, std::set<std::wstring>{folder}, strict);
}

int UnZip::ExtractDirectories(const fs::path& destination, const std::set<std::wstring>& folders, bool strict) {
  return impl_->ExtractDirectories(destination, folders, strict);
}

int UnZip::Extract(std::ostream& out, const std::wstring& name) {
  UnZipImpl& z = *impl_;
  if (z.closed || z.entry_stream_open) return 1;
  out.clear();
  return z.ExtractToMemory(name, [&out](const char* data, unsigned size) {
    out.write(data, size);
    return !out.fail() && !out.bad();
  });
}

int UnZip::Extract(std::vector<unsigned char>& out, const std::wstring& name) {
  UnZipImpl& z = *impl_;
  if (z.closed || z.entry_stream_open) return 1;
  out.clear();
  return z.ExtractToMemory(name, [&out](const char* data, unsigned size) {
    out.insert(out.end(), data, data + size);
    return true;
  });
}

int UnZip::Extract(std::vector<char>& out, const std::wstring& name) {
  UnZipImpl& z = *impl_;
  if (z.closed || z.entry_stream_open) return 1;
  out.clear();
  return z.ExtractToMemory(name, [&out](const char* data, unsigned size) {
    out.insert(out.end(), data, data + size);
    return true;
  });
}

StreamData UnZip::Extract(const std::wstring& name, bool raw) {
  UnZipImpl& z = *impl_;
  if (z.closed) vuri::detail::ThrowError(L"Нет открытого Zip файла.");
  if (z.entry_stream_open) vuri::detail::ThrowError(L"У данного Zip файла уже открыт один поток для чтения.");
  const std::wstring normalised = detail::zip::NormalizeItemName(name, false);
  unz_file_info64 info;
  if (z.Locate(normalised, info) != UNZ_OK) vuri::detail::ThrowError(L"В Zip архиве нет файла %1%", normalised);
  return z.MakeStreamData(info, raw);
}

void UnZip::Extract(const std::function<bool(const std::wstring&)>& filter,
                    const std::function<void(StreamData&, const std::wstring&)>& handler, bool raw) {
  UnZipImpl& z = *impl_;
  if (z.entry_stream_open || !z.handle) return;
  for (int rc = unzGoToFirstFile(z.handle); rc == UNZ_OK; rc = unzGoToNextFile(z.handle)) {
    unz_file_info64 info;
    std::string raw_name;
    if (CurrentEntry(z.handle, info, raw_name) != UNZ_OK) return;
    const std::wstring name = z.DecodeName(raw_name);
    if (!filter(name)) continue;
    {
      StreamData data = z.MakeStreamData(info, raw);
      auto release = CreateScopeExitAction([&z] {
        if (z.entry_stream_open) unzCloseCurrentFile(z.handle);
        z.entry_stream_open = false;
      });
      handler(data, name);
    }
  }
}

}  // namespace vuri
