#pragma once

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vuri {

// A small map in which keys and values are both unique, so either side can be
// looked up from the other. Pairs are kept in ascending key order as long as
// they enter through Insert; lookups are linear scans (the maps are small:
// enumeration names and flag sets). Not thread-safe, like a standard container.
template <class Key, class Value>
class BiMap {
 public:
  using value_type = std::pair<Key, Value>;
  using container_type = std::vector<value_type>;
  using iterator = typename container_type::iterator;
  using const_iterator = typename container_type::const_iterator;
  using reverse_iterator = typename container_type::reverse_iterator;
  using const_reverse_iterator = typename container_type::const_reverse_iterator;

  BiMap() = default;
  // Inserts the pairs one by one; a pair whose key or value is already present is skipped.
  BiMap(std::initializer_list<value_type> pairs) {
    for (const auto& p : pairs) Insert(p);
  }

  // Inserts the pair before the first pair with a greater key. When a pair with
  // the same key or the same value is present, nothing changes.
  void Insert(const value_type& pair) {
    bool exists = false;
    auto pos = FindPlace(pair, exists);
    if (!exists) pairs_.insert(pos, pair);
  }
  void Insert(value_type&& pair) {
    bool exists = false;
    auto pos = FindPlace(pair, exists);
    if (!exists) pairs_.insert(pos, std::move(pair));
  }
  void Insert(const Key& key, Value&& value) { Insert(value_type(key, std::move(value))); }

  // The position at which Insert would put the pair; exists becomes true when a
  // pair with the same key or value is present (the position is then the one found so far).
  iterator FindPlace(const value_type& pair, bool& exists) {
    exists = false;
    iterator place = pairs_.end();
    bool placed = false;
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
      if (it->first == pair.first || it->second == pair.second) {
        exists = true;
        return placed ? place : it;
      }
      if (!placed && pair.first < it->first) {
        place = it;
        placed = true;
      }
    }
    return place;
  }

  iterator FindByKey(const Key& key) {
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it)
      if (it->first == key) return it;
    return pairs_.end();
  }
  const_iterator FindByKey(const Key& key) const { return const_cast<BiMap*>(this)->FindByKey(key); }
  iterator FindByValue(const Value& value) {
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it)
      if (it->second == value) return it;
    return pairs_.end();
  }
  const_iterator FindByValue(const Value& value) const { return const_cast<BiMap*>(this)->FindByValue(value); }

  // Throw std::out_of_range when the key (value) is absent.
  Value& GetByKey(const Key& key) {
    auto it = FindByKey(key);
    if (it == pairs_.end()) throw std::out_of_range("value not present for this key");
    return it->second;
  }
  const Value& GetByKey(const Key& key) const { return const_cast<BiMap*>(this)->GetByKey(key); }
  Key& GetByValue(const Value& value) {
    auto it = FindByValue(value);
    if (it == pairs_.end()) throw std::out_of_range("value not present for this key");
    return it->first;
  }
  const Key& GetByValue(const Value& value) const { return const_cast<BiMap*>(this)->GetByValue(value); }

  bool KeyExists(const Key& key) const { return FindByKey(key) != pairs_.end(); }
  bool ValueExists(const Value& value) const { return FindByValue(value) != pairs_.end(); }

  void EraseByKey(const Key& key) {
    auto it = FindByKey(key);
    if (it != pairs_.end()) pairs_.erase(it);
  }
  void EraseByValue(const Value& value) {
    auto it = FindByValue(value);
    if (it != pairs_.end()) pairs_.erase(it);
  }
  void Clear() { pairs_.clear(); }
  bool Empty() const { return pairs_.empty(); }
  size_t Size() const { return pairs_.size(); }

  iterator begin() { return pairs_.begin(); }
  iterator end() { return pairs_.end(); }
  const_iterator begin() const { return pairs_.begin(); }
  const_iterator end() const { return pairs_.end(); }
  reverse_iterator rbegin() { return pairs_.rbegin(); }
  reverse_iterator rend() { return pairs_.rend(); }
  const_reverse_iterator rbegin() const { return pairs_.rbegin(); }
  const_reverse_iterator rend() const { return pairs_.rend(); }

  friend bool operator==(const BiMap& a, const BiMap& b) { return a.pairs_ == b.pairs_; }
  friend bool operator!=(const BiMap& a, const BiMap& b) { return !(a == b); }
  friend bool operator<(const BiMap& a, const BiMap& b) { return a.pairs_ < b.pairs_; }

 private:
  container_type pairs_;
};

}  // namespace vuri
