#pragma once

// Compression of whole byte buffers for the data channel (clipboard data and
// file blocks). The compressed form of n bytes is n as an unsigned 64-bit
// little-endian number followed by a zlib stream (RFC 1950) of the n bytes;
// n = 0 is eight zero bytes and nothing else. Both peers write and read it.
//
// Decompress never trusts the declared length: a length beyond what the
// stream can inflate to, or beyond the caller's cap, is refused before
// anything is allocated, and a stream that does not inflate to exactly the
// declared length is a failure. Instances keep no state between calls and
// may serve several threads at once.

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

namespace vuri {
namespace farhand {

class ICompression {
 public:
  virtual ~ICompression() = default;
  // The compressed form of |data|, or nothing on failure (logged).
  virtual std::optional<std::vector<std::uint8_t>> Compress(const std::vector<std::uint8_t>& data) = 0;
  // The bytes that the compressed form |data| stands for, or nothing on
  // failure (logged).
  virtual std::optional<std::vector<std::uint8_t>> Decompress(const std::vector<std::uint8_t>& data) = 0;
};

class ZlibCompression : public ICompression {
 public:
  // Deflate expands at most about 1032:1; a declared length beyond that
  // ratio of the stream's size cannot be genuine.
  static constexpr std::uint64_t kMaxExpansionRatio = 1032;
  // Cap on the declared length for clipboard data.
  static constexpr std::uint64_t kDefaultMaxOutputSize = 256ull << 20;
  // Cap for the blocks of a transferred file: 5 MiB and some slack.
  static constexpr std::uint64_t kFileBlockMaxOutputSize = (5ull << 20) + (64ull << 10);

  // |level| goes to zlib unchanged (the client uses 7); |maxOutputSize|
  // caps the declared length that Decompress accepts.
  explicit ZlibCompression(int level, std::uint64_t maxOutputSize = kDefaultMaxOutputSize);
  ~ZlibCompression() override;

  std::optional<std::vector<std::uint8_t>> Compress(const std::vector<std::uint8_t>& data) override;
  std::optional<std::vector<std::uint8_t>> Decompress(const std::vector<std::uint8_t>& data) override;

 private:
  const int mLevel;
  const std::uint64_t mMaxOutputSize;
};

// Logs the meaning of a failed zlib call's return code at ERR.
void PrintError(std::int32_t code);

namespace clipboard {

// The largest piece of a compressed buffer that one clipboard message holds.
constexpr std::size_t kChunkSize = 262100;

// The consecutive pieces of |data|, each kChunkSize bytes but the last.
std::list<std::vector<std::uint8_t>> MakeChunkList(const std::vector<std::uint8_t>& data);

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
