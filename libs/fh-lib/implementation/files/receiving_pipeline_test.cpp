// The receiving pipeline's collection of a block's chunks: the compressed
// bytes one block may gather are capped at the byte, and a block that
// outgrew the cap leaves nothing behind for the next one.

#include <gtest/gtest.h>

#include <vector>

#include "libs/fh-lib/implementation/files/file_sender.h"
#include "libs/fh-lib/implementation/files/receiving_pipeline.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using Result = FileDataChunkCollector::Result;

FileDataChunk MakeChunk(std::uint64_t num, std::uint64_t size, bool last) {
  FileDataChunk chunk;
  chunk.mNum = num;
  chunk.mData.assign(size, static_cast<std::uint8_t>(size));
  chunk.mLast = last;
  chunk.mEof = last;
  return chunk;
}

TEST(FileDataChunkCollectorTest, CompressedBytesPerBlockAreCapped) {
  struct Case {
    const char* name;
    std::uint64_t total;
    Result last_result;
  };
  const Case cases[] = {
      {"at the cap", kMaxCompressedBlock, Result::kBlock},
      {"one byte over", kMaxCompressedBlock + 1, Result::kError},
      {"one chunk", 1, Result::kBlock},
      {"empty block", 0, Result::kBlock},
  };
  for (const auto& c : cases) {
    FileDataChunkCollector collector;
    FileData block;
    std::uint64_t left = c.total;
    Result result = Result::kPending;
    do {
      const std::uint64_t n = std::min<std::uint64_t>(left, kChunkSize);
      left -= n;
      result = collector.Collect(MakeChunk(3, n, left == 0), block);
      if (left > 0) {
        ASSERT_EQ(result, Result::kPending) << c.name << ", " << left << " bytes left";
      }
    } while (left > 0);
    ASSERT_EQ(result, c.last_result) << c.name;
    if (result == Result::kBlock) {
      EXPECT_EQ(block.mNum, 3u) << c.name;
      EXPECT_EQ(block.mData.size(), c.total) << c.name;
      EXPECT_TRUE(block.mEof) << c.name;
    }
    // The next block of the same file starts from nothing.
    ASSERT_EQ(collector.Collect(MakeChunk(3, 5, true), block), Result::kBlock) << c.name;
    EXPECT_EQ(block.mData, std::vector<std::uint8_t>(5, 5)) << c.name;
  }
}

TEST(FileDataChunkCollectorTest, FilesAreCollectedApart) {
  FileDataChunkCollector collector;
  FileData block;
  ASSERT_EQ(collector.Collect(MakeChunk(1, kChunkSize, false), block), Result::kPending);
  ASSERT_EQ(collector.Collect(MakeChunk(2, 7, true), block), Result::kBlock);
  EXPECT_EQ(block.mNum, 2u);
  EXPECT_EQ(block.mData.size(), 7u);
  ASSERT_EQ(collector.Collect(MakeChunk(1, 9, true), block), Result::kBlock);
  EXPECT_EQ(block.mNum, 1u);
  EXPECT_EQ(block.mData.size(), kChunkSize + 9);
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
