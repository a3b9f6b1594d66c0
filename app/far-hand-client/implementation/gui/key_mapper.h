#pragma once

// Translation between the one-byte protocol key codes of the peer keyboard
// message and the key codes of one platform. Both lookups walk the table in
// ascending protocol code, so a native key with two protocol codes gives the
// smaller one. The tables are built once and only read: any thread may
// translate.

#include <cstdint>
#include <map>
#include <optional>

namespace vuri {
namespace farhand {

class KeyMapper {
 public:
  using Table = std::map<std::uint8_t, std::int32_t>;

  std::optional<std::uint8_t> FromNativeKey(std::int32_t native) const;
  std::optional<std::int32_t> ToNativeKey(std::uint8_t protocol) const;

 protected:
  explicit KeyMapper(const Table& table) : table_(table) {}

 private:
  const Table& table_;
};

// GLFW key codes (the client's window).
class GLFWKeyMapper : public KeyMapper {
 public:
  GLFWKeyMapper();
};

// The operator's platform's virtual key codes, as the peer protocol knows them.
class AppleKeyMapper : public KeyMapper {
 public:
  AppleKeyMapper();
};

}  // namespace farhand
}  // namespace vuri
