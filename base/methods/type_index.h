#pragma once

#include <cstddef>
#include <functional>
#include <typeinfo>

namespace vuri {

// The identity of a type: a copyable wrapper of one std::type_info, strictly
// ordered so that it can key ordered and hashed containers. Two indexes made
// from the same type compare equal, also when one was made inside the library
// and the other outside it (type_info compares by name across modules).
class TypeIndex {
 public:
  TypeIndex(const std::type_info& info) noexcept : info_(&info) {}  // NOLINT: implicit by design

  // The index of T, as typeid(T) would give it.
  template <class T>
  static TypeIndex Of() noexcept {
    return TypeIndex(typeid(T));
  }

  const std::type_info& TypeInfo() const noexcept { return *info_; }
  const char* name() const noexcept { return info_->name(); }
  std::size_t hash_code() const noexcept { return info_->hash_code(); }

  friend bool operator==(const TypeIndex& a, const TypeIndex& b) noexcept {
    return *a.info_ == *b.info_;
  }
  friend bool operator!=(const TypeIndex& a, const TypeIndex& b) noexcept { return !(a == b); }
  friend bool operator<(const TypeIndex& a, const TypeIndex& b) noexcept {
    return a.info_->before(*b.info_);
  }
  friend bool operator>(const TypeIndex& a, const TypeIndex& b) noexcept { return b < a; }
  friend bool operator<=(const TypeIndex& a, const TypeIndex& b) noexcept { return !(b < a); }
  friend bool operator>=(const TypeIndex& a, const TypeIndex& b) noexcept { return !(a < b); }

 private:
  const std::type_info* info_;
};

}  // namespace vuri

namespace std {
template <>
struct hash<vuri::TypeIndex> {
  std::size_t operator()(const vuri::TypeIndex& index) const noexcept { return index.hash_code(); }
};
}  // namespace std
