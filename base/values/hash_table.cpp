#include "base/values/hash_table.h"

#include "base/values/mixed_array.h"

namespace vuri {

namespace {

[[noreturn]] void ThrowKeyNotFound(StringView key) {
  throw HashKeyNotFoundException(L"Ключ " + key.to_string() + L" не найден в ассоциативном массиве!");
}

[[noreturn]] void ThrowNoItem(StringView key) {
  throw Exception(-1, L"GetItem: key '" + key.to_string() + L"' does not exist");
}

}  // namespace

HashTable::HashTable() : data_(std::make_shared<Data>()) {}
HashTable::~HashTable() = default;

HashTable::Data& HashTable::Block() const {
  if (!data_) data_ = std::make_shared<Data>();
  return *data_;
}

HashTable::Data& HashTable::OwnBlock() {
  if (!data_) {
    data_ = std::make_shared<Data>();
  } else if (data_.use_count() > 1) {
    data_ = std::make_shared<Data>(*data_);
  }
  return *data_;
}

unsigned long HashTable::Size() const { return Block().entries.size(); }

AnyValue& HashTable::operator[](const std::wstring& key) { return (*this)[StringView(key)]; }
AnyValue& HashTable::operator[](StringView key) { return Find(key)->second; }
AnyValue HashTable::operator[](const std::wstring& key) const { return (*this)[StringView(key)]; }
AnyValue HashTable::operator[](StringView key) const { return Find(key)->second; }

HashTable::Iterator HashTable::Find(StringView key) {
  Map& m = OwnBlock().entries;
  auto it = m.find(key);
  if (it == m.end()) ThrowKeyNotFound(key);
  return it;
}
HashTable::ConstIterator HashTable::Find(StringView key) const {
  const Map& m = Block().entries;
  auto it = m.find(key);
  if (it == m.end()) ThrowKeyNotFound(key);
  return it;
}
HashTable::Iterator HashTable::TryFind(StringView key) { return OwnBlock().entries.find(key); }
HashTable::ConstIterator HashTable::TryFind(StringView key) const { return Block().entries.find(key); }

AnyValue& HashTable::GetItem(StringView key) {
  Map& m = OwnBlock().entries;
  auto it = m.find(key);
  if (it == m.end()) ThrowNoItem(key);
  return it->second;
}
const AnyValue& HashTable::GetItem(StringView key) const {
  const Map& m = Block().entries;
  auto it = m.find(key);
  if (it == m.end()) ThrowNoItem(key);
  return it->second;
}
AnyValue* HashTable::TryGetItem(StringView key) {
  Map& m = OwnBlock().entries;
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}
const AnyValue* HashTable::TryGetItem(StringView key) const {
  const Map& m = Block().entries;
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

HashTable::Iterator HashTable::Append(StringView key, const AnyValue& value) {
  Map& m = OwnBlock().entries;
  auto it = m.lower_bound(key);
  if (it != m.end() && StringView(it->first) == key) return it;
  return m.emplace_hint(it, key.to_string(), value);
}

void HashTable::Put(const std::wstring& key, const AnyValue& value) {
  AnyValue copy(value);
  Map& m = OwnBlock().entries;
  auto it = m.find(StringView(key));
  if (it != m.end()) {
    it->second = std::move(copy);
  } else {
    m.emplace(key, std::move(copy));
  }
}

HashTable::Iterator HashTable::Delete(StringView key) {
  Map& m = OwnBlock().entries;
  auto it = m.find(key);
  if (it == m.end()) return m.end();
  return m.erase(it);
}
HashTable::Iterator HashTable::Delete(Iterator it) { return OwnBlock().entries.erase(it); }

HashTable::Iterator HashTable::Begin() { return OwnBlock().entries.begin(); }
HashTable::Iterator HashTable::End() { return OwnBlock().entries.end(); }
HashTable::ConstIterator HashTable::Begin() const { return Block().entries.cbegin(); }
HashTable::ConstIterator HashTable::End() const { return Block().entries.cend(); }

bool HashTable::operator==(const HashTable& other) const {
  const Map& a = Block().entries;
  const Map& b = other.Block().entries;
  if (a.size() != b.size()) return false;
  for (const auto& entry : a) {
    auto it = b.find(StringView(entry.first));
    if (it == b.end() || !(entry.second == it->second)) return false;
  }
  return true;
}

HashKey::HashKey(const std::wstring& key) : data_(std::make_shared<Data>(Data{key})) {}
HashKey::~HashKey() = default;

const HashKey::Data& HashKey::Block() const {
  if (!data_) data_ = std::make_shared<Data>();
  return *data_;
}

HashTable::Entry HashKey::operator=(const AnyValue& value) const { return HashTable::Entry(Block().key, value); }
std::wstring HashKey::ToString() const { return Block().key; }

}  // namespace vuri
