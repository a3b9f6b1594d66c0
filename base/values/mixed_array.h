#pragma once

// vuri::MixedArray: an ordered list of AnyValue elements of any kind. Copies
// share one block of elements; an array makes the block its own (copies the
// top level) before it changes it while others share it. A moved-from array
// behaves as an empty one. The text form is "[" elements separated by ","
// "]", each element in the form of AnyValue.
//
// No locks: separate arrays that share a block may be used on different
// threads; one array object is used by one thread at a time.

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

#include "base/values/any_value.h"

namespace vuri {

class VURI_EXPORT MixedArray {
 public:
  using Elements = std::deque<AnyValue>;
  using iterator = Elements::iterator;
  using const_iterator = Elements::const_iterator;
  using reverse_iterator = Elements::reverse_iterator;
  using const_reverse_iterator = Elements::const_reverse_iterator;

  struct Data {
    Elements items;
  };

  static constexpr unsigned long NPOS = AnyValue::NPOS;

  MixedArray();
  // Copies of 1 to 20 elements in argument order.
  template <class... Rest, class = std::enable_if_t<(sizeof...(Rest) < 20)>>
  explicit MixedArray(const AnyValue& first, const Rest&... rest) : data_(std::make_shared<Data>()) {
    data_->items.push_back(first);
    (data_->items.push_back(AnyValue(rest)), ...);
  }
  MixedArray(const MixedArray&) = default;
  MixedArray(MixedArray&&) noexcept = default;
  MixedArray& operator=(const MixedArray&) = default;
  MixedArray& operator=(MixedArray&&) noexcept = default;
  ~MixedArray();

  unsigned long Size() const;

  // Index past the end: MixedArrayIndexOutOfRangeException.
  AnyValue& operator[](unsigned long index);
  AnyValue operator[](unsigned long index) const;
  // Index past the end: vuri::Exception "GetItem: out of range".
  AnyValue& GetItem(unsigned long index);
  const AnyValue& GetItem(unsigned long index) const;
  // The caller guarantees index < Size().
  AnyValue& GetItemUnchecked(unsigned long index);
  const AnyValue& GetItemUnchecked(unsigned long index) const;

  void Append(const AnyValue& value);
  void Append(AnyValue&& value);
  void EmplaceBack(const std::wstring& v) { Append(AnyValue(v)); }
  void EmplaceBack(std::wstring&& v) { Append(AnyValue(std::move(v))); }
  void EmplaceBack(StringView v) { Append(AnyValue(v)); }
  void EmplaceBack(const wchar_t* v) { Append(AnyValue(v)); }
  void EmplaceBack(std::nullptr_t) { Append(AnyValue()); }
  void EmplaceBack(bool v) { Append(AnyValue(v)); }
  void EmplaceBack(long long v) { Append(AnyValue(v)); }
  void EmplaceBack(double v) { Append(AnyValue(v)); }
  void EmplaceBack(const HashTable& v) { Append(AnyValue(v)); }
  void EmplaceBack(HashTable&& v) { Append(AnyValue(std::move(v))); }
  void EmplaceBack(const MixedArray& v) { Append(AnyValue(v)); }
  void EmplaceBack(MixedArray&& v) { Append(AnyValue(std::move(v))); }
  void EmplaceBack(AnyValue v) { Append(std::move(v)); }
  // The caller guarantees index <= Size() for Insert, < Size() for Delete.
  void Insert(unsigned long index, const AnyValue& value);
  void Delete(unsigned long index);

  iterator begin();
  iterator end();
  reverse_iterator rbegin();
  reverse_iterator rend();
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator crbegin() const;
  const_reverse_iterator crend() const;

  bool operator==(const MixedArray& other) const;
  bool operator!=(const MixedArray& other) const { return !(*this == other); }

  std::wstring ToString() const;
  StringView ToString(const Allocator<wchar_t>& sink) const;
  BinaryStringView ToString(const Allocator<char>& sink, Encoding::Type encoding) const;
  StringView ToHumanReadableString(const Allocator<wchar_t>& sink, unsigned long indent) const;
  BinaryStringView ToHumanReadableString(const Allocator<char>& sink, Encoding::Type encoding,
                                         unsigned long indent) const;
  StringView ToStringWithIndent(const Allocator<wchar_t>& sink, unsigned long indent, unsigned long level) const;
  BinaryStringView ToStringWithIndent(const Allocator<char>& sink, Encoding::Type encoding, unsigned long indent,
                                      unsigned long level) const;

  // Reads one array whose "[" is the first non-space character at or after
  // `pos`; returns the index of its "]" or NPOS after the error went to
  // `on_error` (an empty callback throws MixedArrayBadStringException). The
  // elements are replaced only when reading succeeds.
  unsigned long ReadFrom(const StringView& text, unsigned long pos, ValueErrorCallback on_error);
  unsigned long ReadFrom(const std::wstring& text, unsigned long pos, ValueErrorCallback on_error);
  unsigned long FromString(const StringView& text, ValueErrorCallback on_error);
  unsigned long FromString(const std::wstring& text, ValueErrorCallback on_error);
  unsigned long FromString(const BinaryStringView& text, Encoding::Type encoding, ValueErrorCallback on_error);
  unsigned long FromString(const std::string& text, Encoding::Type encoding, ValueErrorCallback on_error);

 private:
  friend struct ValueAccess;
  // The block, created empty when missing.
  Data& Block() const;
  // The block after making it this array's own.
  Data& OwnBlock();

  mutable std::shared_ptr<Data> data_;
};

template <>
struct VURI_EXPORT Stringify<MixedArray> {
  static void ToString(const Allocator<wchar_t>& sink, const MixedArray& value);
};
template <>
struct VURI_EXPORT DeStringify<MixedArray> {
  // Errors throw MixedArrayBadStringException.
  static MixedArray FromString(const StringView& text);
};

VURI_EXPORT std::ostream& operator<<(std::ostream& out, const MixedArray& value);
VURI_EXPORT std::istream& operator>>(std::istream& in, MixedArray& value);

}  // namespace vuri
