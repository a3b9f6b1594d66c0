#pragma once

// vuri::FlagsMask: for chosen flag indexes, which of the three states of a
// three-state flag (true, false, no value) are selected, plus a splice
// setting telling how the per-flag masks combine. The value of the
// flag-mask field type (code 13).
//
// Text form, without spaces: [[indexes],[words],splice]. An entry that
// selects exactly two states is written as "-" followed by its index and
// the word of the state left out; the minus sign is read textually, so
// index 0 round-trips. Indexes are unsigned 64-bit numbers. A plain value:
// used by one thread at a time.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <tuple>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {

class VURI_EXPORT FlagsMask {
 public:
  enum SpliceType : int32_t {
    SpliceAny = 0,
    SpliceAll = 1,  // the default, written "true"
  };
  // Whether the states true, false and no value are selected, in that order.
  using Selection = std::tuple<bool, bool, bool>;
  using Table = std::map<unsigned long, Selection>;

  FlagsMask() = default;
  FlagsMask(SpliceType splice, const Table& mask) : splice_(splice), mask_(mask) {}

  const Table& Mask() const noexcept { return mask_; }
  const Table* operator->() const noexcept { return &mask_; }
  Table* operator->() noexcept { return &mask_; }
  SpliceType Splice() const noexcept { return splice_; }

  void SetSplice(SpliceType splice) noexcept { splice_ = splice; }
  void SetMask(const Table& mask) { mask_ = mask; }
  void SetMaskOf(unsigned long index, const Selection& selection) { mask_[index] = selection; }
  // Throws "Для заданного индекса не задана маска флагов" for an index
  // without an entry.
  const Selection& MaskOf(unsigned long index) const;

  bool operator==(const FlagsMask& o) const { return splice_ == o.splice_ && mask_ == o.mask_; }
  bool operator!=(const FlagsMask& o) const { return !(*this == o); }

  std::wstring ToString() const;
  // Reads the text form into this mask: entries already present stay (the
  // table is merged, not replaced), the splice setting is replaced. Errors
  // throw vuri::Exception; entries added before an error stay.
  void FromString(const std::wstring& text);

 private:
  SpliceType splice_ = SpliceAll;
  Table mask_;
};

template <>
struct Stringify<FlagsMask> {
  static void ToString(const Allocator<wchar_t>& a, const FlagsMask& m) { a.Write(m.ToString()); }
  static void ToString(const Allocator<char>& a, const FlagsMask& m) {
    const std::wstring text = m.ToString();
    a.Write(std::string(text.begin(), text.end()));
  }
};

// An empty mask filled by FromString; errors reach the caller as
// DeStringifyError.
template <>
struct DeStringify<FlagsMask> {
  static FlagsMask FromString(const StringView& text) {
    return detail::RethrowAsDeStringifyError([&] {
      FlagsMask mask;
      mask.FromString(text.to_string());
      return mask;
    });
  }
};

// The output writes the text in the file-system encoding; the inputs read
// one whitespace-delimited word (ASCII on byte streams) into the mask.
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const FlagsMask& mask);
VURI_EXPORT std::istream& operator>>(std::istream& in, FlagsMask& mask);
VURI_EXPORT std::wistream& operator>>(std::wistream& in, FlagsMask& mask);

}  // namespace vuri
