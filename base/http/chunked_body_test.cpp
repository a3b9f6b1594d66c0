#include "base/http/chunked_body.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

std::string ReadAll(const AbstractDataChunk& chunk) {
  std::string out(static_cast<std::size_t>(chunk.Size()), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t n = chunk.Read(done, &out[done], out.size() - done);
    if (n == 0) break;
    done += n;
  }
  out.resize(done);
  return out;
}

TEST(ChunkedBodyBuilderTest, SpillsToAPrivateFileAtTheLimit) {
  const struct {
    const char* name;
    std::vector<std::size_t> pieces;
    std::uint64_t limit;
    bool in_file;
  } cases[] = {
      {"below the limit", {10, 20, 33}, 64, false},
      {"reaching the limit in the last piece", {10, 20, 34}, 64, true},
      {"one piece above the limit", {100}, 64, true},
      {"many small pieces past the limit", std::vector<std::size_t>(200, 7), 1000, true},
      {"empty", {}, 64, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedBodyBuilder builder(c.limit);
    std::string expected;
    for (std::size_t size : c.pieces) {
      std::string piece(size, '\0');
      for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>(expected.size() + i * 31);
      builder.Append(piece.data(), piece.size());
      expected += piece;
    }
    EXPECT_EQ(c.in_file, builder.InFile());
    std::string path;
    {
      BodyData body = builder.Finish();
      const AbstractDataChunk& chunk = body.Body()->Chunk();
      EXPECT_TRUE(chunk.IsLast());
      EXPECT_EQ(expected, ReadAll(chunk));
      const auto* file = dynamic_cast<const TmpFileDataChunk*>(&chunk);
      ASSERT_EQ(c.in_file, file != nullptr);
      if (file) {
        path = file->Path();
        struct stat st {};
        ASSERT_EQ(0, ::lstat(path.c_str(), &st)) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 0777) << "the file is private to its owner";
        EXPECT_EQ(expected.size(), static_cast<std::size_t>(st.st_size));
      }
    }
    if (!path.empty()) {
      EXPECT_NE(0, ::access(path.c_str(), F_OK)) << "the file outlived its body";
    }
    EXPECT_EQ(0u, builder.Size());
  }
}

struct Decoded {
  bool ok;
  std::string body;
  std::size_t consumed;
};

// Feeds `wire` in pieces of `step` bytes.
Decoded Decode(const std::string& wire, std::size_t step) {
  ChunkedBodyBuilder builder(16);
  ChunkedDecoder decoder(builder);
  std::size_t consumed = 0;
  try {
    for (std::size_t at = 0; at < wire.size() && !decoder.Done(); at += step) {
      const std::size_t n = std::min(step, wire.size() - at);
      const std::size_t took = decoder.Feed(wire.data() + at, n);
      consumed += took;
      if (took < n) break;
    }
  } catch (const Exception& e) {
    EXPECT_EQ(L"Ошибка в кодировке тела HTTP по частям", e.ErrorMessage());
    return {false, "", consumed};
  }
  if (!decoder.Done()) return {false, "incomplete", consumed};
  BodyData body = builder.Finish();
  return {true, ReadAll(body.Body()->Chunk()), consumed};
}

TEST(ChunkedDecoderTest, WireForms) {
  const struct {
    const char* name;
    std::string wire;
    bool ok;
    std::string body;
    std::size_t consumed;  // of a valid body; 0: all of the wire
  } cases[] = {
      {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true, "hello world", 0},
      {"upper-case hex and extension", "A;name=v\r\n0123456789\r\n0\r\n\r\n", true, "0123456789", 0},
      {"trailers", "1\r\nx\r\n0\r\nX-T: 1\r\n\r\n", true, "x", 0},
      {"bytes after the end are left", "0\r\n\r\nNEXT", true, "", 5},
      {"larger than the memory limit", "14\r\n01234567890123456789\r\n0\r\n\r\n", true, "01234567890123456789", 0},
      {"leading zeros", "0000000000000000003\r\nabc\r\n0\r\n\r\n", true, "abc", 0},
      {"not hex", "g\r\n", false, "", 0},
      {"no size", "\r\n", false, "", 0},
      {"bare LF", "1\nx\r\n0\r\n\r\n", false, "", 0},
      {"data longer than its size", "1\r\nxy\r\n0\r\n\r\n", false, "", 0},
      {"size beyond 64 bits", "10000000000000000\r\n", false, "", 0},
      {"ends early", "5\r\nhel", false, "incomplete", 0},
  };
  for (const auto& c : cases) {
    for (std::size_t step : {std::size_t(1), std::size_t(3), c.wire.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(step));
      const Decoded d = Decode(c.wire, step);
      EXPECT_EQ(c.ok, d.ok);
      EXPECT_EQ(c.body, d.body);
      if (c.ok) {
        EXPECT_EQ(c.consumed ? c.consumed : c.wire.size(), d.consumed);
      }
    }
  }
}

TEST(ChunkedDecoderTest, RefusesInputAfterAnError) {
  ChunkedBodyBuilder builder(16);
  ChunkedDecoder decoder(builder);
  EXPECT_THROW(decoder.Feed("z", 1), Exception);
  EXPECT_THROW(decoder.Feed("0\r\n\r\n", 5), Exception);
  EXPECT_FALSE(decoder.Done());
}

}  // namespace
}  // namespace vuri
