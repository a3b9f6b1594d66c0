#include "libs/devices-generic/codecs/compression.h"

#include <zlib.h>

#include <cstring>

#include <gtest/gtest.h>

#include "libs/devices-generic/test_log_capture.h"

namespace vuri {
namespace farhand {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Header(std::uint64_t n) {
  Bytes out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

class CompressionTest : public ::testing::Test {
 protected:
  ZlibCompression compression_{7};
  devices::generic::testing::LogCapture log_;
};

TEST_F(CompressionTest, RoundTripAndLayout) {
  const Bytes cases[] = {Bytes(), Text("a"), Text("hello hello hello hello"), Bytes(100000, 0x5a)};
  for (const auto& data : cases) {
    const auto packed = compression_.Compress(data);
    ASSERT_TRUE(packed) << data.size();
    EXPECT_EQ(Header(data.size()), Bytes(packed->begin(), packed->begin() + 8));
    if (data.empty()) {
      EXPECT_EQ(8u, packed->size());
    } else {
      EXPECT_EQ(0x78, (*packed)[8]);
      EXPECT_EQ(0xDA, (*packed)[9]);
    }
    const auto back = compression_.Decompress(*packed);
    ASSERT_TRUE(back) << data.size();
    EXPECT_EQ(data, *back);
  }
  EXPECT_TRUE(log_.Lines().empty());
}

// Every malformed input fails with an empty result and one ERR line; nothing
// is zero-padded or allocated at the declared size.
TEST_F(CompressionTest, MalformedInputsFailCleanly) {
  const Bytes text = Text("the quick brown fox jumps over the lazy dog, twice: the quick brown fox");
  const Bytes good = *compression_.Compress(text);
  const Bytes stream(good.begin() + 8, good.end());
  Bytes bad_adler = good;
  bad_adler.back() ^= 1;
  Bytes raw_deflate(stream.begin() + 2, stream.end() - 4);

  const struct {
    const char* name;
    Bytes input;
    const wchar_t* line_start;
  } cases[] = {
      {"no bytes", Bytes(), L"ERROR   <ZlibCompression::Decompress> Compressed data of 0 bytes"},
      {"seven bytes", Bytes(7, 0), L"ERROR   <ZlibCompression::Decompress> Compressed data of 7 bytes"},
      {"declares more", Concat(Header(text.size() + 1), stream),
       L"ERROR   <ZlibCompression::Decompress> Compressed data inflates to 71 bytes instead of the declared 72"},
      {"declares fewer", Concat(Header(text.size() - 1), stream), L"ERROR   <farhand::PrintError> ZLIB: lacks memory by buffer"},
      {"cut short", Bytes(good.begin(), good.end() - 2), L"ERROR   <farhand::PrintError> ZLIB: invalid or incomplete"},
      {"bad checksum", bad_adler, L"ERROR   <farhand::PrintError> ZLIB: invalid or incomplete deflate data"},
      {"raw deflate", Concat(Header(text.size()), raw_deflate), L"ERROR   <farhand::PrintError> ZLIB: invalid or incomplete"},
      {"huge declared", Concat(Header(UINT64_MAX), stream),
       L"ERROR   <ZlibCompression::Decompress> Declared length 18446744073709551615 of"},
      {"beyond expansion", Concat(Header(stream.size() * 1033), stream),
       L"ERROR   <ZlibCompression::Decompress> Declared length"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    EXPECT_FALSE(compression_.Decompress(c.input)) << c.name;
    const auto lines = log_.Texts();
    ASSERT_EQ(1u, lines.size()) << c.name;
    EXPECT_EQ(0u, lines[0].find(c.line_start)) << c.name << ": " << std::string(lines[0].begin(), lines[0].end());
  }
}

TEST_F(CompressionTest, CallerCapRefusesLongerBlocks) {
  ZlibCompression blocks(7, ZlibCompression::kFileBlockMaxOutputSize);
  const Bytes fits(ZlibCompression::kFileBlockMaxOutputSize, 1);
  const auto packed = blocks.Compress(fits);
  ASSERT_TRUE(packed);
  EXPECT_TRUE(blocks.Decompress(*packed));
  const Bytes over(ZlibCompression::kFileBlockMaxOutputSize + 1, 1);
  EXPECT_FALSE(blocks.Decompress(*blocks.Compress(over)));
  EXPECT_TRUE(compression_.Decompress(*blocks.Compress(over)));
}

TEST_F(CompressionTest, ZeroLengthHeaderIgnoresWhatFollows) {
  const auto result = compression_.Decompress(Concat(Header(0), Text("garbage")));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->empty());
}

TEST_F(CompressionTest, BadLevelFailsWithBothLines) {
  ZlibCompression wrong(12);
  EXPECT_FALSE(wrong.Compress(Text("abc")));
  const auto lines = log_.Texts();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0u, lines[0].find(L"ERROR   <ZlibCompression::Compress> Tried to compress data: original size is 3, "
                              L"extended is "));
  EXPECT_EQ(L"ERROR   <farhand::PrintError> ZLIB: invalid compression level", lines[1]);
}

TEST_F(CompressionTest, PrintErrorTexts) {
  const struct {
    int code;
    std::vector<std::wstring> lines;
  } cases[] = {
      {Z_VERSION_ERROR, {L"ERROR   <farhand::PrintError> ZLIB: zlib version mismatch!", L"ERROR   <farhand::PrintError> ZLIB: error: -6"}},
      {Z_MEM_ERROR, {L"ERROR   <farhand::PrintError> ZLIB: out of memory"}},
      {2, {L"ERROR   <farhand::PrintError> ZLIB: error: 2"}},
  };
  for (const auto& c : cases) {
    log_.Clear();
    PrintError(c.code);
    EXPECT_EQ(c.lines, log_.Texts()) << c.code;
  }
}

TEST(ChunkListTest, Pieces) {
  const struct {
    std::size_t size;
    std::vector<std::size_t> pieces;
  } cases[] = {{0, {}}, {1, {1}}, {262100, {262100}}, {262101, {262100, 1}}, {524200, {262100, 262100}}};
  for (const auto& c : cases) {
    Bytes data(c.size);
    for (std::size_t i = 0; i < c.size; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const auto chunks = clipboard::MakeChunkList(data);
    std::vector<std::size_t> sizes;
    Bytes joined;
    for (const auto& chunk : chunks) {
      sizes.push_back(chunk.size());
      joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(c.pieces, sizes) << c.size;
    EXPECT_EQ(data, joined) << c.size;
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
