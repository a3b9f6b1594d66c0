#include "base/records/blob_stream.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/fields/blob_info.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

// A blob that claims `size` bytes (byte i is i % 251) and records its
// exports. A short blob holds only `real` of them: its exports deliver what
// is left and say so; `over` makes every export report one byte more than
// it wrote.
class FakeBlob final : public IBlob {
 public:
  FakeBlob(unsigned long long size, std::vector<unsigned long>* exports, bool* destroyed = nullptr)
      : size_(size), real_(size), exports_(exports), destroyed_(destroyed) {}
  static FakeBlob* Short(unsigned long long size, unsigned long long real, std::vector<unsigned long>* exports,
                         bool over = false) {
    auto* blob = new FakeBlob(size, exports);
    blob->real_ = real;
    blob->over_ = over;
    return blob;
  }
  ~FakeBlob() override {
    if (destroyed_) *destroyed_ = true;
  }

 protected:
  void ImplOpen() override {}
  void ImplClose() override {}
  bool ImplIsOpen() override { return true; }
  void ImplImport(std::istream&, unsigned long long) override {}
  unsigned long ImplExport(char* buffer, unsigned long size) override {
    exports_->push_back(size);
    const unsigned long n = static_cast<unsigned long>(std::min<unsigned long long>(size, real_ - position_));
    for (unsigned long i = 0; i < n; ++i) buffer[i] = static_cast<char>((position_ + i) % 251);
    position_ += n;
    return over_ ? n + 1 : n;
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
  unsigned long long real_;
  bool over_ = false;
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

// One step on a buffer over a 5000-byte blob: a relative seek, an absolute
// seek, or reading n bytes.
struct Step {
  enum Kind { kRel, kAbs, kRead } kind;
  std::streamoff value;
  std::ios_base::seekdir dir = std::ios_base::cur;
  std::ios_base::openmode mode = std::ios_base::in;
};

Step Rel(std::streamoff off, std::ios_base::seekdir dir = std::ios_base::cur) { return {Step::kRel, off, dir}; }
Step Abs(std::streamoff pos) { return {Step::kAbs, pos}; }
Step Read(std::streamoff n) { return {Step::kRead, n}; }
Step Mode(std::ios_base::openmode mode) { return {Step::kRel, 0, std::ios_base::cur, mode}; }

std::wstring Apply(std::streambuf& buffer, const Step& step) {
  return testing::Outcome([&] {
    switch (step.kind) {
      case Step::kRel: buffer.pubseekoff(step.value, step.dir, step.mode); break;
      case Step::kAbs: buffer.pubseekpos(step.value, step.mode); break;
      case Step::kRead:
        for (std::streamoff i = 0; i < step.value; ++i) buffer.sbumpc();
        break;
    }
  });
}

TEST(BlobStream, Positioning) {
  const std::wstring kOffset = L"Exception: Ошибочная величина смещения буфера потока на основе BLOB-поля!";
  const std::wstring kBack = L"Exception: Нельзя сместить буфера потока на основе BLOB-поля назад!";
  const std::wstring kBegin = L"Exception: Ошибочное направление позиционирования буфера потока на основе BLOB-поля!";
  const std::wstring kSide = L"Exception: Ошибочное направление обмена данными с буфером потока на основе BLOB-поля!";
  const struct {
    const char* name;
    std::vector<Step> before;
    Step step;
    std::wstring outcome;
    long long position;  // afterwards; -1: the end (the next read gives EOF)
    std::vector<unsigned long> exports;
  } cases[] = {
      {"skip over two chunks", {}, Rel(3000), L"ok", 3000, {2048, 2048}},
      {"from the end counts from here", {Read(6)}, Rel(5, std::ios_base::end), L"ok", 11, {2048}},
      {"to the size exactly", {}, Rel(5000), L"ok", -1, {2048, 2048, 904}},
      {"one past the size", {}, Rel(5001), kOffset, 0, {}},
      {"past the size from within", {Read(4000)}, Rel(1001), kOffset, 4000, {2048, 2048}},
      {"back before the start", {}, Rel(-1), kOffset, 0, {}},
      {"back within the chunk", {Read(2100)}, Rel(-52), L"ok", 2048, {2048, 2048}},
      {"back into a used-up chunk", {Read(2048)}, Rel(-10), L"ok", 2038, {2048}},
      {"back before the chunk", {Read(2100)}, Rel(-53), kBack, 2100, {2048, 2048}},
      {"back before the start from within", {Read(100)}, Rel(-101), kOffset, 100, {2048}},
      {"zero from the start reports here", {Read(10)}, Rel(0, std::ios_base::beg), L"ok", 10, {2048}},
      {"non-zero from the start", {Read(10)}, Rel(3, std::ios_base::beg), kBegin, 10, {2048}},
      {"output side", {Read(10)}, Mode(std::ios_base::out), kSide, 10, {2048}},
      {"both sides", {Read(10)}, Mode(std::ios_base::in | std::ios_base::out), kSide, 10, {2048}},
      {"absolute ahead", {Read(10)}, Abs(2500), L"ok", 2500, {2048, 2048}},
      {"absolute here", {Read(10)}, Abs(10), L"ok", 10, {2048}},
      {"absolute behind", {Read(10)}, Abs(9), kBack, 10, {2048}},
      {"absolute past the size", {Read(10)}, Abs(5001), kOffset, 10, {2048}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned long> exports;
    BlobIStream in(new FakeBlob(5000, &exports));
    std::streambuf& buffer = *in.rdbuf();
    for (const Step& step : c.before) ASSERT_EQ(Apply(buffer, step), L"ok");
    EXPECT_EQ(Apply(buffer, c.step), c.outcome);
    EXPECT_EQ(exports, c.exports);
    const long long position = c.position < 0 ? 5000 : c.position;
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), position);
    if (c.position < 0) {
      EXPECT_EQ(buffer.sgetc(), std::char_traits<char>::eof());
    } else {
      EXPECT_EQ(buffer.sgetc(), static_cast<unsigned char>(Expected(static_cast<size_t>(position), 1)[0]));
    }
  }
}

TEST(BlobStream, RefusedPositioningFailsTheStream) {
  std::vector<unsigned long> exports;
  BlobIStream in(new FakeBlob(5000, &exports));
  in.seekg(3000, std::ios_base::cur);
  EXPECT_EQ(in.tellg(), 3000);
  EXPECT_EQ(in.get(), static_cast<unsigned char>(Expected(3000, 1)[0]));
  in.seekg(1, std::ios_base::beg);
  EXPECT_TRUE(in.fail());

  BlobIStream throwing(new FakeBlob(5000, &exports));
  throwing.exceptions(std::ios_base::badbit | std::ios_base::failbit);
  try {
    throwing.seekg(5001, std::ios_base::cur);
    ADD_FAILURE() << "the seek went through";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Ошибочная величина смещения буфера потока на основе BLOB-поля!");
  } catch (const std::exception&) {
    // Some library versions report the buffer's failure as ios failure.
  }
}

// A blob that delivers less than its size: the bytes it delivered are read,
// then the stream fails; no byte it did not deliver is ever read.
TEST(BlobStream, ShortReadsFailAfterTheDeliveredBytes) {
  const struct {
    const char* name;
    unsigned long long size, real;
    bool over;
    size_t readable;
    std::wstring message;
  } cases[] = {
      {"short within a chunk", 5000, 3000, false, 3000, L"Ошибка чтения BLOB-поля: получено 952 байт вместо 2048!"},
      {"nothing for the last chunk", 5000, 4096, false, 4096, L"Ошибка чтения BLOB-поля: получено 0 байт вместо 904!"},
      {"nothing at all", 100, 0, false, 0, L"Ошибка чтения BLOB-поля: получено 0 байт вместо 100!"},
      {"more reported than asked", 5000, 5000, true, 0, L"Ошибка чтения BLOB-поля: получено 2049 байт вместо 2048!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned long> exports;
    {
      // Byte by byte: exactly the delivered bytes, then the bad state.
      BlobIStream in(FakeBlob::Short(c.size, c.real, &exports, c.over));
      std::string got;
      for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) got.push_back(static_cast<char>(ch));
      EXPECT_EQ(got, Expected(0, c.readable));
      EXPECT_TRUE(in.bad());
    }
    {
      // One bulk read fails as well.
      BlobIStream in(FakeBlob::Short(c.size, c.real, &exports, c.over));
      std::string all(static_cast<size_t>(c.size), '\0');
      in.read(&all[0], static_cast<std::streamsize>(c.size));
      EXPECT_TRUE(in.bad());
    }
    {
      // With the exception mask, the buffer's error passes on; a skip over
      // the missing bytes fails the same way.
      BlobIStream in(FakeBlob::Short(c.size, c.real, &exports, c.over));
      in.exceptions(std::ios_base::badbit);
      EXPECT_EQ(testing::Outcome([&] { in.seekg(static_cast<std::streamoff>(c.size), std::ios_base::cur); }),
                L"Exception: " + c.message);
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
