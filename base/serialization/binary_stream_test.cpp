#include "base/serialization/binary_stream.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/datetime/date_time.h"
#include "tests/support/hex_dump.h"

namespace vuri {
namespace bs {
namespace {

using vuri::testing::Hex;

template <class T>
std::string Encode(T value) {
  MemoryStream s;
  BinarySerialization<LEB128<T>>::ImplSerialize(s, LEB128<T>(value), false);
  return Hex(s.Release());
}

template <class T>
T RoundTrip(T value) {
  MemoryStream s;
  BinarySerialization<LEB128<T>>::ImplSerialize(s, LEB128<T>(value), false);
  LEB128<T> back;
  BinarySerialization<LEB128<T>>::ImplDeserialize(s, back, false);
  return back.value;
}

TEST(Leb128Test, UnsignedForms) {
  const struct {
    unsigned long long value;
    const char* hex;
  } cases[] = {{0, "00"}, {127, "7F"}, {128, "80 01"}, {300, "AC 02"},
               {~0ULL, "FF FF FF FF FF FF FF FF FF 01"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.hex, Encode(c.value)) << c.value;
    EXPECT_EQ(c.value, RoundTrip(c.value)) << c.value;
  }
}

TEST(Leb128Test, SignedForms) {
  const struct {
    long long value;
    const char* hex;
  } cases[] = {{0, "00"}, {-1, "7F"}, {63, "3F"}, {64, "C0 00"}, {-64, "40"}, {-65, "BF 7F"},
               {INT64_MIN, "80 80 80 80 80 80 80 80 80 7F"}, {INT64_MAX, "FF FF FF FF FF FF FF FF FF 00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.hex, Encode(c.value)) << c.value;
    EXPECT_EQ(c.value, RoundTrip(c.value)) << c.value;
  }
}

TEST(Leb128Test, TruncatedInputFails) {
  MemoryStream s(std::string("\x80", 1));
  LEB128<unsigned long long> v;
  EXPECT_THROW(BinarySerialization<LEB128<unsigned long long>>::ImplDeserialize(s, v, false), Exception);
}

TEST(MemoryStreamTest, ReadsResetsAndReleases) {
  MemoryStream s(std::string("abc"));
  char buf[8];
  try {
    s.Read(buf, 4);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"Unable to read 4 bytes from memory stream, since only 3 bytes are available", e.ErrorMessage());
  }
  EXPECT_EQ(0u, s.Position());
  EXPECT_EQ(3u, s.ReadUpTo(buf, 4));
  EXPECT_EQ(0u, s.ReadUpTo(buf, 4));
  EXPECT_TRUE(s.Reset());
  s.Read(buf, 2);
  MemoryStream copy(s);
  EXPECT_EQ(0u, copy.Position());
  MemoryStream moved(std::move(s));
  EXPECT_EQ(2u, moved.Position());
  EXPECT_EQ("abc", moved.Release());
  EXPECT_EQ(0u, moved.Buffer().size());
}

TEST(MemoryStreamTest, CutStreamAndCounting) {
  DataOutputCutedStream cut(5);
  cut.Write("123", 3);
  cut.Write("4567", 4);
  cut.Write("8", 1);
  EXPECT_EQ("12345", cut.Buffer());
  MemoryStream target;
  CountingOStream counting(target);
  counting.Write("hello", 5);
  counting.Write("!", 1);
  EXPECT_EQ(target.Buffer().size(), counting.NumBytesWritten());
}

TEST(Leb128Test, OverlongOrWideInputIsRefused) {
  const struct {
    const char* name;
    std::string bytes;
    bool is_signed;
    const wchar_t* error;  // null: reads fine
  } cases[] = {
      {"unsigned max", std::string(9, '\xFF') + "\x01", false, nullptr},
      {"unsigned 10th byte 0x02", std::string(9, '\xFF') + "\x02", false, L"LEB128 value has bits beyond 63"},
      {"unsigned 10th byte 0x7F", std::string(9, '\x80') + "\x7F", false, L"LEB128 value has bits beyond 63"},
      {"unsigned 11 bytes", std::string(10, '\x80') + "\x01", false, L"LEB128 value is longer than 10 bytes"},
      {"signed min", std::string(9, '\x80') + "\x7F", true, nullptr},
      {"signed max", std::string(9, '\xFF') + std::string(1, '\0'), true, nullptr},
      {"signed 10th byte 0x01", std::string(9, '\x80') + "\x01", true, L"LEB128 value has bits beyond 63"},
      {"signed 10th byte 0x40", std::string(9, '\x80') + "\x40", true, L"LEB128 value has bits beyond 63"},
      {"signed 11 bytes", std::string(10, '\xFF') + "\x7F", true, L"LEB128 value is longer than 10 bytes"},
      {"zero padded to 10 bytes", std::string(9, '\x80') + std::string(1, '\0'), false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream s(c.bytes);
    try {
      if (c.is_signed) {
        LEB128<long long> v;
        BinarySerialization<LEB128<long long>>::ImplDeserialize(s, v, false);
      } else {
        LEB128<unsigned long long> v;
        BinarySerialization<LEB128<unsigned long long>>::ImplDeserialize(s, v, false);
      }
      EXPECT_EQ(nullptr, c.error);
      EXPECT_EQ(c.bytes.size(), s.Position());
    } catch (const Exception& e) {
      ASSERT_NE(nullptr, c.error) << e.what();
      EXPECT_EQ(c.error, e.ErrorMessage());
      EXPECT_EQ(-1, e.ErrorCode());
    }
  }
}

TEST(DataBufStreamTest, MovedFromStreamIsEmpty) {
  char* block = new char[3]{'a', 'b', 'c'};
  DataBufStream owner(block, 3, true);
  DataBufStream moved(std::move(owner));
  char c = 0;
  EXPECT_EQ(0u, owner.ReadUpTo(&c, 1));  // NOLINT: reading a moved-from stream is the point
  EXPECT_THROW(owner.Read(&c, 1), Exception);

  DataBufStream target("xy", 2, false);
  target = std::move(moved);
  EXPECT_EQ(0u, moved.ReadUpTo(&c, 1));  // NOLINT
  target.Read(&c, 1);
  EXPECT_EQ('a', c);
}

TEST(DataBufStreamTest, SkipAndOwnership) {
  char* block = new char[4]{'w', 'x', 'y', 'z'};
  DataBufStream owner(block, 4, true);
  DataBufStream moved(std::move(owner));  // only `moved` frees the block
  moved.Skip(2);
  char c;
  moved.Read(&c, 1);
  EXPECT_EQ('y', c);
  try {
    moved.Skip(5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"Unable to skip 5 bytes in memory stream, since only 1 bytes are available", e.ErrorMessage());
  }
}

TEST(StdAdaptorTest, ReadWriteAndErrors) {
  std::stringstream text("abc");
  StdIStreamAdaptor in(text);
  char buf[8];
  in.Read(buf, 3);
  EXPECT_THROW(in.Read(buf, 1), Exception);
  EXPECT_TRUE(in.Reset());
  EXPECT_EQ(3u, in.ReadUpTo(buf, 8));
  std::ostringstream out;
  StdOStreamAdaptor writer(out);
  writer.Write("xy", 2);
  EXPECT_EQ("xy", out.str());

  MemoryStream sink;
  {
    BinaryStreamToStdOStreamAdaptor adaptor(sink);
    adaptor.GetStream() << "through std";
  }
  EXPECT_EQ("through std", sink.Buffer());
  BinaryStreamToStdIStreamAdaptor reader(sink);
  std::string word;
  reader.GetStream() >> word;
  EXPECT_EQ("through", word);
}

TEST(DateTimeFormTest, ElevenBytes) {
  MemoryStream s;
  BinarySerialization<DateTime>::ImplSerialize(s, DateTime(2024, 2, 29, 13, 45, 7), false);
  EXPECT_EQ("E8 07 02 1D 0D 2D 07 00 00 00 00", Hex(s.Buffer()));
  MemoryStream f;
  BinarySerialization<DateTime>::ImplSerialize(f, DateTime(2024, 2, 29, 13, 45, 7, FractionalSeconds(1)), false);
  EXPECT_EQ("E8 07 02 1D 0D 2D 07 E8 03 00 00", Hex(f.Buffer()));
  DateTime back;
  BinarySerialization<DateTime>::ImplDeserialize(f, back, false);
  EXPECT_EQ(DateTime(2024, 2, 29, 13, 45, 7, FractionalSeconds(1)), back);
  MemoryStream small(std::string("\xE8\x07\x02\x1D\x0D\x2D\x07\xE7\x03\x00\x00", 11));
  BinarySerialization<DateTime>::ImplDeserialize(small, back, false);
  EXPECT_EQ(0, back.Microsecond());
}

}  // namespace
}  // namespace bs
}  // namespace vuri
