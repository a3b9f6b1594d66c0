#include "base/http/request_body.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

std::string ReadAll(const AbstractDataChunk& chunk, std::size_t step) {
  std::string out;
  std::string buffer(step, '\0');
  for (std::uint64_t offset = 0;;) {
    std::size_t n = chunk.Read(offset, &buffer[0], step);
    if (n == 0) break;
    out.append(buffer, 0, n);
    offset += n;
  }
  return out;
}

// A chunk that hands out its bytes a few at a time, optionally claiming more
// than it has.
class TrickleChunk : public AbstractDataChunk {
 public:
  TrickleChunk(std::string bytes, std::uint64_t claimed) : bytes_(std::move(bytes)), claimed_(claimed) {}
  std::uint64_t Size() const override { return claimed_; }
  std::size_t Read(std::uint64_t offset, char* buffer, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::size_t>({count, 3, bytes_.size() - offset});
    bytes_.copy(buffer, n, offset);
    return n;
  }

 private:
  std::string bytes_;
  std::uint64_t claimed_;
};

TEST(RequestBodyTest, BodiesOfOneFinalChunk) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "name=value&x=1"},
      {"binary with NUL", std::string("\0\x01\xff\x80 tail", 9)},
      {"large", std::string(200000, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = c.bytes;
    BodyData from_string = MakeRequestBody(source);
    source.assign("changed");  // the body holds its own copy
    BodyData from_chunk = MakeRequestBody(std::make_unique<TrickleChunk>(c.bytes, c.bytes.size()));
    std::string viewed = c.bytes;
    BodyData from_view = MakeRequestBody(BinaryStringView(viewed.data(), viewed.size()));
    viewed.assign(viewed.size(), 'x');
    for (const BodyData* body : {&from_string, &from_chunk, &from_view}) {
      ASSERT_NE(body->Body(), nullptr);
      const AbstractDataChunk& chunk = body->Body()->Chunk();
      EXPECT_TRUE(chunk.IsLast());
      EXPECT_EQ(body->Body()->Size(), c.bytes.size());
      EXPECT_EQ(ReadAll(chunk, 4096), c.bytes);
      EXPECT_EQ(ReadAll(chunk, 7), c.bytes);
      char byte;
      EXPECT_EQ(chunk.Read(c.bytes.size() + 10, &byte, 1), 0u) << "reads past the end give nothing";
    }
    BodyData copy = from_string;
    EXPECT_EQ(copy.Body(), from_string.Body()) << "copies share the body";
  }
}

// Bodies below the limit stay in memory; from the limit on they live in a
// private temporary file that goes away with the body.
TEST(RequestBodyTest, LargeBodiesMoveToATemporaryFile) {
  struct Case {
    const char* name;
    std::size_t size;
    std::uint64_t limit;
    bool in_file;
  };
  const Case cases[] = {
      {"one below the limit", 1023, 1024, false},
      {"at the limit", 1024, 1024, true},
      {"above the limit, several copy steps", 700 * 1024 + 5, 1024, true},
      {"empty with limit 0", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes(c.size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    std::string path;
    {
      BodyData body =
          detail::MakeRequestBodyWithLimit(TrickleChunk(bytes, bytes.size()), c.limit);
      const AbstractDataChunk& chunk = body.Body()->Chunk();
      EXPECT_TRUE(chunk.IsLast());
      const auto* file = dynamic_cast<const TmpFileDataChunk*>(&chunk);
      ASSERT_EQ(file != nullptr, c.in_file);
      EXPECT_EQ(chunk.Size(), c.size);
      EXPECT_EQ(ReadAll(chunk, 4096), bytes);
      EXPECT_EQ(ReadAll(chunk, 1000), bytes);
      if (file) {
        path = file->Path();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file is private to its owner";
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), c.size);
      }
    }
    if (!path.empty()) {
      EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the file outlived its body: " << path;
    }
  }
}

TEST(RequestBodyTest, BadChunksAreRefused) {
  EXPECT_THROW(MakeRequestBody(std::unique_ptr<AbstractDataChunk>()), std::invalid_argument);
  EXPECT_THROW(SingleChunkRequestBody(nullptr), std::invalid_argument);
  try {
    MakeRequestBody(std::make_unique<TrickleChunk>("abcdef", 10));
    ADD_FAILURE() << "a chunk shorter than its size was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "MakeRequestBody: the chunk ended after 6 of 10 bytes");
  }
  try {
    detail::MakeRequestBodyWithLimit(TrickleChunk("abcdef", 10), 4);
    ADD_FAILURE() << "a short chunk was accepted into a file";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "MakeRequestBody: the chunk ended after 6 of 10 bytes");
  }
  EXPECT_EQ(BodyData().Body(), nullptr);
}

}  // namespace
}  // namespace vuri
