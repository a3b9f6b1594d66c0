#include "base/codecs/hash.h"

#include <zlib.h>

#include <cstring>
#include <streambuf>

namespace vuri {
namespace {

constexpr std::uint64_t kSeed = 2748;
constexpr std::uint64_t kC1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t kC2 = 0x4cf5ad432745937fULL;

inline std::uint64_t Rotl64(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline std::uint32_t Rotl32(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline std::uint64_t Fmix64(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

inline void MixBlock(std::uint64_t& h1, std::uint64_t& h2, const unsigned char* block) {
  std::uint64_t k1 = Load64(block);
  std::uint64_t k2 = Load64(block + 8);
  k1 *= kC1;
  k1 = Rotl64(k1, 31);
  k1 *= kC2;
  h1 ^= k1;
  h1 = Rotl64(h1, 27);
  h1 += h2;
  h1 = h1 * 5 + 0x52dce729;
  k2 *= kC2;
  k2 = Rotl64(k2, 33);
  k2 *= kC1;
  h2 ^= k2;
  h2 = Rotl64(h2, 31);
  h2 += h1;
  h2 = h2 * 5 + 0x38495ab5;
}

// Tail and final mix of MurmurHash3 x64 128.
std::array<long long, 2> Finish(std::uint64_t h1, std::uint64_t h2, const unsigned char* tail,
                                unsigned tail_length, std::uint64_t length) {
  std::uint64_t k1 = 0, k2 = 0;
  for (unsigned i = tail_length; i > 8; --i) k2 ^= static_cast<std::uint64_t>(tail[i - 1]) << (8 * (i - 9));
  if (tail_length > 8) {
    k2 *= kC2;
    k2 = Rotl64(k2, 33);
    k2 *= kC1;
    h2 ^= k2;
  }
  for (unsigned i = tail_length < 8 ? tail_length : 8; i > 0; --i)
    k1 ^= static_cast<std::uint64_t>(tail[i - 1]) << (8 * (i - 1));
  if (tail_length > 0) {
    k1 *= kC1;
    k1 = Rotl64(k1, 31);
    k1 *= kC2;
    h1 ^= k1;
  }
  h1 ^= length;
  h2 ^= length;
  h1 += h2;
  h2 += h1;
  h1 = Fmix64(h1);
  h2 = Fmix64(h2);
  h1 += h2;
  h2 += h1;
  return {static_cast<long long>(h1), static_cast<long long>(h2)};
}

std::array<long long, 2> Murmur128(const char* data, std::size_t size) {
  if (size == 0) return {0, 0};
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::uint64_t h1 = kSeed, h2 = kSeed;
  const std::size_t blocks = size / 16;
  for (std::size_t i = 0; i < blocks; ++i) MixBlock(h1, h2, bytes + i * 16);
  return Finish(h1, h2, bytes + blocks * 16, static_cast<unsigned>(size & 15), size);
}

template <class CharT>
void WriteText(const Allocator<CharT>& a, const std::array<long long, 2>& value) {
  static const char kDigits[] = "0123456789abcdef";
  CharT* text = a.Allocate(32);
  const std::uint64_t halves[2] = {static_cast<std::uint64_t>(value[1]),
                                   static_cast<std::uint64_t>(value[0])};
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 16; ++i) text[h * 16 + i] = kDigits[(halves[h] >> (60 - 4 * i)) & 15];
}

std::wstring HashText(const std::array<long long, 2>& value) {
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  Stringify<std::array<long long, 2>>::ToString(out, value);
  return text;
}

const char* BytesOf(StringView text) {
  static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");
  return reinterpret_cast<const char*>(text.data());
}

}  // namespace

void Hash(const char* data, unsigned long size, std::array<long long, 2>& value) {
  value = Murmur128(data, size);
}

void Hash(const char* begin, const char* end, std::array<long long, 2>& value) {
  value = Murmur128(begin, static_cast<std::size_t>(end - begin));
}

void Hash(const std::vector<char>& data, std::array<long long, 2>& value) {
  value = Murmur128(data.data(), data.size());
}

void Hash(const char* data, unsigned long size, unsigned char* out) {
  const std::array<long long, 2> value = Murmur128(data, size);
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 8; ++i)
      out[h * 8 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value[h]) >> (8 * i));
}

std::wstring Hash(const char* data, unsigned long size) { return HashText(Murmur128(data, size)); }
std::wstring Hash(const std::string& bytes) { return Hash(bytes.data(), bytes.size()); }
std::wstring Hash(BinaryStringView bytes) { return Hash(bytes.data(), bytes.size()); }
std::wstring Hash(const std::wstring& text) { return Hash(StringView(text)); }
std::wstring Hash(StringView text) {
  return Hash(BytesOf(text), text.size() * sizeof(wchar_t));
}

void Stringify<std::array<long long, 2>>::ToString(const Allocator<wchar_t>& a,
                                                   const std::array<long long, 2>& value) {
  WriteText(a, value);
}

void Stringify<std::array<long long, 2>>::ToString(const Allocator<char>& a,
                                                   const std::array<long long, 2>& value) {
  WriteText(a, value);
}

std::uint32_t Hash32(const char* data, unsigned long size) {
  constexpr std::uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const std::uint32_t length = static_cast<std::uint32_t>(size);
  std::uint32_t h1 = static_cast<std::uint32_t>(kSeed);
  const std::size_t blocks = size / 4;
  for (std::size_t i = 0; i < blocks; ++i) {
    const unsigned char* p = bytes + i * 4;
    std::uint32_t k1 = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    k1 *= c1;
    k1 = Rotl32(k1, 15);
    k1 *= c2;
    h1 ^= k1;
    h1 = Rotl32(h1, 13);
    h1 = h1 * 5 + 0xe6546b64;
  }
  const unsigned char* tail = bytes + blocks * 4;
  std::uint32_t k1 = 0;
  switch (size & 3) {
    case 3: k1 ^= tail[2] << 16; [[fallthrough]];
    case 2: k1 ^= tail[1] << 8; [[fallthrough]];
    case 1:
      k1 ^= tail[0];
      k1 *= c1;
      k1 = Rotl32(k1, 15);
      k1 *= c2;
      h1 ^= k1;
  }
  h1 ^= length;
  h1 ^= h1 >> 16;
  h1 *= 0x85ebca6b;
  h1 ^= h1 >> 13;
  h1 *= 0xc2b2ae35;
  h1 ^= h1 >> 16;
  return h1;
}

std::uint32_t Hash32(const std::string& bytes) { return Hash32(bytes.data(), bytes.size()); }
std::uint32_t Hash32(const std::wstring& text) { return Hash32(StringView(text)); }
std::uint32_t Hash32(StringView text) {
  return Hash32(BytesOf(text), text.size() * sizeof(wchar_t));
}

unsigned long AdlerHash(unsigned long long start, const unsigned char* data, std::size_t size) {
  return adler32_z(static_cast<uLong>(start), data, size);
}

unsigned long AdlerHash(const unsigned char* data, std::size_t size) {
  return AdlerHash(1, data, size);
}

void Hasher::Feed(const char* begin, const char* end) {
  Feed(begin, static_cast<std::size_t>(end - begin));
}

void Hasher::Feed(const char* data, std::size_t size) {
  constexpr std::size_t kPiece = 2147483647;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t piece = size < kPiece ? size : kPiece;
    FeedPiece(bytes, piece);
    bytes += piece;
    size -= piece;
  }
}

void Hasher::Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
void Hasher::Feed(BinaryStringView bytes) { Feed(bytes.data(), bytes.size()); }
void Hasher::Feed(StringView text) { Feed(BytesOf(text), text.size() * sizeof(wchar_t)); }
void Hasher::Feed(const std::wstring& text) { Feed(StringView(text)); }

void Hasher::FeedPiece(const unsigned char* data, std::size_t size) {
  if (tail_length_ > 0) {
    const std::size_t take = size < 16 - tail_length_ ? size : 16 - tail_length_;
    std::memcpy(tail_ + tail_length_, data, take);
    tail_length_ += static_cast<unsigned>(take);
    total_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(total_) + take);
    data += take;
    size -= take;
    if (tail_length_ < 16) return;
    MixBlock(h1_, h2_, tail_);
    tail_length_ = 0;
  }
  const std::size_t blocks = size / 16;
  for (std::size_t i = 0; i < blocks; ++i) MixBlock(h1_, h2_, data + i * 16);
  total_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(total_) + size);
  tail_length_ = static_cast<unsigned>(size & 15);
  std::memcpy(tail_, data + blocks * 16, tail_length_);
}

std::array<long long, 2> Hasher::FinalizeAsValue() {
  if (total_ == 0) return {0, 0};
  const std::array<long long, 2> value =
      Finish(h1_, h2_, tail_, tail_length_, static_cast<std::uint64_t>(static_cast<std::int64_t>(total_)));
  h1_ = h2_ = kSeed;
  total_ = 0;
  tail_length_ = 0;
  return value;
}

std::wstring Hasher::Finalize() { return HashText(FinalizeAsValue()); }

// Collects written bytes in a 256-byte area and hands them to the hasher.
class HashingStream::HashingBuffer : public std::streambuf {
 public:
  explicit HashingBuffer(Hasher& hasher) : hasher_(hasher) { setp(area_, area_ + sizeof area_); }
  ~HashingBuffer() override { FeedPending(); }

 protected:
  int_type overflow(int_type c) override {
    FeedPending();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    FeedPending();
    return 0;
  }

 private:
  void FeedPending() {
    if (pptr() > pbase()) hasher_.Feed(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(area_, area_ + sizeof area_);
  }

  Hasher& hasher_;
  char area_[256];
};

HashingStream::HashingStream(Hasher& hasher)
    : std::ostream(nullptr), buffer_(std::make_unique<HashingBuffer>(hasher)) {
  rdbuf(buffer_.get());
}

HashingStream::~HashingStream() {
  rdbuf(nullptr);
}

}  // namespace vuri
