#include "base/codecs/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "base/codecs/codec_exceptions.h"

namespace vuri {
namespace {

TEST(Md5, Rfc1321Suite) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(md5(c.input), c.digest) << "input: " << c.input;
    char out[34];
    std::memset(out, 'x', sizeof out);
    md5(c.input.data(), c.input.size(), out);
    EXPECT_EQ(out[32], '\0');
    EXPECT_EQ(out[33], 'x') << "wrote past 33 bytes";
    EXPECT_STREQ(out, c.digest);
  }
  char raw[16];
  md5(raw, "abc", 3);
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x90);
  EXPECT_EQ(static_cast<unsigned char>(raw[15]), 0x72);
}

TEST(Md5, TextIsDigestedAsUtf8) {
  std::wstring wide;
  StlContainerAllocator<std::wstring> wide_out(wide);
  EXPECT_EQ(md5(wide_out, StringView(L"abc")), L"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(wide, L"900150983cd24fb0d6963f7d28e17f72");
  std::string narrow = "prefix";
  StlContainerAllocator<std::string> narrow_out(narrow);
  EXPECT_EQ(md5(narrow_out, StringView(L"Ж")).to_string(), md5(std::string("\xD0\x96")));
  EXPECT_EQ(narrow.size(), 6u + 32u);
  std::wstring bom;
  StlContainerAllocator<std::wstring> bom_out(bom);
  EXPECT_EQ(md5(bom_out, StringView(L"\xFEFF")), L"d41d8cd98f00b204e9800998ecf8427e");
  std::string bad;
  StlContainerAllocator<std::string> bad_out(bad);
  EXPECT_THROW(md5(bad_out, StringView(L"\xD800")), EncodeException);
  std::string bytes;
  StlContainerAllocator<std::string> bytes_out(bytes);
  EXPECT_EQ(md5(bytes_out, BinaryStringView("abc")), "900150983cd24fb0d6963f7d28e17f72");
  std::wstring from_bytes;
  StlContainerAllocator<std::wstring> from_bytes_out(from_bytes);
  EXPECT_EQ(md5(from_bytes_out, BinaryStringView("abc")), L"900150983cd24fb0d6963f7d28e17f72");
  const std::wstring long_text(3000, L'Ж');
  std::string long_digest;
  StlContainerAllocator<std::string> long_out(long_digest);
  std::string long_utf8;
  for (int i = 0; i < 3000; ++i) long_utf8 += "\xD0\x96";
  EXPECT_EQ(md5(long_out, StringView(long_text)).to_string(), md5(long_utf8));
}

TEST(Md5, Streams) {
  for (std::size_t size : {0, 63, 64, 65, 200}) {
    const std::string data(size, 'q');
    std::istringstream in(data);
    const std::string expected = md5(data);
    EXPECT_EQ(md5(in), std::wstring(expected.begin(), expected.end())) << "bytes: " << size;
    EXPECT_TRUE(in.fail());
  }
  std::istringstream failed("abc");
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(md5(failed), L"d41d8cd98f00b204e9800998ecf8427e");
}

// No input may come as a null pointer with a zero count; every form gives the
// digest of no input without touching the pointer.
TEST(Md5, NullPointerWithZeroCount) {
  const char* const empty = "d41d8cd98f00b204e9800998ecf8427e";
  EXPECT_EQ(md5(nullptr, 0), empty);
  char out[33];
  md5(nullptr, 0, out);
  EXPECT_STREQ(out, empty);
  char raw[16];
  md5(raw, nullptr, 0);
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xd4);
  std::string narrow;
  StlContainerAllocator<std::string> narrow_out(narrow);
  EXPECT_EQ(md5(narrow_out, BinaryStringView(nullptr, 0)), empty);
  std::wstring wide;
  StlContainerAllocator<std::wstring> wide_out(wide);
  EXPECT_EQ(md5(wide_out, StringView(nullptr, 0)), L"d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace vuri
