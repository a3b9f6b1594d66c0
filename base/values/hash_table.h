#pragma once

// vuri::HashTable: entries from a wide-text key to an AnyValue, kept in the
// order of the keys' code points (a proper prefix first). Copies share one
// block; a table makes the block its own (copies the top level) before it
// changes it while others share it. A moved-from table behaves as an empty
// one. vuri::HashKey builds entries in the form key = value.
//
// No locks: separate tables that share a block may be used on different
// threads; one table object is used by one thread at a time.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "base/values/any_value.h"

namespace vuri {

class VURI_EXPORT HashTable {
 public:
  // Orders keys by code point; looks up std::wstring and StringView alike.
  struct KeyLess {
    using is_transparent = void;
    bool operator()(StringView a, StringView b) const noexcept { return a.compare_to(b) < 0; }
  };
  using Entry = std::pair<const std::wstring, AnyValue>;
  using Map = std::map<std::wstring, AnyValue, KeyLess>;
  using Iterator = Map::iterator;
  using ConstIterator = Map::const_iterator;

  struct Data {
    Map entries;
  };

  static constexpr unsigned long NPOS = AnyValue::NPOS;

  HashTable();
  // 1 to 20 entries in argument order; of repeated keys the first one wins.
  template <class... Rest, class = std::enable_if_t<(sizeof...(Rest) < 20) &&
                                                    (std::is_convertible<const Rest&, const Entry&>::value && ...)>>
  HashTable(const Entry& first, const Rest&... rest) : data_(std::make_shared<Data>()) {  // NOLINT
    data_->entries.insert(first);
    (data_->entries.insert(rest), ...);
  }
  HashTable(const HashTable&) = default;
  HashTable(HashTable&&) noexcept = default;
  HashTable& operator=(const HashTable&) = default;
  HashTable& operator=(HashTable&&) noexcept = default;
  ~HashTable();

  unsigned long Size() const;

  // A missing key throws HashKeyNotFoundException and adds nothing.
  AnyValue& operator[](const std::wstring& key);
  AnyValue& operator[](StringView key);
  AnyValue& operator[](const wchar_t* key) { return (*this)[StringView(key)]; }
  AnyValue operator[](const std::wstring& key) const;
  AnyValue operator[](StringView key) const;
  AnyValue operator[](const wchar_t* key) const { return (*this)[StringView(key)]; }
  Iterator Find(StringView key);
  ConstIterator Find(StringView key) const;
  // End() when the key is missing.
  Iterator TryFind(StringView key);
  ConstIterator TryFind(StringView key) const;
  // A missing key throws vuri::Exception "GetItem: key '<key>' does not exist".
  AnyValue& GetItem(StringView key);
  const AnyValue& GetItem(StringView key) const;
  // Null when the key is missing.
  AnyValue* TryGetItem(StringView key);
  const AnyValue* TryGetItem(StringView key) const;

  // Adds the entry unless the key is present (then the old value stays);
  // returns the entry under the key.
  Iterator Append(StringView key, const AnyValue& value);
  Iterator Append(const Entry& entry) { return Append(StringView(entry.first), entry.second); }
  HashTable& operator+=(const Entry& entry) {
    Append(entry);
    return *this;
  }
  template <class V>
  Iterator Emplace(const std::wstring& key, V&& value) {
    Map& m = OwnBlock().entries;
    auto it = m.find(StringView(key));
    if (it != m.end()) return it;
    return m.emplace(key, AnyValue(std::forward<V>(value))).first;
  }
  // Replaces the value under the key or adds the entry.
  void Put(const std::wstring& key, const AnyValue& value);

  // Returns the entry after the removed one (End() also when the key was missing).
  Iterator Delete(StringView key);
  Iterator Delete(Iterator it);

  Iterator Begin();
  Iterator End();
  ConstIterator Begin() const;
  ConstIterator End() const;
  Iterator begin() { return Begin(); }
  Iterator end() { return End(); }
  ConstIterator begin() const { return Begin(); }
  ConstIterator end() const { return End(); }

  bool operator==(const HashTable& other) const;
  bool operator!=(const HashTable& other) const { return !(*this == other); }

  std::wstring ToString() const;
  StringView ToString(const Allocator<wchar_t>& sink) const;
  BinaryStringView ToString(const Allocator<char>& sink, Encoding::Type encoding) const;
  StringView ToHumanReadableString(const Allocator<wchar_t>& sink, unsigned long indent) const;
  BinaryStringView ToHumanReadableString(const Allocator<char>& sink, Encoding::Type encoding,
                                         unsigned long indent) const;
  StringView ToStringWithIndent(const Allocator<wchar_t>& sink, unsigned long indent, unsigned long level) const;
  BinaryStringView ToStringWithIndent(const Allocator<char>& sink, Encoding::Type encoding, unsigned long indent,
                                      unsigned long level) const;

  // Reads one object whose "{" is the first non-space character at or after
  // `pos`; returns the index of its "}" or NPOS after the error went to
  // `on_error` (an empty callback throws HashTableBadStringException). The
  // entries are replaced only when reading succeeds.
  unsigned long ReadFrom(const StringView& text, unsigned long pos, ValueErrorCallback on_error);
  unsigned long ReadFrom(const std::wstring& text, unsigned long pos, ValueErrorCallback on_error);
  unsigned long FromString(const StringView& text, ValueErrorCallback on_error);
  unsigned long FromString(const std::wstring& text, ValueErrorCallback on_error);
  unsigned long FromString(const BinaryStringView& text, Encoding::Type encoding, ValueErrorCallback on_error);
  unsigned long FromString(const std::string& text, Encoding::Type encoding, ValueErrorCallback on_error);

 private:
  friend struct ValueAccess;
  Data& Block() const;
  Data& OwnBlock();

  mutable std::shared_ptr<Data> data_;
};

// A key that builds entries: HashTable(HashKey(L"a") = 5, HashKey(L"b") = L"x").
class VURI_EXPORT HashKey {
 public:
  struct Data {
    std::wstring key;
  };

  explicit HashKey(const std::wstring& key);
  HashKey(const HashKey&) = default;
  HashKey(HashKey&&) noexcept = default;
  ~HashKey();

  // A new entry of the key and the value; the key object is not changed.
  HashTable::Entry operator=(const AnyValue& value) const;
  HashKey& operator=(const HashKey& other) = default;
  HashKey& operator=(HashKey&& other) noexcept = default;

  std::wstring ToString() const;
  operator std::wstring() const { return ToString(); }  // NOLINT

 private:
  const Data& Block() const;

  mutable std::shared_ptr<Data> data_;
};

template <>
struct VURI_EXPORT Stringify<HashTable> {
  static void ToString(const Allocator<wchar_t>& sink, const HashTable& value);
};
template <>
struct VURI_EXPORT DeStringify<HashTable> {
  // Errors throw HashTableBadStringException.
  static HashTable FromString(const StringView& text);
};

VURI_EXPORT std::ostream& operator<<(std::ostream& out, const HashTable& value);
VURI_EXPORT std::wostream& operator<<(std::wostream& out, const HashTable& value);
VURI_EXPORT std::istream& operator>>(std::istream& in, HashTable& value);
VURI_EXPORT std::wistream& operator>>(std::wistream& in, HashTable& value);

}  // namespace vuri
