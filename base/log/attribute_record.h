#pragma once

// Records of the older logging interface: a message text plus attributes
// keyed by small integers. LogRecordAttrVal is one attribute value (text,
// date-time, integer, empty, or nothing); LogRecordAttrs is a copy-on-write
// handle to a sorted attribute map whose maps are reused through a
// process-wide pool; LogRecord joins a set and a message and has a binary
// form (bs::BinarySerialization<logging::LogRecord>).
//
// Keys 82 (record type) and 83 (log level) belong to the record; every other
// key is free. No object here locks: one thread uses one object at a time,
// but handles on different threads may share a map, since every change
// first makes the map private and the reference counts are atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/datetime/date_time.h"
#include "base/export.h"
#include "base/log/empty_type.h"
#include "base/log/log_level.h"
#include "base/serialization/binary_stream.h"
#include "base/strings/allocator.h"
#include "base/strings/stack_string.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace logging {

namespace detail {
// A text shared by attribute values; short texts stay inside the block.
struct SharedAttrText {
  std::atomic<long> refs{1};
  StackString<32> text;
};
}  // namespace detail

// One attribute value. Copies share their text; assigning text to a value
// that alone holds its text rewrites that text in place.
class VURI_EXPORT LogRecordAttrVal {
 public:
  static constexpr unsigned char kText = 0;
  static constexpr unsigned char kDateTime = 1;
  static constexpr unsigned char kInt = 2;
  static constexpr unsigned char kEmpty = 3;
  static constexpr unsigned char kNone = 255;

  LogRecordAttrVal() noexcept = default;
  LogRecordAttrVal(EmptyType) noexcept : index_(kEmpty) {}  // NOLINT
  LogRecordAttrVal(StringView text);                         // NOLINT
  LogRecordAttrVal(long long value) noexcept : index_(kInt) { payload_.integer = value; }  // NOLINT
  LogRecordAttrVal(const DateTime& value) noexcept : index_(kDateTime) {                  // NOLINT
    payload_.ticks = value.Ticks();
  }
  LogRecordAttrVal(const LogRecordAttrVal& other) noexcept;
  LogRecordAttrVal(LogRecordAttrVal&& other) noexcept;
  ~LogRecordAttrVal() { Reset(); }

  LogRecordAttrVal& operator=(const LogRecordAttrVal& other) noexcept;
  LogRecordAttrVal& operator=(LogRecordAttrVal&& other) noexcept;
  LogRecordAttrVal& operator=(EmptyType) noexcept;
  // A failed allocation leaves the value without a value and passes the
  // exception on.
  LogRecordAttrVal& operator=(StringView text);
  LogRecordAttrVal& operator=(long long value) noexcept;
  LogRecordAttrVal& operator=(const DateTime& value) noexcept;

  // Releases the text; the value holds nothing afterwards.
  void Reset() noexcept;
  // 0 text, 1 integer, 2 date-time, 3 empty, -1 nothing.
  int Type() const noexcept;

  // The content, or vuri::Exception (code -1) "Variant type mismatch" when
  // the value holds another alternative.
  EmptyType AsEmptyType() const;
  StringView AsString() const;
  long long AsInt64() const;
  DateTime AsDateTime() const;
  EmptyType AsEmptyTypeUnchecked() const noexcept { return EmptyType(); }
  StringView AsStringUnchecked() const noexcept {
    return StringView(payload_.text->text.data(), payload_.text->text.size());
  }
  long long AsInt64Unchecked() const noexcept { return payload_.integer; }
  DateTime AsDateTimeUnchecked() const noexcept { return DateTimeFromTicks(payload_.ticks); }

  bool operator==(const LogRecordAttrVal& other) const noexcept;
  bool operator!=(const LogRecordAttrVal& other) const noexcept { return !(*this == other); }
  // Texts order by their view's order; other values by alternative, then
  // content.
  bool operator<(const LogRecordAttrVal& other) const noexcept;

 private:
  union Payload {
    detail::SharedAttrText* text;
    long long integer;
    std::int64_t ticks;
  };
  Payload payload_{};
  unsigned char index_ = kNone;
};

// Hash of a wide string: the standard library's string hash.
struct VURI_EXPORT LogRecordAttrValHasher {
  std::size_t operator()(const std::wstring& text) const noexcept { return std::hash<std::wstring>()(text); }
};

namespace detail {
struct AttrEntry {
  std::int32_t key;
  LogRecordAttrVal value;
  bool set;
};

// A sorted attribute map with its reference count.
struct AttrMap {
  std::atomic<long> refs{1};
  std::vector<AttrEntry> entries;
};
}  // namespace detail

// A copy-on-write handle to an attribute map. Entries whose flag is clear
// count as absent but keep their key and last value, so a pooled map is
// refilled without allocating.
class VURI_EXPORT LogRecordAttrs {
 public:
  // Takes the most recently pooled map, or a new empty one.
  LogRecordAttrs();
  LogRecordAttrs(const LogRecordAttrs& other) noexcept;
  LogRecordAttrs(LogRecordAttrs&& other) noexcept : map_(other.map_) { other.map_ = nullptr; }
  LogRecordAttrs& operator=(const LogRecordAttrs& other) noexcept;
  LogRecordAttrs& operator=(LogRecordAttrs&& other) noexcept;
  // Gives a map held only here back to the pool (cleared), or frees it.
  ~LogRecordAttrs();

  // Sets the disabled flag, then empties the pool. Never undone.
  static void DisableObjectPool();
  static void ClearObjectPool();
  // The number of maps waiting in the pool (tests).
  static std::size_t PooledCount();

  bool IsSet(int key) const noexcept;
  std::size_t Count() const noexcept;
  // The value of a set key, or vuri::Exception "LogRecordAttrs::Get: Cannot
  // find value for key <key>".
  const LogRecordAttrVal& Get(int key) const;
  const LogRecordAttrVal* TryGet(int key) const noexcept;
  // The key's value for writing, marked set; a new entry holds no value, an
  // existing one keeps the value it holds.
  LogRecordAttrVal& GetOrConstruct(int key);
  void Erase(int key);
  void Reset();
  // Copies every set attribute of |other| in, replacing values here.
  void Set(const LogRecordAttrs& other);
  // Copies the set attributes of |other| whose keys are not set here.
  void AddDataFrom(const LogRecordAttrs& other);

  bool operator==(const LogRecordAttrs& other) const noexcept;
  bool operator!=(const LogRecordAttrs& other) const noexcept { return !(*this == other); }

  // Calls |f(key, value)| for every set attribute in ascending key order.
  template <class F>
  void ForEach(F&& f) const {
    if (map_ == nullptr) return;
    for (const detail::AttrEntry& e : map_->entries) {
      if (e.set) f(static_cast<int>(e.key), e.value);
    }
  }

  // Whether this handle shares its map with |other| (tests).
  bool SharesMapWith(const LogRecordAttrs& other) const noexcept { return map_ == other.map_; }

 private:
  void MakePrivate();
  void Release() noexcept;
  const detail::AttrEntry* Find(int key) const noexcept;

  detail::AttrMap* map_;
};

// A message and its attributes.
class VURI_EXPORT LogRecord {
 public:
  static constexpr int kTypeKey = 82;
  static constexpr int kLevelKey = 83;

  LogRecord() = default;
  explicit LogRecord(const wchar_t* message) : msg_(message ? message : L"") {}
  LogRecord(const wchar_t* message, LogRecordAttrs&& attrs)
      : attrs_(std::move(attrs)), msg_(message ? message : L"") {}
  explicit LogRecord(std::wstring&& message) noexcept : msg_(std::move(message)) {}
  LogRecord(std::wstring&& message, LogRecordAttrs&& attrs) noexcept
      : attrs_(std::move(attrs)), msg_(std::move(message)) {}
  explicit LogRecord(const std::wstring& message) : msg_(message) {}
  LogRecord(const std::wstring& message, const LogRecordAttrs& attrs) : attrs_(attrs), msg_(message) {}
  LogRecord(LogRecord&& other) noexcept : LogRecord() { Swap(other); }
  LogRecord& operator=(LogRecord&& other) noexcept {
    Swap(other);
    return *this;
  }
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;

  // A record that shares |source|'s attribute map and copies its message.
  static LogRecord Clone(const LogRecord& source) { return LogRecord(source.msg_, source.attrs_); }

  // The value of a set key, or a process-wide empty value. Never throws.
  const LogRecordAttrVal& GetAttr(int key) const noexcept;
  const LogRecordAttrs& Attrs() const noexcept { return attrs_; }
  LogRecordAttrs& Attrs() noexcept { return attrs_; }
  const std::wstring& Msg() const noexcept { return msg_; }

  void SetMsg(std::wstring&& message) noexcept { msg_.swap(message); }
  void SetMsg(const std::wstring& message) { msg_ = message; }
  void SetAttrs(LogRecordAttrs&& attrs) noexcept { std::swap(attrs_, attrs); }
  void SetAttrs(const LogRecordAttrs& attrs) noexcept { attrs_ = attrs; }

  // The integer under key 82 (low 32 bits), else 1. Never throws.
  int Type() const noexcept;
  // The integer under key 83 (low 32 bits), else 2. Never throws.
  LogLevel GetLogLevel() const noexcept;
  void SetLogLevel(LogLevel level);

  bool operator==(const LogRecord& other) const noexcept { return msg_ == other.msg_ && attrs_ == other.attrs_; }
  bool operator!=(const LogRecord& other) const noexcept { return !(*this == other); }

 private:
  void Swap(LogRecord& other) noexcept {
    std::swap(attrs_, other.attrs_);
    msg_.swap(other.msg_);
  }

  LogRecordAttrs attrs_;
  std::wstring msg_;
};

VURI_EXPORT extern const LogRecordAttrVal ERROR_VAL;
VURI_EXPORT extern const LogRecordAttrVal INFO_VAL;
VURI_EXPORT extern const LogRecordAttrVal WARNING_VAL;
VURI_EXPORT extern const LogRecordAttrVal EMPTY_VAL;

}  // namespace logging

// The text form of an attribute value: text unchanged, date-time as
// "%H:%M:%S.%f", integer in decimal, empty and nothing as empty text.
VURI_EXPORT std::wstring ToString(const logging::LogRecordAttrVal& value);

template <>
struct VURI_EXPORT Stringify<logging::LogRecordAttrVal> {
  static void ToString(const Allocator<wchar_t>& a, const logging::LogRecordAttrVal& value);
};

namespace bs {

// The binary form of an older-interface record: message, count of set
// attributes, then key, type tag and payload of each in key order. |flag|
// selects the text form of attribute texts (and of the message when the
// UTF-8 setting is on): set, 8-bit (UTF-8 with a marker byte, or CP1251);
// clear, 4-byte characters.
template <>
struct VURI_EXPORT BinarySerialization<logging::LogRecord> {
  static AbstractOStream& ImplSerialize(AbstractOStream& s, const logging::LogRecord& record, bool flag = false);
  // The message is replaced first; the attribute set only when every
  // attribute was read (more than 200, or an unknown tag, throws).
  static AbstractIStream& ImplDeserialize(AbstractIStream& s, logging::LogRecord& record, bool flag = false);
};

}  // namespace bs
}  // namespace vuri
