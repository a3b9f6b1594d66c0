#pragma once

// vuri::FldFmtData: the part of a field format that every field has: its
// name, its type code and its flag set. Field formats hold one and answer
// every question about the field's name, type and flags from it; types that
// need more description derive from it.
//
// Flags: bits 0..31 of a 64-bit word are the set (foVALUE_ONLY and the
// others below); bits 32..63 are kept and copied but lie outside the set
// and are ignored by equality. Nothing here checks the code or the flags.

#include <cstdint>
#include <string>

#include "base/export.h"
#include "base/fields/field_type.h"
#include "base/strings/string_view.h"

namespace vuri {

enum FieldFormatFlags : uint32_t {
  foVALUE_ONLY = 0x1,            // never NULL: values built not nullable
  foPRIMARY_KEY = 0x4,           // the key field of its record format
  foHIERARCHY = 0x8,             // the hierarchy field
  foREAD_ONLY = 0x10,            // values built read-only
  foUNDEFINED_AT_START = 0x20,   // values built undefined without an initial value
  foNOW_AS_DEFAULT = 0x40,       // date/time defaults take the current time
  foNOT_HIERARCHY = 0x80,        // kept inverted: a set bit marks a hierarchy field
  foNEW_UUID_AS_DEFAULT = 0x100, // UUID defaults take a new random UUID
  foWRITE_AS_TEXT = 0x1000,      // object serialisation writes a string type as "Текст"
  foNO_TIME_ZONE = 0x2000,       // object serialisation writes date-times without zone
  foMONEY_AS_STRING = 0x4000,    // object serialisation writes money as text
};

class VURI_EXPORT FldFmtData {
 public:
  explicit FldFmtData(FieldType type) : type_(type) {}
  FldFmtData(const StringView& name, FieldType type, uint64_t flags)
      : name_(name.data(), name.size()), type_(type), flags_(flags) {}
  // `name` must not be null.
  FldFmtData(const wchar_t* name, FieldType type, uint64_t flags) : name_(name), type_(type), flags_(flags) {}
  FldFmtData(const FldFmtData& other) = default;
  FldFmtData& operator=(const FldFmtData& other);
  virtual ~FldFmtData();

  // Equal type codes, equal names (case-sensitive) and equal flag bits 0..31.
  virtual bool IsEqual(const FldFmtData& other) const;

  const std::wstring& Name() const noexcept { return name_; }
  FieldType Type() const noexcept { return type_; }
  const uint64_t& Flags() const noexcept { return flags_; }
  uint64_t& Flags() noexcept { return flags_; }
  void SetName(const std::wstring& name) { name_ = name; }
  void SetType(FieldType type) noexcept { type_ = type; }
  void SetFlags(uint64_t flags) noexcept { flags_ = flags; }
  // Flags given as a 32-bit int fill bits 0..31 and clear 32..63.
  static uint64_t FlagsFromInt(int flags) noexcept { return static_cast<uint32_t>(flags); }

  bool operator==(const FldFmtData& other) const { return IsEqual(other); }
  bool operator!=(const FldFmtData& other) const { return !IsEqual(other); }

 private:
  std::wstring name_;
  FieldType type_;
  uint64_t flags_ = 0;
};

}  // namespace vuri
