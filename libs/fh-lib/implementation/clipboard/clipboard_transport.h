#pragma once

// The layer between the local clipboard (READING and WRITING events) and the
// operator (TRANSFER_SEND and TRANSFER_RECV events). Toward the operator it
// announces type lists and sends a format's data compressed and cut into
// chunks; from the operator it collects the chunks of one data piece, joins
// and decompresses them.
//
// Threads: every call on the logic thread; every event it raises is queued.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libs/devices-generic/codecs/compression.h"

namespace vuri {
namespace farhand {

struct AppContext;

namespace clipboard {

class IClipboardTransport {
 public:
  virtual ~IClipboardTransport() = default;
  // The local clipboard now offers `types`: announce them to the operator.
  virtual void SendClipboard(const std::vector<std::string>& types) = 0;
  // A piece of local data that the operator asked for; `last` marks the
  // final piece of that type's data.
  virtual void SendData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) = 0;
  // The local clipboard wants the operator's data of `type`.
  virtual void RequestData(const std::string& type) = 0;
  // The operator's clipboard now offers `types`.
  virtual void ReceiveClipboard(const std::vector<std::string>& types) = 0;
  // The operator announces `count` chunks of one compressed data piece.
  virtual void ReceiveChunkInfo(const std::string& type, std::uint64_t count, bool last) = 0;
  // One chunk of the announced piece.
  virtual void ReceiveChunk(std::vector<std::uint8_t>&& chunk) = 0;
  // The operator asks for the local data of `type`.
  virtual void ReceiveDataRequest(const std::string& type) = 0;
};

// The data piece being received from the operator.
struct PendingClipboardData {
  std::list<std::vector<std::uint8_t>> chunks;
  std::uint64_t total_size = 0;
  std::uint64_t expected_chunk_count = 0;
  bool last = false;
  std::string mime_type;
  // Set once the piece was handed on; later chunks are refused.
  bool delivered = false;
};

class ClipboardTransport : public IClipboardTransport {
 public:
  // Most compressed bytes collected for one data piece by default: what the
  // largest accepted clipboard format compresses to, with zlib's worst-case
  // growth and the length header.
  static constexpr std::uint64_t kDefaultMaxCollectedSize =
      ZlibCompression::kDefaultMaxOutputSize + ZlibCompression::kDefaultMaxOutputSize / 1000 + (64u << 10);

  // Owns `compressor`; `max_collected_size` caps the bytes held for one
  // incoming piece (a piece that grows beyond it is dropped whole).
  ClipboardTransport(AppContext& context, std::unique_ptr<ICompression>&& compressor,
                     std::uint64_t max_collected_size = kDefaultMaxCollectedSize);
  ~ClipboardTransport() override;

  void SendClipboard(const std::vector<std::string>& types) override;
  void SendData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) override;
  void RequestData(const std::string& type) override;
  void ReceiveClipboard(const std::vector<std::string>& types) override;
  void ReceiveChunkInfo(const std::string& type, std::uint64_t count, bool last) override;
  void ReceiveChunk(std::vector<std::uint8_t>&& chunk) override;
  void ReceiveDataRequest(const std::string& type) override;

 private:
  void ReceiveData(const std::string& type, std::vector<std::uint8_t>&& data, bool last);

  AppContext& mContext;
  std::unique_ptr<ICompression> mCompressor;
  const std::uint64_t mMaxCollectedSize;
  std::unique_ptr<PendingClipboardData> mPending;
};

// The text of a type list for the log: every type followed by "\n".
std::wstring MimeTypesText(const std::vector<std::string>& types);

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
