#include "base/values/mixed_array.h"

#include <string>

#include "base/values/hash_table.h"

namespace vuri {

MixedArray::MixedArray() : data_(std::make_shared<Data>()) {}
MixedArray::~MixedArray() = default;

MixedArray::Data& MixedArray::Block() const {
  if (!data_) data_ = std::make_shared<Data>();
  return *data_;
}

MixedArray::Data& MixedArray::OwnBlock() {
  if (!data_) {
    data_ = std::make_shared<Data>();
  } else if (data_.use_count() > 1) {
    data_ = std::make_shared<Data>(*data_);
  }
  return *data_;
}

unsigned long MixedArray::Size() const { return Block().items.size(); }

namespace {

void CheckIndex(unsigned long index, unsigned long size) {
  if (index >= size) {
    throw MixedArrayIndexOutOfRangeException(L"Индекс массива находится за пределами допустимых значений: " +
                                             std::to_wstring(index) + L". Максимум: " + std::to_wstring(size));
  }
}

void CheckItem(unsigned long index, unsigned long size) {
  if (index >= size) throw Exception(-1, L"GetItem: out of range");
}

}  // namespace

AnyValue& MixedArray::operator[](unsigned long index) {
  Data& d = OwnBlock();
  CheckIndex(index, d.items.size());
  return d.items[index];
}
AnyValue MixedArray::operator[](unsigned long index) const {
  const Data& d = Block();
  CheckIndex(index, d.items.size());
  return d.items[index];
}
AnyValue& MixedArray::GetItem(unsigned long index) {
  Data& d = OwnBlock();
  CheckItem(index, d.items.size());
  return d.items[index];
}
const AnyValue& MixedArray::GetItem(unsigned long index) const {
  const Data& d = Block();
  CheckItem(index, d.items.size());
  return d.items[index];
}
AnyValue& MixedArray::GetItemUnchecked(unsigned long index) { return OwnBlock().items[index]; }
const AnyValue& MixedArray::GetItemUnchecked(unsigned long index) const { return Block().items[index]; }

void MixedArray::Append(const AnyValue& value) {
  AnyValue copy(value);  // `value` may be an element of this array
  OwnBlock().items.push_back(std::move(copy));
}
void MixedArray::Append(AnyValue&& value) { OwnBlock().items.push_back(std::move(value)); }
void MixedArray::Insert(unsigned long index, const AnyValue& value) {
  AnyValue copy(value);
  Elements& items = OwnBlock().items;
  items.insert(items.begin() + static_cast<long>(index), std::move(copy));
}
void MixedArray::Delete(unsigned long index) {
  Elements& items = OwnBlock().items;
  items.erase(items.begin() + static_cast<long>(index));
}

MixedArray::iterator MixedArray::begin() { return OwnBlock().items.begin(); }
MixedArray::iterator MixedArray::end() { return OwnBlock().items.end(); }
MixedArray::reverse_iterator MixedArray::rbegin() { return OwnBlock().items.rbegin(); }
MixedArray::reverse_iterator MixedArray::rend() { return OwnBlock().items.rend(); }
MixedArray::const_iterator MixedArray::begin() const { return Block().items.cbegin(); }
MixedArray::const_iterator MixedArray::end() const { return Block().items.cend(); }
MixedArray::const_reverse_iterator MixedArray::crbegin() const { return Block().items.crbegin(); }
MixedArray::const_reverse_iterator MixedArray::crend() const { return Block().items.crend(); }

bool MixedArray::operator==(const MixedArray& other) const {
  const Elements& a = Block().items;
  const Elements& b = other.Block().items;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace vuri
