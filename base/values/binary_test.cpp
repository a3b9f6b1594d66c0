#include "base/values/binary.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/http/rpc_file.h"

namespace vuri {
namespace {

// A source of `size` bytes 0, 1, 2, ... that records the counts asked for.
class CountingSource : public Binary::IDataSource {
 public:
  explicit CountingSource(unsigned long size) : size_(size) {}
  void WriteTo(std::ostream& out, unsigned long count) override {
    counts.push_back(count);
    for (unsigned long i = 0; i < std::min(count, size_); ++i) out.put(static_cast<char>(i));
  }
  unsigned long Size() const override { return size_; }
  std::vector<unsigned long> counts;

 private:
  unsigned long size_;
};

const unsigned long kAll = ~0ul;

TEST(BinaryTest, EmptyBlob) {
  const Binary b;
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.DataPtr(), nullptr);
  EXPECT_EQ(b.ToString(), L"Двоичные данные, 0 байт");
  EXPECT_TRUE(b == Binary(std::vector<unsigned char>{}));
}

TEST(BinaryTest, CopiesShareUntilChanged) {
  Binary a(std::vector<unsigned char>{1, 2, 3});
  Binary b = a;
  b.ReadFrom("xy", 2);
  EXPECT_EQ(a.Size(), 3u);
  EXPECT_EQ(b.Size(), 2u);
  Binary c = a;
  c.DataPtr()[0] = 9;
  EXPECT_EQ(a.Buffer()[0], 1);
}

TEST(BinaryTest, SourcedBlobIsReadOnlyWhenNeeded) {
  auto source = std::make_shared<CountingSource>(10);
  Binary b(source);
  EXPECT_EQ(b.Size(), 10u);
  EXPECT_EQ(b.ToString(), L"Двоичные данные, 10 байт");
  EXPECT_TRUE(source->counts.empty());
  char buffer[4];
  EXPECT_EQ(b.WriteTo(buffer, 4), 4u);
  EXPECT_EQ(source->counts, std::vector<unsigned long>{4});
  std::ostringstream one, two;
  EXPECT_EQ(b.WriteTo(one), 10);
  EXPECT_EQ(b.WriteTo(two), 10);
  EXPECT_EQ(source->counts, (std::vector<unsigned long>{4, kAll, kAll}));
  // Materialisation releases the source; later writes use the bytes.
  EXPECT_NE(b.DataPtr(), nullptr);
  EXPECT_EQ(source->counts.size(), 4u);
  std::vector<unsigned char> out(100);
  EXPECT_EQ(b.WriteTo(out), 10u);
  EXPECT_EQ(source->counts.size(), 4u);
  EXPECT_EQ(out[9], 9);
}

TEST(BinaryTest, DifferentSizesCompareWithoutReading) {
  auto s1 = std::make_shared<CountingSource>(3);
  auto s2 = std::make_shared<CountingSource>(4);
  EXPECT_FALSE(Binary(s1) == Binary(s2));
  EXPECT_TRUE(s1->counts.empty() && s2->counts.empty());
  EXPECT_TRUE(Binary(std::make_shared<CountingSource>(3)) == Binary(std::vector<unsigned char>{0, 1, 2}));
}

TEST(BinaryTest, WritesResizeVectors) {
  Binary b(std::vector<unsigned char>{7, 8, 9});
  std::vector<unsigned char> out(100, 1);
  EXPECT_EQ(b.WriteTo(out), 3u);
  EXPECT_EQ(out, (std::vector<unsigned char>{7, 8, 9}));
}

TEST(BinaryTest, ReadsStreams) {
  struct Case {
    const char* name;
    std::string content;
    unsigned long size;
    size_t expected;
  };
  const Case cases[] = {
      {"shorter than asked", "abc", 5, 3},
      {"exact", "abcde", 5, 5},
      {"to the end", std::string(10000, 'z'), 0, 10000},
      {"empty to the end", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.content);
    Binary b;
    b.ReadFrom(in, c.size);
    EXPECT_EQ(b.Size(), c.expected) << c.name;
    EXPECT_EQ(in.exceptions(), std::ios::goodbit) << c.name;
  }
}

TEST(BinaryTest, HexAndWideInput) {
  EXPECT_EQ(DataToHex(std::vector<unsigned char>{0x00, 0xAB, 0x7F}), L"00AB7F");
  EXPECT_EQ(DataToHex(std::vector<unsigned char>{}), L"");
  EXPECT_EQ(DataToHex(nullptr, 5), L"");
  std::wistringstream in(L"abc");
  Binary b;
  in >> b;
  EXPECT_EQ(b.Buffer(), (std::vector<unsigned char>{0x61, 0x62, 0x63}));
  std::wistringstream cyrillic(L"aЖ");
  EXPECT_THROW(cyrillic >> b, Exception);
  EXPECT_EQ(b.Size(), 3u);
}

TEST(BinaryTest, FromFileValueLeavesStreamReadable) {
  RpcFile file;
  auto stream = std::make_shared<std::istringstream>("content");
  file.SetStream(stream);
  Binary b(file);
  EXPECT_EQ(b.Size(), 7u);
  std::string again;
  *stream >> again;
  EXPECT_EQ(again, "content");
}

}  // namespace
}  // namespace vuri
