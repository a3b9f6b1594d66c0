#include <minizip/zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/files/file_operations.h"
#include "base/files/file_status.h"
#include "base/files/path.h"
#include "base/files/unzip.h"
#include "base/files/zip.h"
#include "base/files/zip_seek.h"
#include "base/http/rpc_file.h"
#include "base/strings/scope_action.h"

namespace vuri {

namespace fs = boost::filesystem;

namespace {

constexpr int kStreamSlot = 17146;
constexpr std::size_t kWriterCopyBufferSize = 4096;

Encoding::Type CodingEncoding(Zip::NameCoding coding) {
  return coding == Zip::NameCoding::Cp866 ? Encoding::CP866 : Encoding::CP1251;
}

std::uint64_t DosTime(const DateTime& time) {
  return time.IsNotValid() ? detail::zip::CurrentDosDateTime() : detail::zip::ToDosDateTime(time);
}

}  // namespace

// The writer's state and the stream callbacks minizip writes through.
class ZipImpl {
 public:
  enum Target { kFile = 0, kStream = 1, kVector = 2 };

  virtual ~ZipImpl() = default;

  // The stream the archive goes to; none once a caller's stream is gone.
  virtual std::ostream* OutputStream() {
    switch (target) {
      case kFile:
        return &file;
      case kStream:
        return target_stream;
      default:
        return &memory;
    }
  }
  virtual std::istream* InputStream() { return target == kFile ? &file : nullptr; }

  zlib_filefunc64_def Callbacks() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &OpenCallback;
    functions.zread_file = &ReadCallback;
    functions.zwrite_file = &WriteCallback;
    functions.ztell64_file = &TellCallback;
    functions.zseek64_file = &SeekCallback;
    functions.zclose_file = &CloseCallback;
    functions.zerror_file = &ErrorCallback;
    functions.opaque = this;
    return functions;
  }

  int Open(int append) {
    zlib_filefunc64_def functions = Callbacks();
    handle = zipOpen2_64(nullptr, append, nullptr, &functions);
    if (!handle) return -1;
    closed = false;
    return 0;
  }

  std::string EncodeName(const std::wstring& normalised) const {
    std::string result;
    StlContainerAllocator<std::string> out(result);
    try {
      EncodeString(out, normalised.data(), normalised.size(), encoding, ExceptionThrowPolicy{});
    } catch (const EncodeException&) {
      throw Exception(-1, L"Не удалось преобразовать имя упаковываемого файла \"" + normalised +
                              L"\" в кодировку " + Encoding::Name(encoding).to_string() +
                              L". Файл не может быть добавлен в архив.");
    }
    return result;
  }

  int OpenEntry(const std::string& name, std::uint64_t dos_time, int method, int entry_level, int raw,
                int entry_zip64) {
    zip_fileinfo info{};
    info.dosDate = static_cast<uLong>(dos_time & 0xFFFFFFFF);
    return zipOpenNewFileInZip4_64(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, entry_level,
                                   raw, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, entry_zip64);
  }

  // Copies `size` bytes, or with no size the stream to its end, into the
  // open entry.
  int CopyData(std::istream& stream, const std::uint64_t* size) {
    if (buffer.size() < kWriterCopyBufferSize) buffer.resize(kWriterCopyBufferSize);
    if (size) {
      std::uint64_t left = *size;
      while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kWriterCopyBufferSize));
        stream.read(buffer.data(), piece);
        if (stream.fail() || stream.bad()) return 1;
        if (int rc = zipWriteInFileInZip(handle, buffer.data(), static_cast<unsigned>(piece))) return rc;
        left -= piece;
      }
      return 0;
    }
    for (;;) {
      stream.read(buffer.data(), kWriterCopyBufferSize);
      const auto got = static_cast<unsigned>(stream.gcount());
      if (stream.eof()) return got ? zipWriteInFileInZip(handle, buffer.data(), got) : 0;
      if (stream.fail() || stream.bad()) return 1;
      if (int rc = zipWriteInFileInZip(handle, buffer.data(), got)) return rc;
    }
  }

  int AddFile(const std::wstring& normalised, std::istream& stream, const std::uint64_t* size,
              std::uint64_t dos_time) {
    const std::string name = EncodeName(normalised);
    if (name.empty()) return 1;
    if (int rc = OpenEntry(name, dos_time, Z_DEFLATED, level, 0, zip64 ? 1 : 0)) return rc;
    auto close = CreateScopeExitAction([this] { zipCloseFileInZipRaw64(handle, 0, 0); });
    return CopyData(stream, size);
  }

  // Copies an entry as stored: its method, CRC and sizes stay the entry's.
  int AddFileRaw(const std::wstring& normalised, const StreamData& data, std::uint64_t dos_time) {
    const std::string name = EncodeName(normalised);
    if (name.empty()) return 1;
    // Only stored and deflated data can be labelled truthfully here; other
    // methods' bytes written as deflated would make a damaged archive.
    if (data.method != 0 && data.method != Z_DEFLATED) return ZIP_PARAMERROR;
    const int method = data.method;
    if (int rc = OpenEntry(name, dos_time, method, data.level, 1, 1)) return rc;
    auto close = CreateScopeExitAction(
        [this, &data] { zipCloseFileInZipRaw64(handle, data.uncompressed_size, data.crc); });
    return CopyData(*data.stream, &data.compressed_size);
  }

  int AddBuffer(const std::wstring& normalised, const void* data, unsigned size, int entry_level,
                std::uint64_t dos_time) {
    const std::string name = EncodeName(normalised);
    if (int rc = OpenEntry(name, dos_time, Z_DEFLATED, entry_level, 0, zip64 ? 1 : 0)) return rc;
    if (int rc = zipWriteInFileInZip(handle, data, size)) return rc;
    return zipCloseFileInZipRaw64(handle, 0, 0);
  }

  static void StreamEvent(std::ios_base::event event, std::ios_base& stream, int index) {
    if (event != std::ios_base::erase_event) return;
    auto* self = static_cast<ZipImpl*>(stream.pword(index));
    if (self && !self->closed && self->target_stream == &stream) self->target_stream = nullptr;
  }

  zipFile handle = nullptr;
  std::fstream file;
  std::stringstream memory;
  int target = kFile;
  std::vector<unsigned char>* target_vector = nullptr;
  std::ostream* target_stream = nullptr;
  bool closed = true;
  std::vector<char> buffer;
  std::unordered_set<std::wstring> names;
  Encoding::Type encoding = Encoding::CP866;
  int level = -1;
  bool zip64 = true;

 private:
  static ZipImpl* Self(voidpf stream) { return static_cast<ZipImpl*>(stream); }

  static voidpf ZCALLBACK OpenCallback(voidpf opaque, const void*, int) { return opaque; }

  static uLong ZCALLBACK ReadCallback(voidpf, voidpf stream, void* buf, uLong size) {
    std::istream* in = Self(stream)->InputStream();
    if (!in) return 0;
    in->read(static_cast<char*>(buf), size);
    return static_cast<uLong>(in->gcount());
  }

  static uLong ZCALLBACK WriteCallback(voidpf, voidpf stream, const void* buf, uLong size) {
    std::ostream* out = Self(stream)->OutputStream();
    if (!out) return 0;
    out->write(static_cast<const char*>(buf), size);
    return out->bad() ? 0 : size;
  }

  static ZPOS64_T ZCALLBACK TellCallback(voidpf, voidpf stream) {
    if (std::ostream* out = Self(stream)->OutputStream()) {
      if (out->fail() || out->bad()) return static_cast<ZPOS64_T>(-1);
      return static_cast<ZPOS64_T>(out->rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::out));
    }
    if (std::istream* in = Self(stream)->InputStream()) return static_cast<ZPOS64_T>(in->tellg());
    return 0;
  }

  static long ZCALLBACK SeekCallback(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    std::ios_base::seekdir way;
    if (!detail::ZipSeekDirection(origin, way)) return -1;
    if (std::ostream* out = Self(stream)->OutputStream()) {
      if (!out->fail() && !out->bad()) {
        std::ostream::sentry sentry(*out);
        if (out->rdbuf()->pubseekoff(static_cast<std::streamoff>(offset), way, std::ios_base::out) ==
            std::streampos(-1)) {
          out->setstate(std::ios_base::failbit);
        }
      }
      return out->good() ? 0 : -1;
    }
    if (std::istream* in = Self(stream)->InputStream()) {
      in->seekg(static_cast<std::streamoff>(offset), way);
      return in->good() ? 0 : -1;
    }
    return -1;
  }

  static int ZCALLBACK CloseCallback(voidpf, voidpf) { return 0; }

  static int ZCALLBACK ErrorCallback(voidpf, voidpf stream) {
    if (std::ostream* out = Self(stream)->OutputStream()) return out->good() ? 0 : -1;
    if (std::istream* in = Self(stream)->InputStream()) return in->good() ? 0 : -1;
    return -1;
  }
};

Zip::Zip() : impl_(new ZipImpl) {}

Zip::~Zip() {
  if (!impl_->closed) Close();
}

int Zip::Init(const fs::path& path, NameCoding coding, CompressionLevel level, bool zip64) {
  return Init(path, false, coding, level, zip64);
}

int Zip::Init(const fs::path& path, bool append, NameCoding coding, CompressionLevel level, bool zip64) {
  ZipImpl& z = *impl_;
  if (!z.closed) return 1;
  const bool exists = filesystem::FileExist(path);
  if (exists && !append) return 3;
  if (!exists && append) return 1;
  if (!append) {
    const std::wstring folder = filesystem::ExtractFileDir(path);
    if (!folder.empty() && !filesystem::FileExist(folder)) return 1;
  }
  if (append) {
    // The names of the archive being extended stay taken.
    UnZip existing;
    if (existing.Init(path, static_cast<UnZip::NameDecoding>(coding), 0) == 0) {
      z.names.reserve(z.names.size() + existing.Count());
      for (const std::wstring& name : existing.ListFiles()) z.names.insert(name);
      existing.Close();
    }
  }
  const std::string name = filesystem::detail::EncodeFileName(filesystem::PathStr(path));
  if (z.file.is_open()) z.file.close();
  z.file.clear();
  z.file.open(name, append ? std::ios_base::in | std::ios_base::out | std::ios_base::binary
                           : std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
  z.target = ZipImpl::kFile;
  z.encoding = CodingEncoding(coding);
  z.level = static_cast<int>(level);
  z.zip64 = zip64;
  return z.Open(append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
}

int Zip::Init(std::ostream& stream, NameCoding coding, CompressionLevel level, bool zip64) {
  ZipImpl& z = *impl_;
  if (!z.closed) return 1;
  z.target = ZipImpl::kStream;
  z.target_stream = &stream;
  z.encoding = CodingEncoding(coding);
  z.level = static_cast<int>(level);
  z.zip64 = zip64;
  if (int rc = z.Open(APPEND_STATUS_CREATE)) return rc;
  stream.pword(kStreamSlot) = &z;
  stream.register_callback(&ZipImpl::StreamEvent, kStreamSlot);
  return 0;
}

int Zip::Init(std::ostream& stream, unsigned long, NameCoding coding, CompressionLevel level, bool zip64) {
  return Init(stream, coding, level, zip64);
}

int Zip::Init(std::vector<unsigned char>& target, NameCoding coding, CompressionLevel level, bool zip64) {
  ZipImpl& z = *impl_;
  if (!z.closed) return 1;
  z.memory.str(std::string());
  z.memory.clear();
  z.target = ZipImpl::kVector;
  z.target_vector = &target;
  z.encoding = CodingEncoding(coding);
  z.level = static_cast<int>(level);
  z.zip64 = zip64;
  return z.Open(APPEND_STATUS_CREATE);
}

int Zip::Init(std::vector<unsigned char>& target, unsigned long, NameCoding coding, CompressionLevel level,
              bool zip64) {
  return Init(target, coding, level, zip64);
}

bool Zip::HasItem(StringView name) const {
  return impl_->names.count(detail::zip::NormalizeItemName(name, false)) != 0;
}
bool Zip::HasItem(const std::wstring& name) const { return HasItem(StringView(name)); }
bool Zip::HasDir(StringView name) const { return impl_->names.count(detail::zip::NormalizeItemName(name, true)) != 0; }
bool Zip::HasDir(const std::wstring& name) const { return HasDir(StringView(name)); }

int Zip::Add(const fs::path& path, StringView name, DateTime time) {
  ZipImpl& z = *impl_;
  if (z.closed || !filesystem::FileExist(path)) return 1;
  const std::wstring normalised = detail::zip::NormalizeItemName(name, false);
  if (z.names.count(normalised)) return 3;
  std::ifstream in;
  filesystem::OpenBinaryFile(in, path);
  if (!in.is_open() || !in.good()) return 1;
  in.seekg(0, std::ios_base::end);
  const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0, std::ios_base::beg);
  const std::uint64_t dos = time.IsNotValid() ? detail::zip::FileDosDateTime(path) : detail::zip::ToDosDateTime(time);
  const int rc = z.AddFile(normalised, in, &size, dos);
  if (rc == 0) z.names.insert(normalised);
  return rc;
}
int Zip::Add(const fs::path& path, const std::wstring& name, DateTime time) {
  return Add(path, StringView(name), time);
}

int Zip::Add(std::istream& stream, StringView name, DateTime time) {
  ZipImpl& z = *impl_;
  if (z.closed) return 1;
  const std::wstring normalised = detail::zip::NormalizeItemName(name, false);
  if (z.names.count(normalised)) return 3;
  const int rc = z.AddFile(normalised, stream, nullptr, DosTime(time));
  if (rc == 0) z.names.insert(normalised);
  return rc;
}
int Zip::Add(std::istream& stream, const std::wstring& name, DateTime time) {
  return Add(stream, StringView(name), time);
}

int Zip::Add(const RpcFile& file, DateTime time) { return Add(file, StringView(file.GetName()), time); }

int Zip::Add(const RpcFile& file, StringView name, DateTime time) {
  if (impl_->closed || !file.GetStream()) return 1;
  return Add(*file.GetStream(), name, time);
}

int Zip::Add(const std::vector<unsigned char>& data, StringView name, DateTime time) {
  ZipImpl& z = *impl_;
  if (z.closed) return 1;
  const std::wstring normalised = detail::zip::NormalizeItemName(name, false);
  if (z.names.count(normalised)) return 3;
  if (data.empty()) return 1;
  const int rc = z.AddBuffer(normalised, data.data(), static_cast<unsigned>(data.size()), z.level, DosTime(time));
  if (rc == 0) z.names.insert(normalised);
  return rc;
}
int Zip::Add(const std::vector<unsigned char>& data, const std::wstring& name, DateTime time) {
  return Add(data, StringView(name), time);
}

int Zip::AddEmptyDir(StringView name, DateTime time) {
  ZipImpl& z = *impl_;
  if (z.closed) return 1;
  const std::wstring normalised = detail::zip::NormalizeItemName(name, true);
  if (z.names.count(normalised)) return 3;
  const int rc = z.AddBuffer(normalised, nullptr, 0, -1, DosTime(time));
  if (rc == 0) z.names.insert(normalised);
  return rc;
}
int Zip::AddEmptyDir(const std::wstring& name, DateTime time) { return AddEmptyDir(StringView(name), time); }

void Zip::Add(StreamData& data, StringView name, DateTime time) {
  ZipImpl& z = *impl_;
  if (z.closed) vuri::detail::ThrowError(L"Нет открытого Zip файла.");
  const std::wstring normalised = detail::zip::NormalizeItemName(name, false);
  if (z.names.count(normalised)) {
    vuri::detail::ThrowError(L"Файл \"%1%\" уже есть в Zip архиве.", normalised);
  }
  const std::uint64_t dos = DosTime(time);
  int rc = 0;
  if (!data.stream) {
    rc = 1;
  } else if (data.compressed_size != 0) {
    rc = z.AddFileRaw(normalised, data, dos);
  } else if (data.uncompressed_size != 0) {
    rc = z.AddFile(normalised, *data.stream, &data.uncompressed_size, dos);
  } else {
    vuri::detail::ThrowError(
        L"В структуре данных для добавления Zip архив установлены нулевые значения для сжатого и несжатого "
        L"размеров");
  }
  if (rc != 0) vuri::detail::ThrowFormattedError(L"Ошибка при добавлении файла в Zip архив. Код ошибки: %1%", rc);
  z.names.insert(normalised);
}
void Zip::Add(StreamData& data, const std::wstring& name, DateTime time) { Add(data, StringView(name), time); }

int Zip::Close() {
  ZipImpl& z = *impl_;
  if (z.closed) return 1;
  const int rc = zipClose(z.handle, nullptr);
  z.handle = nullptr;
  switch (z.target) {
    case ZipImpl::kVector: {
      const std::string bytes = z.memory.str();
      z.target_vector->assign(bytes.begin(), bytes.end());
      z.memory.str(std::string());
      break;
    }
    case ZipImpl::kStream:
      if (z.target_stream) {
        z.target_stream->flush();
        z.target_stream->pword(kStreamSlot) = nullptr;
      }
      z.target_stream = nullptr;
      break;
    default:
      if (z.file.is_open()) {
        z.file.flush();
        z.file.close();
      } else {
        z.file.setstate(std::ios_base::failbit);
      }
  }
  z.closed = true;
  return rc;
}

}  // namespace vuri
