#include "base/values/string_serialization.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/values/binary_form_testing.h"

namespace vuri {
namespace bs {
namespace {

using binary_testing::Hex;
using binary_testing::Written;

std::string NarrowWritten(const std::wstring& text, bool utf8) {
  MemoryStream out;
  detail::WriteNarrowText(out, text, utf8);
  return out.Buffer();
}

TEST(StringSerializationTest, Layouts) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* hex;
  };
  const Case cases[] = {
      {"empty bytes", Written(std::string(), false), "00 00 00 00"},
      {"bytes abc", Written(std::string("abc"), true), "03 00 00 00 61 62 63"},
      {"byte view", Written(BinaryStringView("abc"), false), "03 00 00 00 61 62 63"},
      {"wide abc raw", Written(std::wstring(L"abc"), false), "0C 00 00 00 61 00 00 00 62 00 00 00 63 00 00 00"},
      {"wide astral raw", Written(std::wstring(L"\U0001F600"), false), "04 00 00 00 00 F6 01 00"},
      {"А in CP1251", NarrowWritten(L"А", false), "01 00 00 00 C0"},
      {"А in UTF-8", NarrowWritten(L"А", true), "03 00 00 00 D0 90 98"},
      {"empty in CP1251", NarrowWritten(L"", false), "00 00 00 00"},
      {"empty in UTF-8", NarrowWritten(L"", true), "01 00 00 00 98"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(c.bytes), c.hex) << c.name;
}

TEST(StringSerializationTest, ReadsBackWhateverTheSetting) {
  for (const bool utf8 : {false, true}) {
    for (const std::wstring text : {L"", L"Привет, мир", L"abc"}) {
      MemoryStream in(NarrowWritten(text, utf8));
      std::wstring back = L"old";
      BinarySerialization<std::wstring>::ImplDeserialize(in, back, true);
      EXPECT_EQ(back, text) << utf8;
    }
  }
  const std::wstring raw = L"x\U0001F600ж";
  MemoryStream in(Written(raw, false));
  std::wstring back;
  BinarySerialization<std::wstring>::ImplDeserialize(in, back, false);
  EXPECT_EQ(back, raw);
  std::string long_bytes(5000, 'q');
  MemoryStream long_in(Written(long_bytes, false));
  std::string long_back = "old";
  BinarySerialization<std::string>::ImplDeserialize(long_in, long_back, false);
  EXPECT_EQ(long_back, long_bytes);
}

TEST(StringSerializationTest, RawWideRemainderIsConsumed) {
  MemoryStream in(std::string("\x06\0\0\0a\0\0\0zz", 10) + "tail");
  std::wstring back;
  BinarySerialization<std::wstring>::ImplDeserialize(in, back, false);
  EXPECT_EQ(back, L"a");
  char rest[4];
  in.Read(rest, 4);
  EXPECT_EQ(std::string(rest, 4), "tail");
}

TEST(StringSerializationTest, Failures) {
  // A character outside CP1251: nothing written.
  MemoryStream out;
  EXPECT_THROW(detail::WriteNarrowText(out, L"中", false), Exception);
  EXPECT_TRUE(out.Buffer().empty());
  // A short stream: the byte string is emptied, the wide text kept.
  MemoryStream short_in(std::string("\x05\0\0\0ab", 6));
  std::string bytes = "old";
  EXPECT_THROW(BinarySerialization<std::string>::ImplDeserialize(short_in, bytes, false), Exception);
  EXPECT_EQ(bytes, "");
  MemoryStream short_wide(std::string("\x08\0\0\0a\0\0\0", 8));
  std::wstring wide = L"old";
  EXPECT_THROW(BinarySerialization<std::wstring>::ImplDeserialize(short_wide, wide, false), Exception);
  EXPECT_EQ(wide, L"old");
  // Bytes that are not UTF-8 before the marker.
  MemoryStream bad_utf8(std::string("\x02\0\0\0\xFF\x98", 6));
  EXPECT_THROW(BinarySerialization<std::wstring>::ImplDeserialize(bad_utf8, wide, true), Exception);
  EXPECT_EQ(wide, L"old");
}

// A stream that records the largest single read asked of it.
class RecordingStream : public AbstractIStream {
 public:
  explicit RecordingStream(std::string bytes) : inner_(std::move(bytes)) {}
  void Read(char* data, unsigned long n) override {
    largest = std::max(largest, n);
    inner_.Read(data, n);
  }
  unsigned long ReadUpTo(char* data, unsigned long n) override { return inner_.ReadUpTo(data, n); }
  bool Reset() override { return inner_.Reset(); }
  unsigned long largest = 0;

 private:
  MemoryStream inner_;
};

// A damaged prefix announcing 4 GiB fails on the stream's end without a
// buffer of that size being prepared first.
TEST(StringSerializationTest, DamagedLengthFailsOnTheStream) {
  RecordingStream in(std::string("\xFF\xFF\xFF\xFF" "abc", 7));
  std::string bytes;
  EXPECT_THROW(BinarySerialization<std::string>::ImplDeserialize(in, bytes, false), Exception);
  EXPECT_LE(in.largest, 64u * 1024u);
}

// Lengths that do not fit the 32-bit prefix are refused, never wrapped.
TEST(StringSerializationTest, OverlongTextsAreRefused) {
  static const char kByte = 'x';
  static const wchar_t kWide = L'x';
  struct Case {
    const char* name;
    std::function<void(AbstractOStream&)> write;
  };
  const Case cases[] = {
      {"bytes of 4 GiB",
       [](AbstractOStream& o) {
         BinarySerialization<BinaryStringView>::ImplSerialize(o, BinaryStringView(&kByte, 1ull << 32), false);
       }},
      {"raw wide text of 2^30 characters",
       [](AbstractOStream& o) {
         BinarySerialization<StringView>::ImplSerialize(o, StringView(&kWide, 1ull << 30), false);
       }},
  };
  for (const Case& c : cases) {
    MemoryStream out;
    try {
      c.write(out);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorMessage(), L"Длина строки не помещается в 32-битный префикс двоичной сериализации") << c.name;
    }
    EXPECT_TRUE(out.Buffer().empty()) << c.name;
  }
}

}  // namespace
}  // namespace bs
}  // namespace vuri
