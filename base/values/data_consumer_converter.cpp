// The converter that turns a result holder carrying a vuri::RpcFile into a
// vuri::IDataConsumer: a handler streams its response into the consumer,
// which collects it, and the write-back hands the content, its size and the
// header metadata to the file value.
//
// A response that arrives as exactly one file chunk reaches the file value
// without a copy, as a stream restricted to the chunk's bytes; any other
// shape is copied into one temporary file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/restrict.hpp>
#include <boost/iostreams/stream.hpp>

#include "base/codecs/exception.h"
#include "base/files/tmp_file_stream_device.h"
#include "base/http/data_consumer.h"
#include "base/http/rpc_file.h"
#include "base/values/converter_registrations.h"

namespace vuri {
namespace {

using detail::AbstractDynamicConverter;
using detail::DynamicConverterFactory;
using detail::DynamicConverterRegistry;
using detail::IParam;

using CollectingStream = boost::iostreams::stream<TmpFileStreamDevice>;
using ChunkDevice = boost::iostreams::restriction<boost::iostreams::file_descriptor_source>;
using ChunkStream = boost::iostreams::stream<ChunkDevice>;

constexpr std::streamsize kCopyPiece = 1024;

// Copies `count` bytes from `in` to `out` through a 1024-byte buffer; false
// when `in` ends early or `out` refuses bytes.
bool CopyBytes(std::istream& in, std::ostream& out, std::uint64_t count) {
  char buffer[kCopyPiece];
  while (count > 0) {
    const std::streamsize want = static_cast<std::streamsize>(std::min<std::uint64_t>(count, kCopyPiece));
    in.read(buffer, want);
    if (in.gcount() != want) return false;
    if (!out.write(buffer, want)) return false;
    count -= static_cast<std::uint64_t>(want);
  }
  return true;
}

// A stream over exactly the bytes of `chunk` in its file, or null when the
// file does not open or is shorter than the chunk says.
std::shared_ptr<std::istream> OpenChunk(const FileChunk& chunk) {
  const int fd = ::open(chunk.Name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  boost::iostreams::file_descriptor_source file(fd, boost::iostreams::close_handle);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const auto file_size = static_cast<std::uint64_t>(info.st_size);
  if (chunk.Offset() > file_size || chunk.Size() > file_size - chunk.Offset()) return nullptr;
  return std::make_shared<ChunkStream>(ChunkDevice(file, static_cast<boost::iostreams::stream_offset>(chunk.Offset()),
                                                   static_cast<boost::iostreams::stream_offset>(chunk.Size())));
}

// Collects one streamed response. States, from the flags: fresh (none),
// receiving (started), complete (started, complete), failed (failed set,
// never cleared). Any call out of order fails the consumer silently; the
// failure surfaces at write-back.
class FileDataConsumer final : public IDataConsumer {
 public:
  void SetFile(RpcFile* file) noexcept { file_ = file; }

  void OnStart() override {}
  void OnProgress(std::uint64_t, std::uint64_t) override {}

  void OnHeaders(const HttpHeaders& headers, const StringView&, const StringView& status) override {
    if (started_ || status.empty() || status.data()[0] == L'4' || status.data()[0] == L'5') {
      failed_ = true;
      return;
    }
    started_ = true;
    if (!file_) return;
    const auto disposition = headers.TryGet(L"Content-Disposition");
    file_->SetContentDisposition(disposition ? disposition->to_string() : std::wstring(L"inline"));
    if (const auto type = headers.ContentType()) file_->SetContentType(type->to_string());
    if (const auto etag = headers.TryGet(L"ETag")) file_->SetEtag(etag->to_string());
  }

  void OnComplete() override {
    if (Receiving()) {
      complete_ = true;
    } else {
      failed_ = true;
    }
  }

  void OnError() override { failed_ = true; }

  void OnData(std::unique_ptr<AbstractDataChunk>& chunk) override {
    if (!Receiving()) {
      failed_ = true;
      return;
    }
    const std::uint64_t length = chunk ? chunk->Size() : 0;
    total_size_ += length;
    if (!FlushPendingChunk()) return;
    if (length == 0) return;
    if (const auto* memory = dynamic_cast<const MemoryDataChunk*>(chunk.get())) {
      if (!collecting_->write(memory->Bytes().data(), static_cast<std::streamsize>(length))) failed_ = true;
      return;
    }
    std::string bytes(length, '\0');
    if (chunk->Read(0, &bytes[0], bytes.size()) != bytes.size() ||
        !collecting_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      failed_ = true;
    }
  }

  void OnFileChunk(const FileChunk& chunk) override {
    if (!Receiving()) {
      failed_ = true;
      return;
    }
    std::shared_ptr<std::istream> in = OpenChunk(chunk);
    if (!in) {
      failed_ = true;
      return;
    }
    total_size_ += chunk.Size();
    if (!pending_ && !collecting_) {
      pending_ = std::move(in);
      pending_size_ = static_cast<std::int64_t>(chunk.Size());
      return;
    }
    if (!FlushPendingChunk()) return;
    if (!CopyBytes(*in, *collecting_, chunk.Size())) failed_ = true;
  }

  bool Complete() const noexcept { return complete_ && !failed_; }

  // The collected content: the lone chunk's own stream, or the collecting
  // stream rewound to its start (an empty one when nothing arrived).
  std::shared_ptr<std::istream> Content() {
    if (pending_) return pending_;
    if (!collecting_) collecting_ = std::make_shared<CollectingStream>(TmpFileStreamDevice());
    collecting_->flush();
    collecting_->clear();
    collecting_->seekg(0);
    return collecting_;
  }
  std::uint64_t TotalSize() const noexcept { return total_size_; }

 private:
  bool Receiving() const noexcept { return started_ && !failed_ && !complete_; }

  // Makes sure a collecting stream exists and moves a pending chunk into it;
  // false (and failed) when the chunk's bytes could not all be copied.
  bool FlushPendingChunk() {
    if (!collecting_) collecting_ = std::make_shared<CollectingStream>(TmpFileStreamDevice());
    if (!pending_) return true;
    const bool copied = CopyBytes(*pending_, *collecting_, static_cast<std::uint64_t>(pending_size_));
    pending_.reset();
    pending_size_ = 0;
    if (!copied) failed_ = true;
    return copied;
  }

  RpcFile* file_ = nullptr;
  bool complete_ = false;
  bool failed_ = false;
  bool started_ = false;
  std::uint64_t total_size_ = 0;
  std::int64_t pending_size_ = 0;
  std::shared_ptr<CollectingStream> collecting_;
  std::shared_ptr<std::istream> pending_;
};

class RpcFileConverter final : public AbstractDynamicConverter {
 public:
  // Only a result can be served by a consumer; an argument gets null.
  void* GetConverted(IParam& param, bool forResult) override {
    if (!forResult) return nullptr;
    auto* file = static_cast<RpcFile*>(param.TryCastTo(TypeIndex::Of<RpcFile>()));
    if (!file) return nullptr;
    consumer_.SetFile(file);
    return static_cast<IDataConsumer*>(&consumer_);
  }

  // Hands the collected content to the file value; a consumer that did not
  // complete cleanly leaves the file's content as it was and throws.
  void WriteBack(IParam& param) override {
    auto* file = static_cast<RpcFile*>(param.TryCastTo(TypeIndex::Of<RpcFile>()));
    if (!file) return;
    if (!consumer_.Complete()) throw Exception(-1, L"IDataConsumer не сформировал файл!");
    file->SetStream(consumer_.Content(), consumer_.TotalSize());
  }

 private:
  FileDataConsumer consumer_;
};

class DataConsumerConverterFactory final : public DynamicConverterFactory {
 public:
  std::unique_ptr<AbstractDynamicConverter> TryCreate(IParam& param) override {
    if (!param.CanBeCastedTo(TypeIndex::Of<RpcFile>())) return nullptr;
    return std::make_unique<RpcFileConverter>();
  }
};

}  // namespace

namespace detail {

void RegisterDataConsumerConverter(DynamicConverterRegistry& registry) {
  registry.RegisterConverter(TypeIndex::Of<IDataConsumer>(), std::make_unique<DataConsumerConverterFactory>());
}

}  // namespace detail
}  // namespace vuri
