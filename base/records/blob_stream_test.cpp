#include "base/records/blob_stream.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/fields/blob_info.h"

namespace vuri {
namespace {

// A blob of `size` bytes (byte i is i % 251) that records its exports.
class FakeBlob final : public IBlob {
 public:
  FakeBlob(unsigned long long size, std::vector<unsigned long>* exports, bool* destroyed = nullptr)
      : size_(size), exports_(exports), destroyed_(destroyed) {}
  ~FakeBlob() override {
    if (destroyed_) *destroyed_ = true;
  }

 protected:
  void ImplOpen() override {}
  void ImplClose() override {}
  bool ImplIsOpen() override { return true; }
  void ImplImport(std::istream&, unsigned long long) override {}
  void ImplExport(char* buffer, unsigned long size) override {
    exports_->push_back(size);
    for (unsigned long i = 0; i < size; ++i) buffer[i] = static_cast<char>((position_ + i) % 251);
    position_ += size;
  }
  void ImplExport(std::ostream&, unsigned long) override {}
  long long ImplExport(std::ostream&, std::pair<unsigned long, unsigned long> range) override {
    exports_->push_back(range.second);
    return static_cast<long long>(range.second);
  }
  void ImplImport(std::vector<unsigned char>&) override {}
  void ImplExport(std::vector<unsigned char>&, unsigned long) override {}
  void ImplSetName(const std::wstring&) override {}
  unsigned long long ImplSize() override { return size_; }
  long long ImplID() override { return 0; }
  std::wstring ImplName() override { return L""; }
  std::wstring ImplGuid() override { return L""; }
  bool ImplIsEOF() override { return false; }
  void ImplResetEOF() override {}

 private:
  unsigned long long size_;
  unsigned long long position_ = 0;
  std::vector<unsigned long>* exports_;
  bool* destroyed_;
};

std::string Expected(size_t from, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((from + i) % 251));
  return s;
}

TEST(BlobStream, ReadsInChunksOfAtMost2048) {
  std::vector<unsigned long> exports;
  bool destroyed = false;
  {
    BlobIStream in(new FakeBlob(5000, &exports, &destroyed));
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, Expected(0, 5000));
    EXPECT_EQ(exports, (std::vector<unsigned long>{2048, 2048, 904}));
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  }
  EXPECT_TRUE(destroyed);
}

TEST(BlobStream, BulkReadsAndByteReadsAgree) {
  std::vector<unsigned long> exports;
  BlobIStream in(new FakeBlob(5000, &exports));
  char buffer[3000];
  in.read(buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), Expected(0, 10));
  EXPECT_EQ(in.get(), static_cast<unsigned char>(Expected(10, 1)[0]));
  in.read(buffer, 3000);
  EXPECT_EQ(std::string(buffer, 3000), Expected(11, 3000));
  in.read(buffer, 3000);
  EXPECT_EQ(in.gcount(), 5000 - 3011);
  EXPECT_TRUE(in.eof());
}

TEST(BlobStream, EmptyBlobEndsWithoutExport) {
  std::vector<unsigned long> exports;
  BlobIStream in(new FakeBlob(0, &exports));
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  EXPECT_TRUE(exports.empty());
}

TEST(BlobStream, PositioningIsForwardOnly) {
  std::vector<unsigned long> exports;
  BlobIStream in(new FakeBlob(5000, &exports));
  EXPECT_EQ(in.tellg(), 0);
  in.seekg(0, std::ios_base::beg);
  EXPECT_TRUE(in.good());
  in.seekg(3000, std::ios_base::cur);
  EXPECT_EQ(in.tellg(), 3000);
  EXPECT_EQ(in.get(), static_cast<unsigned char>(Expected(3000, 1)[0]));
  in.seekg(5, std::ios_base::end);  // from the present position as well
  EXPECT_EQ(in.tellg(), 3006);

  const struct {
    std::streamoff off;
    std::ios_base::seekdir dir;
    const wchar_t* message;
  } refused[] = {
      {-1, std::ios_base::cur, L"Ошибочная величина смещения буфера потока на основе BLOB-поля!"},
      {5000, std::ios_base::cur, L"Ошибочная величина смещения буфера потока на основе BLOB-поля!"},
      {7, std::ios_base::beg, L"Ошибочное направление позиционирования буфера потока на основе BLOB-поля!"},
  };
  for (const auto& c : refused) {
    BlobIStream stream(new FakeBlob(5000, &exports));
    stream.seekg(1, std::ios_base::cur);
    stream.seekg(c.off, c.dir);
    EXPECT_TRUE(stream.fail()) << c.off;
    BlobIStream throwing(new FakeBlob(5000, &exports));
    throwing.seekg(1, std::ios_base::cur);
    throwing.exceptions(std::ios_base::badbit | std::ios_base::failbit);
    try {
      throwing.seekg(c.off, c.dir);
      ADD_FAILURE() << c.off;
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorMessage(), c.message);
    } catch (const std::exception&) {
      // Some library versions report the buffer's failure as ios failure.
    }
  }
}

TEST(BlobStream, RangesAndBlobText) {
  std::vector<unsigned long> exports;
  FakeBlob blob(10, &exports);
  std::ostringstream out;
  EXPECT_EQ(blob.Export(out, std::vector<std::pair<unsigned long, unsigned long>>{}), 0);
  EXPECT_TRUE(exports.empty());
  EXPECT_EQ(blob.Export(out, {{0, 3}, {3, 4}}), 7);
  std::ostringstream text;
  BlobInfo info;
  info.name = L"file";
  text << info;
  EXPECT_EQ(text.str(), "BLOB");
}

}  // namespace
}  // namespace vuri
