#pragma once

// vuri::FieldData: the storage of one field value of a record. It holds a
// 32-bit state word and, in the derived vuri::FieldValue<T>, the value.
//
// The state word:
//   bit 0  Null          the value is NULL
//   bit 1  NotNullable   the field may not be NULL
//   bit 2  ReadOnly      writes are refused
//   bit 3  Changed       assigned or changed since built (or copied so)
//   bit 4  Undefined     never defined
//   bits 16..31          validity marker 0x3EBC while the object lives; the
//                        destructor sets the whole word to 0
// Every predicate also requires the marker, so a destroyed object fails all
// of them.
//
// The virtual operations keep the order below; the record fields of the
// library call them through this interface. No locking: a field value is
// used by one thread at a time.

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class IFldFormat;

class VURI_EXPORT FieldData {
 public:
  enum : uint32_t {
    Null = 0x01,
    NotNullable = 0x02,
    ReadOnly = 0x04,
    Changed = 0x08,
    Undefined = 0x10,
    kMarker = 0x3EBC0000u,
    kMarkerMask = 0xFFFF0000u,
  };

  FieldData(const FieldData&) = delete;
  FieldData& operator=(const FieldData&) = delete;

  // Slot 0: the value's text when readable, otherwise "null".
  virtual std::wstring ToString() const = 0;
  // Slot 1: "null" makes the value null (when allowed); any other text is
  // parsed as the value class's text and stored.
  virtual void FromString(const StringView& text) = 0;
  // Slot 2: writes the byte-stream form; returns the put position after the
  // write minus the one before.
  virtual int64_t WriteTo(std::ostream& out) const = 0;
  // Slot 3: reads the byte-stream form into a temporary, then assigns it.
  virtual void ReadFrom(std::istream& in) = 0;
  // Slot 4: BeginWrite, then reads the wide-stream form into the value.
  virtual void ReadFrom(std::wistream& in) = 0;
  // Slot 5: true when the words are equal in every bit but Changed and, for
  // readable values, the values are equal.
  virtual bool IsEqual(const FieldData& other) const;
  // Slot 6: as slot 5; the format is passed by record fields and not read.
  virtual bool IsEqual(const FieldData& other, const IFldFormat* format) const = 0;
  // Slot 7: the stored values compared whatever the words say (true when
  // neither is readable).
  virtual bool IsEqualValue(const FieldData& other) const;
  // Slot 8: as slot 7.
  virtual bool IsSameValue(const FieldData& other) const = 0;
  // Slot 9: the stored value less than the other's; no state test.
  virtual bool IsLess(const FieldData& other) const = 0;
  // Slot 10: takes the other's word (keeping NotNullable and ReadOnly) and,
  // when the other is readable, its value.
  virtual void Assign(const FieldData& other);
  // Slots 11, 12: the destructor sets the word to 0.
  virtual ~FieldData();
  // Slot 13: Null and Changed set, Undefined cleared; no checks; the value is
  // kept.
  virtual void SetNull();
  // Slot 14: array values sort their elements (dropping adjacent equal ones
  // when `unique`); other values do nothing.
  virtual void Sort(bool unique) = 0;

  uint32_t State() const noexcept { return state_; }
  // The state word stored at `object`, which need not hold a live value: an
  // owner that shares a value object by reference may hold one that was
  // destroyed in place (its word is then 0). Reads the memory only; the word
  // follows the table of virtual operations.
  static uint32_t StateAt(const void* object) noexcept {
    uint32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(object) + sizeof(void*), sizeof word);
    return word;
  }
  bool IsReadable() const noexcept { return IsValid() && (state_ & (Null | Undefined)) == 0; }
  bool IsWritable() const noexcept { return IsValid() && (state_ & ReadOnly) == 0; }
  bool IsNullSettable() const noexcept { return IsValid() && (state_ & (NotNullable | ReadOnly)) == 0; }
  bool IsValid() const noexcept { return (state_ & kMarkerMask) == kMarker; }
  bool IsNull() const noexcept { return (state_ & Null) != 0; }
  bool IsUndefined() const noexcept { return (state_ & Undefined) != 0; }
  bool IsChanged() const noexcept { return (state_ & Changed) != 0; }

  // The checks throw the named field exception (code -1, logged first).
  void CheckRead() const {           // FieldReadNullException
    if (!IsReadable()) ThrowReadNull();
  }
  void CheckSetNull() const;         // FieldNotNullableException
  void CheckRefToNullable() const;   // FieldRefToNullableException
  void CheckWrite() const {          // FieldNotWritableException
    if (!IsWritable()) ThrowNotWritable();
  }
  void CheckUnchanged() const;       // FieldUnexpectedlyChangedException
  void CheckDefined() const;         // FieldUndefinedException
  void CheckValid() const;           // FieldDataInvalidException

  // The changed and undefined marks alone, for the field that holds the
  // value (it clears a fresh value's mark, marks a value undefined, and
  // defines it again). The stored value and the other bits stay.
  void SetChangedMark(bool on) noexcept { on ? AddState(Changed) : ClearState(Changed); }
  void SetUndefinedMark(bool on) noexcept { on ? AddState(Undefined) : ClearState(Undefined); }

  // CheckSetNull, then SetNull.
  void SetNullChecked();
  // CheckWrite, then Null and Undefined cleared and Changed set.
  void BeginWrite() {
    CheckWrite();
    state_ = (state_ & ~uint32_t{Null | Changed | Undefined}) | Changed;
  }

  // What the destructor of a value whose class holds nothing to release
  // (FieldValueClass::plain) does, without the virtual call: the word set to
  // 0. The owner then treats the object as ended.
  void EndPlain() noexcept { state_ = 0; }

  bool operator==(const FieldData& other) const { return IsEqual(other); }
  bool operator!=(const FieldData& other) const { return !IsEqual(other); }
  // Different words: this word less than the other, both signed; equal
  // words: IsLess.
  bool operator<(const FieldData& other) const;

 protected:
  explicit FieldData(uint32_t flags) noexcept : state_(kMarker | flags) {}

  [[noreturn]] void ThrowReadNull() const;
  [[noreturn]] void ThrowNotWritable() const;

  void SetState(uint32_t state) noexcept { state_ = state; }
  void AddState(uint32_t bits) noexcept { state_ |= bits; }
  void ClearState(uint32_t bits) noexcept { state_ &= ~bits; }

 private:
  uint32_t state_;
};

namespace detail {

// Logs and throws vuri::Exception "No comparison supported for this field
// type" (code -1, internal-error user message).
[[noreturn]] VURI_EXPORT void ThrowNoComparison();

// Logs and throws vuri::Exception "Метод FieldValue<`class_name`>::FromString
// запрещен." (code -1, internal-error user message).
[[noreturn]] VURI_EXPORT void ThrowFromStringRefused(const wchar_t* class_name);

}  // namespace detail

}  // namespace vuri
