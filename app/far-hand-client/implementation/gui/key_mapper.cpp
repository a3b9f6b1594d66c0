#include "app/far-hand-client/implementation/gui/key_mapper.h"

#include <initializer_list>
#include <utility>

namespace vuri {
namespace farhand {
namespace {

using Pair = std::pair<std::uint8_t, std::int32_t>;

// Appends `count` pairs with consecutive codes on both sides.
void AddRange(KeyMapper::Table& t, int protocol, int native, int count) {
  for (int i = 0; i < count; ++i) t.emplace(static_cast<std::uint8_t>(protocol + i), native + i);
}
void AddPairs(KeyMapper::Table& t, std::initializer_list<int> protocol, std::initializer_list<int> native) {
  auto n = native.begin();
  for (int p : protocol) t.emplace(static_cast<std::uint8_t>(p), *n++);
}

KeyMapper::Table BuildGlfwTable() {
  KeyMapper::Table t;
  AddPairs(t, {22}, {32});
  AddPairs(t, {171, 163, 164, 165, 166, 161, 162}, {39, 44, 45, 46, 47, 59, 61});
  AddPairs(t, {168, 169, 170, 167}, {91, 92, 93, 96});
  AddRange(t, 38, 48, 10);
  AddRange(t, 48, 65, 26);
  AddPairs(t, {17, 4, 2, 1}, {256, 257, 258, 259});
  AddPairs(t, {103, 104}, {260, 261});
  AddPairs(t, {96, 94, 97, 95}, {262, 263, 264, 265});
  AddPairs(t, {29, 27, 30, 28}, {262, 263, 264, 265});
  AddPairs(t, {100, 101, 98, 99}, {266, 267, 268, 269});
  AddPairs(t, {9, 130, 129, 32, 8}, {280, 281, 282, 283, 284});
  AddRange(t, 105, 290, 24);
  AddRange(t, 78, 320, 10);
  AddPairs(t, {92, 93, 88, 91, 89, 102, 131}, {330, 331, 332, 333, 334, 335, 336});
  AddPairs(t, {137, 139, 141, 74}, {340, 341, 342, 343});
  AddPairs(t, {138, 140, 142, 75}, {344, 345, 346, 347});
  return t;
}

KeyMapper::Table BuildAppleTable() {
  KeyMapper::Table t;
  AddPairs(t, {22}, {49});
  AddPairs(t, {171, 163, 164, 165, 166, 161, 162}, {39, 43, 27, 47, 44, 41, 24});
  AddPairs(t, {168, 169, 170, 167}, {33, 42, 30, 50});
  AddPairs(t, {38, 39, 40, 41, 42, 43, 44, 45, 46, 47}, {29, 18, 19, 20, 21, 23, 22, 26, 28, 25});
  AddPairs(t, {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73},
           {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6});
  AddPairs(t, {17, 4, 2, 1, 9}, {53, 36, 48, 51, 57});
  AddPairs(t, {35, 36, 26, 25, 23, 24}, {114, 117, 115, 119, 116, 121});
  AddPairs(t, {103, 104, 98, 99, 100, 101}, {114, 117, 115, 119, 116, 121});
  AddPairs(t, {29, 27, 30, 28}, {124, 123, 125, 126});
  AddPairs(t, {96, 94, 97, 95}, {124, 123, 125, 126});
  AddPairs(t, {105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
           {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105});
  AddPairs(t, {130}, {107});
  AddPairs(t, {119, 120, 121, 122, 123, 124}, {113, 106, 64, 79, 80, 90});
  AddPairs(t, {129}, {71});
  AddPairs(t, {78, 79, 80, 81, 82, 83, 84, 85, 86, 87}, {82, 83, 84, 85, 86, 87, 88, 89, 91, 92});
  AddPairs(t, {92, 93, 88, 91, 89, 102, 131}, {65, 75, 67, 78, 69, 76, 81});
  AddPairs(t, {137, 139, 141, 74}, {56, 59, 58, 55});
  AddPairs(t, {138, 140, 142, 75}, {60, 62, 61, 54});
  return t;
}

const KeyMapper::Table& GlfwTable() {
  static const KeyMapper::Table table = BuildGlfwTable();
  return table;
}
const KeyMapper::Table& AppleTable() {
  static const KeyMapper::Table table = BuildAppleTable();
  return table;
}

}  // namespace

std::optional<std::uint8_t> KeyMapper::FromNativeKey(std::int32_t native) const {
  for (const auto& [protocol, code] : table_) {
    if (code == native) return protocol;
  }
  return std::nullopt;
}

std::optional<std::int32_t> KeyMapper::ToNativeKey(std::uint8_t protocol) const {
  auto it = table_.find(protocol);
  if (it == table_.end()) return std::nullopt;
  return it->second;
}

GLFWKeyMapper::GLFWKeyMapper() : KeyMapper(GlfwTable()) {}
AppleKeyMapper::AppleKeyMapper() : KeyMapper(AppleTable()) {}

}  // namespace farhand
}  // namespace vuri
