#include "base/log/attribute_record.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/log/binary_package.h"
#include "base/strings/format.h"

namespace vuri {
namespace logging {
namespace {

using detail::AttrEntry;
using detail::AttrMap;
using detail::SharedAttrText;

[[noreturn]] void ThrowMismatch() { throw Exception(-1, L"Variant type mismatch"); }

void ReleaseText(SharedAttrText* text) noexcept {
  if (text != nullptr && text->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete text;
}

SharedAttrText* NewText(StringView text) {
  auto* block = new SharedAttrText();
  try {
    block->text.assign(text.data(), text.size());
  } catch (...) {
    delete block;
    throw;
  }
  return block;
}

// The process-wide pool of cleared maps.
constexpr std::size_t kPoolLimit = 3000;

struct MapPool {
  std::mutex mutex;
  std::vector<AttrMap*> maps;
};

MapPool& Pool() {
  static auto* pool = new MapPool();
  return *pool;
}

// Read and written without the pool's mutex.
std::atomic<bool> g_pool_disabled{false};

AttrMap* TakeMap() {
  if (!g_pool_disabled.load(std::memory_order_relaxed)) {
    MapPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.maps.empty()) {
      AttrMap* map = pool.maps.back();
      pool.maps.pop_back();
      return map;
    }
  }
  return new AttrMap();
}

void EmptyPool() {
  std::vector<AttrMap*> maps;
  {
    MapPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    maps.swap(pool.maps);
  }
  for (AttrMap* map : maps) delete map;
}

bool EntryLess(const AttrEntry& e, int key) { return e.key < key; }

}  // namespace

// ---- LogRecordAttrVal --------------------------------------------------

LogRecordAttrVal::LogRecordAttrVal(StringView text) : index_(kNone) {
  payload_.text = NewText(text);
  index_ = kText;
}

LogRecordAttrVal::LogRecordAttrVal(const LogRecordAttrVal& other) noexcept
    : payload_(other.payload_), index_(other.index_) {
  if (index_ == kText) payload_.text->refs.fetch_add(1, std::memory_order_relaxed);
}

LogRecordAttrVal::LogRecordAttrVal(LogRecordAttrVal&& other) noexcept : payload_(other.payload_), index_(other.index_) {
  other.index_ = kNone;
}

LogRecordAttrVal& LogRecordAttrVal::operator=(const LogRecordAttrVal& other) noexcept {
  if (this == &other) return *this;
  if (other.index_ == kText) other.payload_.text->refs.fetch_add(1, std::memory_order_relaxed);
  Reset();
  payload_ = other.payload_;
  index_ = other.index_;
  return *this;
}

LogRecordAttrVal& LogRecordAttrVal::operator=(LogRecordAttrVal&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  payload_ = other.payload_;
  index_ = other.index_;
  other.index_ = kNone;
  return *this;
}

LogRecordAttrVal& LogRecordAttrVal::operator=(EmptyType) noexcept {
  Reset();
  index_ = kEmpty;
  return *this;
}

LogRecordAttrVal& LogRecordAttrVal::operator=(StringView text) {
  if (index_ == kText && payload_.text->refs.load(std::memory_order_acquire) == 1) {
    StackString<32>& own = payload_.text->text;
    const bool aliases = text.data() >= own.data() && text.data() <= own.data() + own.size();
    if (!aliases) {
      try {
        own.assign(text.data(), text.size());
      } catch (...) {
        Reset();
        throw;
      }
      return *this;
    }
  }
  SharedAttrText* block = nullptr;
  try {
    block = NewText(text);
  } catch (...) {
    Reset();
    throw;
  }
  Reset();
  payload_.text = block;
  index_ = kText;
  return *this;
}

LogRecordAttrVal& LogRecordAttrVal::operator=(long long value) noexcept {
  Reset();
  payload_.integer = value;
  index_ = kInt;
  return *this;
}

LogRecordAttrVal& LogRecordAttrVal::operator=(const DateTime& value) noexcept {
  Reset();
  payload_.ticks = value.Ticks();
  index_ = kDateTime;
  return *this;
}

void LogRecordAttrVal::Reset() noexcept {
  if (index_ == kText) ReleaseText(payload_.text);
  index_ = kNone;
}

int LogRecordAttrVal::Type() const noexcept {
  switch (index_) {
    case kText:
      return 0;
    case kInt:
      return 1;
    case kDateTime:
      return 2;
    case kEmpty:
      return 3;
    default:
      return -1;
  }
}

EmptyType LogRecordAttrVal::AsEmptyType() const {
  if (index_ != kEmpty) ThrowMismatch();
  return EmptyType();
}

StringView LogRecordAttrVal::AsString() const {
  if (index_ != kText) ThrowMismatch();
  return AsStringUnchecked();
}

long long LogRecordAttrVal::AsInt64() const {
  if (index_ != kInt) ThrowMismatch();
  return payload_.integer;
}

DateTime LogRecordAttrVal::AsDateTime() const {
  if (index_ != kDateTime) ThrowMismatch();
  return AsDateTimeUnchecked();
}

bool LogRecordAttrVal::operator==(const LogRecordAttrVal& other) const noexcept {
  if (index_ != other.index_) return false;
  switch (index_) {
    case kText:
      return AsStringUnchecked() == other.AsStringUnchecked();
    case kInt:
      return payload_.integer == other.payload_.integer;
    case kDateTime:
      return payload_.ticks == other.payload_.ticks;
    default:
      return true;
  }
}

bool LogRecordAttrVal::operator<(const LogRecordAttrVal& other) const noexcept {
  if (index_ != other.index_) return index_ < other.index_;
  switch (index_) {
    case kText:
      return AsStringUnchecked() < other.AsStringUnchecked();
    case kInt:
      return payload_.integer < other.payload_.integer;
    case kDateTime:
      return payload_.ticks < other.payload_.ticks;
    default:
      return false;
  }
}

// ---- LogRecordAttrs ----------------------------------------------------

LogRecordAttrs::LogRecordAttrs() : map_(TakeMap()) {}

LogRecordAttrs::LogRecordAttrs(const LogRecordAttrs& other) noexcept : map_(other.map_) {
  if (map_ != nullptr) map_->refs.fetch_add(1, std::memory_order_relaxed);
}

LogRecordAttrs& LogRecordAttrs::operator=(const LogRecordAttrs& other) noexcept {
  if (map_ == other.map_) return *this;
  if (other.map_ != nullptr) other.map_->refs.fetch_add(1, std::memory_order_relaxed);
  Release();
  map_ = other.map_;
  return *this;
}

LogRecordAttrs& LogRecordAttrs::operator=(LogRecordAttrs&& other) noexcept {
  if (this == &other) return *this;
  Release();
  map_ = other.map_;
  other.map_ = nullptr;
  return *this;
}

LogRecordAttrs::~LogRecordAttrs() { Release(); }

void LogRecordAttrs::Release() noexcept {
  AttrMap* map = map_;
  map_ = nullptr;
  if (map == nullptr || map->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (!g_pool_disabled.load(std::memory_order_relaxed)) {
    for (AttrEntry& e : map->entries) e.set = false;
    map->refs.store(1, std::memory_order_relaxed);
    try {
      MapPool& pool = Pool();
      std::lock_guard<std::mutex> lock(pool.mutex);
      if (pool.maps.size() < kPoolLimit) {
        pool.maps.push_back(map);
        return;
      }
    } catch (...) {
    }
  }
  delete map;
}

void LogRecordAttrs::DisableObjectPool() {
  g_pool_disabled.store(true, std::memory_order_relaxed);
  EmptyPool();
}

void LogRecordAttrs::ClearObjectPool() { EmptyPool(); }

std::size_t LogRecordAttrs::PooledCount() {
  MapPool& pool = Pool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.maps.size();
}

void LogRecordAttrs::MakePrivate() {
  if (map_ == nullptr) {
    map_ = TakeMap();
    return;
  }
  if (map_->refs.load(std::memory_order_acquire) == 1) return;
  auto* copy = new AttrMap();
  try {
    copy->entries.reserve(map_->entries.size());
    copy->entries = map_->entries;
  } catch (...) {
    delete copy;
    throw;
  }
  Release();
  map_ = copy;
}

const AttrEntry* LogRecordAttrs::Find(int key) const noexcept {
  if (map_ == nullptr) return nullptr;
  const auto& entries = map_->entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), key, EntryLess);
  if (it == entries.end() || it->key != key || !it->set) return nullptr;
  return &*it;
}

bool LogRecordAttrs::IsSet(int key) const noexcept { return Find(key) != nullptr; }

std::size_t LogRecordAttrs::Count() const noexcept {
  if (map_ == nullptr) return 0;
  std::size_t n = 0;
  for (const AttrEntry& e : map_->entries) n += e.set ? 1 : 0;
  return n;
}

const LogRecordAttrVal& LogRecordAttrs::Get(int key) const {
  const AttrEntry* e = Find(key);
  if (e == nullptr) {
    throw Exception(L"LogRecordAttrs::Get: Cannot find value for key " + std::to_wstring(key));
  }
  return e->value;
}

const LogRecordAttrVal* LogRecordAttrs::TryGet(int key) const noexcept {
  const AttrEntry* e = Find(key);
  return e != nullptr ? &e->value : nullptr;
}

LogRecordAttrVal& LogRecordAttrs::GetOrConstruct(int key) {
  MakePrivate();
  auto& entries = map_->entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), key, EntryLess);
  if (it != entries.end() && it->key == key) {
    it->set = true;
    return it->value;
  }
  it = entries.insert(it, AttrEntry{key, LogRecordAttrVal(), true});
  return it->value;
}

void LogRecordAttrs::Erase(int key) {
  MakePrivate();
  auto& entries = map_->entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), key, EntryLess);
  if (it != entries.end() && it->key == key) it->set = false;
}

void LogRecordAttrs::Reset() {
  MakePrivate();
  for (AttrEntry& e : map_->entries) e.set = false;
}

void LogRecordAttrs::Set(const LogRecordAttrs& other) {
  if (map_ == other.map_) return;
  MakePrivate();
  other.ForEach([this](int key, const LogRecordAttrVal& value) { GetOrConstruct(key) = value; });
}

void LogRecordAttrs::AddDataFrom(const LogRecordAttrs& other) {
  if (map_ == other.map_) return;
  MakePrivate();
  other.ForEach([this](int key, const LogRecordAttrVal& value) {
    if (!IsSet(key)) GetOrConstruct(key) = value;
  });
}

bool LogRecordAttrs::operator==(const LogRecordAttrs& other) const noexcept {
  if (map_ == other.map_) return true;
  static const std::vector<AttrEntry> kNoEntries;
  const auto& a = map_ != nullptr ? map_->entries : kNoEntries;
  const auto& b = other.map_ != nullptr ? other.map_->entries : kNoEntries;
  auto ia = a.begin();
  auto ib = b.begin();
  while (true) {
    while (ia != a.end() && !ia->set) ++ia;
    while (ib != b.end() && !ib->set) ++ib;
    if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
    if (ia->key != ib->key || ia->value != ib->value) return false;
    ++ia;
    ++ib;
  }
}

// ---- LogRecord ---------------------------------------------------------

const LogRecordAttrVal& LogRecord::GetAttr(int key) const noexcept {
  static const LogRecordAttrVal kMissing{EmptyType()};
  const LogRecordAttrVal* value = attrs_.TryGet(key);
  return value != nullptr ? *value : kMissing;
}

int LogRecord::Type() const noexcept {
  const LogRecordAttrVal* value = attrs_.TryGet(kTypeKey);
  if (value == nullptr || value->Type() != 1) return 1;
  return static_cast<std::int32_t>(value->AsInt64Unchecked());
}

LogLevel LogRecord::GetLogLevel() const noexcept {
  const LogRecordAttrVal* value = attrs_.TryGet(kLevelKey);
  // SetLogLevel always stores an integer; anything else reads as the default.
  if (value == nullptr || value->Type() != 1) return kLogStandard;
  return static_cast<LogLevel>(static_cast<std::int32_t>(value->AsInt64Unchecked()));
}

void LogRecord::SetLogLevel(LogLevel level) {
  attrs_.GetOrConstruct(kLevelKey) = static_cast<long long>(level);
}

const LogRecordAttrVal ERROR_VAL(StringView(L"ERROR"));
const LogRecordAttrVal INFO_VAL(StringView(L"INFO"));
const LogRecordAttrVal WARNING_VAL(StringView(L"WARNING"));
const LogRecordAttrVal EMPTY_VAL{EmptyType()};

}  // namespace logging

std::wstring ToString(const logging::LogRecordAttrVal& value) {
  switch (value.Type()) {
    case 0:
      return value.AsStringUnchecked().to_string();
    case 1:
      return std::to_wstring(value.AsInt64Unchecked());
    case 2:
      return value.AsDateTimeUnchecked().ToString(L"%H:%M:%S.%f");
    default:
      return std::wstring();
  }
}

void Stringify<logging::LogRecordAttrVal>::ToString(const Allocator<wchar_t>& a,
                                                    const logging::LogRecordAttrVal& value) {
  if (value.Type() == 0) {
    const StringView text = value.AsStringUnchecked();
    a.Write(text.data(), text.size());
    return;
  }
  const std::wstring text = vuri::ToString(value);
  a.Write(text.data(), text.size());
}

namespace bs {
namespace {

constexpr unsigned char kUtf8Marker = 0x98;
constexpr std::uint32_t kMaxAttributes = 200;

void WriteBytes(AbstractOStream& s, const std::string& bytes) {
  WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(bytes.size()));
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// Reads n bytes in chunks, so that a damaged length fails at the end of the
// data instead of reserving its full size first.
std::string ReadBytes(AbstractIStream& s, std::uint32_t n) {
  std::string bytes;
  constexpr std::uint32_t kChunk = 65536;
  while (bytes.size() < n) {
    const std::size_t take = std::min<std::size_t>(kChunk, n - bytes.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + take);
    s.Read(&bytes[at], static_cast<unsigned long>(take));
  }
  return bytes;
}

// The 8-bit or 4-byte text form of a wide text; the 8-bit form is strict.
void WriteWideText(AbstractOStream& s, StringView text, bool eight_bit) {
  if (!eight_bit) {
    WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(text.size() * 4));
    for (wchar_t c : text) WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(c));
    return;
  }
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  if (log::detail::UseUtf8BinaryText()) {
    EncodeString<Encoding::UTF8>(out, text.data(), static_cast<std::size_t>(text.size()), ExceptionThrowPolicy{});
    bytes.push_back(static_cast<char>(kUtf8Marker));
  } else {
    EncodeString<Encoding::CP1251>(out, text.data(), static_cast<std::size_t>(text.size()), ExceptionThrowPolicy{});
  }
  WriteBytes(s, bytes);
}

// Strict decoding of the 8-bit form: UTF-8 before a final marker byte,
// otherwise CP1251.
std::wstring DecodeStrict(const std::string& bytes) {
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  if (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == kUtf8Marker) {
    DecodeString<Encoding::UTF8>(out, bytes.data(), bytes.size() - 1, ExceptionThrowPolicy{});
  } else {
    DecodeString<Encoding::CP1251>(out, bytes.data(), bytes.size(), ExceptionThrowPolicy{});
  }
  return text;
}

std::wstring ReadWideText(AbstractIStream& s, bool eight_bit) {
  const std::uint32_t n = ReadLE<std::uint32_t>(s);
  if (eight_bit) return DecodeStrict(ReadBytes(s, n));
  if (n % 4 != 0) {
    throw Exception(L"Неверная длина строки (" + std::to_wstring(n) +
                    L" байт) в сериализованном logging::LogRecord");
  }
  const std::string bytes = ReadBytes(s, n);
  std::wstring text(n / 4, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = 0;
    for (int k = 0; k < 4; ++k) c |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i * 4 + k])) << (8 * k);
    text[i] = static_cast<wchar_t>(c);
  }
  return text;
}

}  // namespace

AbstractOStream& BinarySerialization<logging::LogRecord>::ImplSerialize(AbstractOStream& s,
                                                                         const logging::LogRecord& record, bool flag) {
  const std::wstring& message = record.Msg();
  if (log::detail::UseUtf8BinaryText()) {
    WriteWideText(s, StringView(message.data(), message.size()), flag);
  } else {
    std::string bytes;
    StlContainerAllocator<std::string> out(bytes);
    EncodeString<Encoding::CP1251>(out, message.data(), message.size(), vuri::detail::BaseReplacePolicy<char>{'?'});
    WriteBytes(s, bytes);
  }
  const logging::LogRecordAttrs& attrs = record.Attrs();
  WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(attrs.Count()));
  attrs.ForEach([&](int key, const logging::LogRecordAttrVal& value) {
    WriteLE<std::int32_t>(s, key);
    WriteLE<std::int32_t>(s, value.Type());
    switch (value.Type()) {
      case 0:
        WriteWideText(s, value.AsStringUnchecked(), flag);
        break;
      case 1:
        WriteLE<std::int64_t>(s, value.AsInt64Unchecked());
        break;
      case 2:
        BinarySerialization<DateTime>::ImplSerialize(s, value.AsDateTimeUnchecked());
        break;
      default:
        break;
    }
  });
  return s;
}

AbstractIStream& BinarySerialization<logging::LogRecord>::ImplDeserialize(AbstractIStream& s,
                                                                           logging::LogRecord& record, bool flag) {
  const std::string message_bytes = ReadBytes(s, ReadLE<std::uint32_t>(s));
  std::wstring message;
  try {
    message = DecodeStrict(message_bytes);
  } catch (const EncodeException&) {
    message.clear();
    StlContainerAllocator<std::wstring> out(message);
    DecodeString<Encoding::CP1251>(out, message_bytes.data(), message_bytes.size(),
                                   vuri::detail::BaseReplacePolicy<wchar_t>{0xFFFD});
  }
  record.SetMsg(std::move(message));

  logging::LogRecordAttrs fresh;
  fresh.Reset();
  const std::uint32_t count = ReadLE<std::uint32_t>(s);
  if (count > kMaxAttributes) {
    throw Exception(Format(L"Слишком много атрибутов (0x%1%) в сериализованном logging::LogRecord, "
                           L"возможно нарушение формата",
                           Hexified(count)));
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t key = ReadLE<std::int32_t>(s);
    const std::uint32_t tag = ReadLE<std::uint32_t>(s);
    switch (tag) {
      case 0:
        fresh.GetOrConstruct(key) = StringView(ReadWideText(s, flag));
        break;
      case 1:
        fresh.GetOrConstruct(key) = static_cast<long long>(ReadLE<std::int64_t>(s));
        break;
      case 2: {
        DateTime value;
        BinarySerialization<DateTime>::ImplDeserialize(s, value);
        fresh.GetOrConstruct(key) = value;
        break;
      }
      case 3:
        fresh.GetOrConstruct(key) = EmptyType();
        break;
      default:
        throw Exception(
            Format(L"Неверный тип атрибута (0x%1%) в сериализованном logging::LogRecord", Hexified(tag)));
    }
  }
  record.SetAttrs(std::move(fresh));
  return s;
}

}  // namespace bs
}  // namespace vuri
