#include "base/codecs/hash.h"

#include <gtest/gtest.h>

#include <string>

namespace vuri {
namespace {

std::array<long long, 2> ValueOf(const std::string& bytes) {
  std::array<long long, 2> value{};
  Hash(bytes.data(), bytes.size(), value);
  return value;
}

template <class CharT>
std::basic_string<CharT> TextOf(const std::array<long long, 2>& value) {
  std::basic_string<CharT> text;
  StlContainerAllocator<std::basic_string<CharT>> out(text);
  Stringify<std::array<long long, 2>>::ToString(out, value);
  return text;
}

std::wstring HashText(const std::array<long long, 2>& value) { return TextOf<wchar_t>(value); }

TEST(Hash128, EmptyInputAndTextForm) {
  EXPECT_EQ(ValueOf(""), (std::array<long long, 2>{0, 0}));
  EXPECT_EQ(Hash(std::string()), std::wstring(32, L'0'));
  EXPECT_EQ(HashText({1, 2}), L"0000000000000002" L"0000000000000001");
  EXPECT_EQ(HashText({-1, 0}), L"0000000000000000" L"ffffffffffffffff");
  EXPECT_EQ(TextOf<char>({1, 2}), "0000000000000002" "0000000000000001");
}

TEST(Hash128, FormsAgree) {
  const std::string data = "The quick brown fox jumps over the lazy dog";
  const std::array<long long, 2> value = ValueOf(data);
  std::array<long long, 2> other{};
  Hash(data.data(), data.data() + data.size(), other);
  EXPECT_EQ(other, value);
  Hash(std::vector<char>(data.begin(), data.end()), other);
  EXPECT_EQ(other, value);
  EXPECT_EQ(Hash(data), HashText(value));
  EXPECT_EQ(Hash(BinaryStringView(data)), HashText(value));
  unsigned char bytes[16];
  Hash(data.data(), data.size(), bytes);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bytes[i], static_cast<unsigned char>(static_cast<unsigned long long>(value[0]) >> (8 * i)));
    EXPECT_EQ(bytes[8 + i], static_cast<unsigned char>(static_cast<unsigned long long>(value[1]) >> (8 * i)));
  }
}

TEST(Hash128, WideTextHashesItsCodeUnits) {
  const std::wstring text = L"Жa\x1F600";
  std::string units;
  for (wchar_t c : text)
    for (int i = 0; i < 4; ++i) units += static_cast<char>(static_cast<unsigned>(c) >> (8 * i));
  EXPECT_EQ(Hash(text), Hash(units));
  EXPECT_EQ(Hash32(text), Hash32(units));
}

TEST(Hasher, PiecesGiveTheOneShotValue) {
  std::string data;
  for (int i = 0; i < 100; ++i) data += static_cast<char>('A' + i % 50);
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
  } cases[] = {{"ab then c", {2, 1}},       {"15, 1, 17", {15, 1, 17}},
               {"byte by byte", std::vector<std::size_t>(40, 1)},
               {"whole blocks", {16, 32}}, {"one piece", {100}}, {"7, 30, 63", {7, 30, 63}}};
  for (const Case& c : cases) {
    Hasher hasher;
    std::size_t offset = 0;
    for (std::size_t piece : c.pieces) {
      hasher.Feed(data.data() + offset, piece);
      offset += piece;
    }
    EXPECT_EQ(hasher.FinalizeAsValue(), ValueOf(data.substr(0, offset))) << c.name;
    EXPECT_EQ(hasher.FinalizeAsValue(), (std::array<long long, 2>{0, 0})) << c.name;
  }
  Hasher hasher;
  hasher.Feed(std::string("ab"));
  hasher.Feed(StringView(L""));
  hasher.Feed(BinaryStringView("c"));
  EXPECT_EQ(hasher.Finalize(), Hash(std::string("abc")));
}

TEST(HashingStream, BytesArriveOnFlushAndDestruction) {
  Hasher hasher;
  {
    HashingStream stream(hasher);
    stream << "abc";
    EXPECT_EQ(hasher.FinalizeAsValue(), (std::array<long long, 2>{0, 0}));
    stream.flush();
    EXPECT_EQ(hasher.FinalizeAsValue(), ValueOf("abc"));
    const std::string long_text(1000, 'z');
    stream << long_text;
  }
  EXPECT_EQ(hasher.FinalizeAsValue(), ValueOf(std::string(1000, 'z')));
}

TEST(Adler, StartValues) {
  EXPECT_EQ(AdlerHash(nullptr, 0), 1u);
  const auto* data = reinterpret_cast<const unsigned char*>("Wikipedia");
  EXPECT_EQ(AdlerHash(data, 9), 0x11E60398u);
  EXPECT_EQ(AdlerHash(AdlerHash(data, 4), data + 4, 5), 0x11E60398u);
}

}  // namespace
}  // namespace vuri
