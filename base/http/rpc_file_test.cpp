#include "base/http/rpc_file.h"

#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/http/http_headers.h"

namespace vuri {
namespace {

TEST(RpcFileTest, CarriesNameAndStream) {
  RpcFile file;
  EXPECT_TRUE(file.GetName().empty());
  ASSERT_NE(file.GetStream(), nullptr) << "a default file has an empty stream";
  EXPECT_EQ(file.GetStream()->peek(), std::char_traits<char>::eof());
  EXPECT_NE(RpcFile().GetStream(), RpcFile().GetStream()) << "each default file has a stream of its own";

  auto stream = std::make_shared<std::istringstream>(std::string("header|content"));
  stream->seekg(7);
  file.SetName(L"отчёт.txt");
  file.SetStream(stream);

  RpcFile copy = file;  // copies share the stream
  EXPECT_EQ(copy.GetName(), L"отчёт.txt");
  ASSERT_EQ(copy.GetStream(), stream);
  std::string rest(std::istreambuf_iterator<char>(*copy.GetStream()), {});
  EXPECT_EQ(rest, "content") << "readers start at the stream's current position";
}

TEST(RpcFileTest, SizedStreamAndMetadata) {
  RpcFile file;
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_EQ(file.GetContentType(), L"application/octet-stream");
  EXPECT_EQ(file.GetContentDisposition(), L"attachment");
  EXPECT_EQ(file.GetEtag(), L"");

  auto stream = std::make_shared<std::istringstream>(std::string("abc"));
  file.SetStream(stream, 3);
  EXPECT_EQ(file.GetSize(), 3u);
  try {
    file.SetStream(nullptr, 5);
    ADD_FAILURE() << "a null stream was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Null pointer passed to RpcFile");
  }
  EXPECT_EQ(file.GetStream(), stream);
  EXPECT_EQ(file.GetSize(), 3u);
}

TEST(RpcFileTest, BytesFromTheStartWithThePositionKept) {
  RpcFile file;
  EXPECT_EQ("", file.ToBytes());
  auto stream = std::make_shared<std::istringstream>(std::string("abcdef"));
  file.SetStream(stream, 4);  // the size counts, not the stream's length
  stream->seekg(2);
  EXPECT_EQ("abcd", file.ToBytes());
  EXPECT_EQ(2, stream->tellg());
  file.SetStream(std::make_shared<std::istringstream>(std::string("ab")), 5);
  EXPECT_EQ("ab", file.ToBytes());

  const std::string binary("x\0y", 3);
  file.FromBytes(binary);
  EXPECT_EQ(3u, file.GetSize());
  EXPECT_EQ(binary, file.ToBytes());
}

TEST(RpcFileTest, TextEqualityAndData) {
  RpcFile file;
  EXPECT_EQ(file.ToString(Encoding::CP1251), L"Файл размером 0 байт");
  file.FromBytes("abcdef");
  EXPECT_EQ(file.ToString(Encoding::UTF8), L"Файл размером 6 байт");

  // GetData reads from the start and leaves the stream after what it read.
  file.GetStream()->seekg(4);
  EXPECT_EQ(file.GetData(), "abcdef");
  EXPECT_EQ(file.GetStream()->peek(), std::char_traits<char>::eof());

  const RpcFile copy = file;  // shares the stream
  EXPECT_TRUE(copy.Equal(file));
  RpcFile same_bytes;
  same_bytes.FromBytes("abcdef");
  EXPECT_FALSE(same_bytes.Equal(file)) << "another stream with the same bytes";
  const struct {
    const char* name;
    void (*change)(RpcFile&);
  } changes[] = {
      {"name", [](RpcFile& f) { f.SetName(L"x"); }},
      {"size", [](RpcFile& f) { f.SetStream(f.GetStream(), 5); }},
      {"type", [](RpcFile& f) { f.SetContentType(L"text/plain"); }},
      {"disposition", [](RpcFile& f) { f.SetContentDisposition(L"inline"); }},
      {"etag", [](RpcFile& f) { f.SetEtag(L"\"1\""); }},
  };
  for (const auto& c : changes) {
    RpcFile changed = file;
    c.change(changed);
    EXPECT_FALSE(changed.Equal(file)) << c.name;
  }
}

TEST(RpcFileTest, StreamOperators) {
  RpcFile file;
  file.FromBytes(std::string("head|b\0dy", 9));
  file.GetStream()->seekg(5);
  std::ostringstream out;
  out << file;
  EXPECT_EQ(out.str(), std::string("b\0dy", 4)) << "what is left from the present position";

  std::istringstream in(std::string("x\0y z", 5));
  in.get();
  RpcFile read;
  in >> read;
  EXPECT_EQ(read.GetSize(), 4u);
  EXPECT_EQ(read.ToBytes(), std::string("\0y z", 4));

  std::wistringstream wide(L"ёж");
  wide >> read;
  EXPECT_EQ(read.GetSize(), 4u);
  EXPECT_EQ(read.ToBytes(), "\xD1\x91\xD0\xB6");
  RpcFile kept;
  kept.FromBytes("kept");
  std::wistringstream surrogate(std::wstring(1, static_cast<wchar_t>(0xD800)));
  EXPECT_THROW(surrogate >> kept, Exception);
  EXPECT_EQ(kept.ToBytes(), "kept");
}

TEST(HttpHeadersTest, LooksNamesUpWithoutCaseFirstOneWins) {
  HttpHeaders headers{{L"ETag", L"a"}, {L"Content-Type", L"text/plain"}};
  headers.Add(L"etag", L"b");
  ASSERT_TRUE(headers.TryGet(L"etag"));
  EXPECT_EQ(headers.TryGet(L"ETAG")->to_string(), L"a");
  EXPECT_EQ(headers.ContentType()->to_string(), L"text/plain");
  EXPECT_FALSE(headers.TryGet(L"Content-Disposition"));
  EXPECT_FALSE(headers.TryGet(L"ETa"));
}

}  // namespace
}  // namespace vuri
