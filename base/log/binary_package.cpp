#include "base/log/binary_package.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <boost/regex.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/codecs/utf8_basic.h"
#include "base/log/error_log.h"
#include "base/log/log_clock.h"
#include "base/log/log_settings.h"

namespace vuri {
namespace log {
namespace detail {
namespace {

// -1 not read yet, 0 CP1251, 1 UTF-8 with the marker byte.
std::atomic<int> g_text_choice{-1};

}  // namespace

bool UseUtf8BinaryText() {
  int choice = g_text_choice.load(std::memory_order_relaxed);
  if (choice < 0) {
    choice = CurrentLogSettings()->Utf8BinarySerialization() ? 1 : 0;
    g_text_choice.store(choice, std::memory_order_relaxed);
  }
  return choice == 1;
}

void ResetBinaryTextEncodingChoice() noexcept { g_text_choice.store(-1); }

}  // namespace detail

namespace {

using bs::ReadLE;
using bs::WriteLE;

constexpr unsigned char kUtf8Marker = 0x98;

void WriteText(bs::AbstractOStream& s, StringView text) {
  std::string bytes;
  if (detail::UseUtf8BinaryText()) {
    vuri::detail::AppendUtf8Replacing(text, bytes);
    bytes.push_back(static_cast<char>(kUtf8Marker));
  } else {
    StlContainerAllocator<std::string> out(bytes);
    EncodeString<Encoding::CP1251>(out, text.data(), static_cast<std::size_t>(text.size()),
                                   vuri::detail::BaseReplacePolicy<char>{'?'});
  }
  WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(bytes.size()));
  s.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// Bytes are taken a piece at a time: memory grows with the bytes that are
// really there, never with what a damaged length field claims.
constexpr std::size_t kReadPiece = 65536;

std::wstring ReadText(bs::AbstractIStream& s) {
  const std::uint32_t n = ReadLE<std::uint32_t>(s);
  if (n > kMaxPackageRecordSize) {
    vuri::detail::ThrowError(L"Длина текста " + std::to_wstring(n) + L" больше предельной длины записи");
  }
  std::string bytes;
  while (bytes.size() < n) {
    const std::size_t done = bytes.size();
    const std::size_t piece = std::min<std::size_t>(kReadPiece, n - done);
    bytes.resize(done + piece);
    s.Read(&bytes[done], static_cast<unsigned long>(piece));
  }
  std::wstring text;
  if (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == kUtf8Marker) {
    text += DecodeExceptionMessage(BinaryStringView(bytes.data(), bytes.size() - 1));
  } else if (!bytes.empty()) {
    StlContainerAllocator<std::wstring> out(text);
    DecodeString<Encoding::CP1251>(out, bytes.data(), bytes.size(), vuri::detail::BaseReplacePolicy<wchar_t>{0xFFFD});
  }
  return text;
}

template <class S>
StringView View(const S& s) {
  return StringView(s.data(), s.size());
}

void Tag(bs::AbstractOStream& s, unsigned char tag) { s.Write(reinterpret_cast<const char*>(&tag), 1); }

void WriteUuid(bs::AbstractOStream& s, const boost::uuids::uuid& uuid) {
  s.Write(reinterpret_cast<const char*>(uuid.data), 16);
}

boost::uuids::uuid ReadUuid(bs::AbstractIStream& s) {
  boost::uuids::uuid uuid{};
  s.Read(reinterpret_cast<char*>(uuid.data), 16);
  return uuid;
}

std::wstring LockNameOf(const std::string& normalized) {
  std::string name;
  if (!normalized.empty() && normalized.front() == '/') name = "/";
  std::size_t start = 0;
  while (start <= normalized.size()) {
    std::size_t end = normalized.find('/', start);
    if (end == std::string::npos) end = normalized.size();
    name.append(normalized, start, end - start);
    start = end + 1;
  }
  return detail::PathToWide(name);
}

// The folder-level lock; throws when it cannot be taken at once.
std::unique_ptr<detail::NamedLock> FolderLock(const std::string& folder) {
  const std::wstring name = detail::PathToWide(detail::NormalizePath(folder));
  auto lock = detail::TryNamedLock(name);
  if (!lock) {
    vuri::detail::ThrowError(L"Не удалось создать мьютекс с именем \"" + name + L"\". timeout was reached");
  }
  return lock;
}

const boost::regex& PackagePattern() {
  static const boost::regex* pattern = new boost::regex(".*\\.logpack2$");
  return *pattern;
}

bool ParsePackageTime(const std::string& stem, std::int64_t& local_micros) {
  static const boost::regex pattern("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2})(\\d{2})(\\d{2})(?:\\.(\\d{3}|\\d{6}))?$");
  boost::smatch m;
  if (!boost::regex_match(stem, m, pattern)) return false;
  auto num = [&m](int i) { return std::atoi(m[i].str().c_str()); };
  if (!IsValidCivilDate(num(1), num(2), num(3)) || num(4) > 23 || num(5) > 59 || num(6) > 59) return false;
  std::int64_t fraction = 0;
  if (m[7].matched) {
    fraction = std::atoll(m[7].str().c_str());
    if (m[7].length() == 3) fraction *= 1000;
  }
  local_micros = LocalMidnight(num(1), num(2), num(3)) + ((num(4) * 60LL + num(5)) * 60 + num(6)) * 1000000LL + fraction;
  return true;
}

}  // namespace

std::string BinaryPackageName(std::int64_t local_micros, std::uint64_t n) {
  const CivilTime t = BreakDownLocalTime(local_micros);
  char text[96];
  int len = std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour,
                          t.minute, t.second);
  if (t.microsecond != 0) {
    if (t.microsecond % 1000 == 0) {
      len += std::snprintf(text + len, sizeof(text) - len, ".%03d", t.microsecond / 1000);
    } else {
      len += std::snprintf(text + len, sizeof(text) - len, ".%06d", t.microsecond);
    }
  }
  std::snprintf(text + len, sizeof(text) - len, "-%llu.logpack2", static_cast<unsigned long long>(n));
  return text;
}

// ---- BinaryFileSink ------------------------------------------------------------

BinaryFileSink::BinaryFileSink(const std::string& path) : path_(detail::NormalizePath(path)) {
  lock_ = detail::TryNamedLock(LockNameOf(path_));
  if (lock_) file_.open(path_, std::ios::binary | std::ios::trunc | std::ios::out);
}

BinaryFileSink::~BinaryFileSink() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (file_.is_open()) file_.close();
  lock_.reset();
}

bool BinaryFileSink::IsValid() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return file_.is_open() && file_.good();
}

void BinaryFileSink::Send(const LogRecord& record) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!file_.is_open() || !file_.good() || record.IsEmpty()) return;
  try {
    bs::MemoryStream encoded(256);
    bs::BinarySerialization<LogRecord>::ImplSerialize(encoded, record);
    if (encoded.Buffer().size() > kMaxPackageRecordSize) {
      // Cut the message so that the reader accepts the frame.
      LogRecord cut = record.Clone();
      std::uint64_t length = record.Message().size();
      while (encoded.Buffer().size() > kMaxPackageRecordSize && length > 0) {
        const std::uint64_t excess = encoded.Buffer().size() - kMaxPackageRecordSize;
        length = length > excess + 8 ? length - excess - 8 : 0;
        cut.TruncateMessage(length);
        encoded = bs::MemoryStream(256);
        bs::BinarySerialization<LogRecord>::ImplSerialize(encoded, cut);
      }
      if (encoded.Buffer().size() > kMaxPackageRecordSize) {
        WarningMsg(StringView(L"Запись логов не помещается в пакет и пропущена: " + detail::PathToWide(path_)));
        return;
      }
      WarningMsg(StringView(L"Сообщение записи логов обрезано до " + std::to_wstring(length) +
                            L" символов, чтобы запись поместилась в пакет " + detail::PathToWide(path_)));
    }
    const std::string& bytes = encoded.Buffer();
    char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>(static_cast<std::uint64_t>(bytes.size()) >> (8 * i));
    file_.write(length, 8);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (...) {
  }
}

void BinaryFileSink::Send(LogRecord&& record) { Send(static_cast<const LogRecord&>(record)); }

std::unique_ptr<BinaryFileSink> BinaryFileSink::CreateNewInFolder(const std::string& folder) {
  const std::string normalized = detail::NormalizePath(folder);
  auto lock = FolderLock(normalized);
  detail::CreateDirs(normalized);
  for (std::uint64_t n = 0;; ++n) {
    const std::string path = detail::JoinPath(normalized, BinaryPackageName(LocalNowMicros(), n));
    if (detail::PathExists(path)) continue;
    return std::make_unique<BinaryFileSink>(path);
  }
}

bool BinaryFileSink::DeleteOldInFolder(const std::string& folder, const DateTimeDelta& max_age,
                                       std::uint64_t max_count) {
  if (!(max_age > DateTimeDelta()) || max_count == 0) return false;
  const std::string normalized = detail::NormalizePath(folder);
  auto lock = FolderLock(normalized);
  if (!detail::IsDirectory(normalized)) return false;
  const DateTime now = LocalDateTimeOf(LocalNowMicros());
  std::vector<std::string> old;
  for (const std::string& path : detail::ListEntries(normalized, detail::EntryType::File, PackagePattern())) {
    std::string stem = detail::FileNameOf(path);
    stem.resize(stem.size() - std::string(".logpack2").size());
    const auto dash = stem.rfind('-');
    if (dash != std::string::npos) stem.resize(dash);
    std::int64_t made = 0;
    if (!ParsePackageTime(stem, made)) continue;
    if (now - LocalDateTimeOf(made) >= max_age) old.push_back(path);
    if (old.size() >= max_count) break;
  }
  bool deleted = false;
  for (const std::string& path : old) deleted = detail::RemoveFile(path) || deleted;
  return deleted;
}

// ---- BinaryFileSource ----------------------------------------------------------

struct BinaryFileSource::Reader {
  std::unique_ptr<detail::NamedLock> lock;
  std::ifstream file;
  std::string path;
  bool cleanEnd = false;
  bool damaged = false;
};

BinaryFileSource::BinaryFileSource(const std::string& path) : reader_(std::make_unique<Reader>()) {
  reader_->path = detail::NormalizePath(path);
  reader_->lock = detail::TryNamedLock(LockNameOf(reader_->path));
  if (reader_->lock) reader_->file.open(reader_->path, std::ios::binary | std::ios::in);
}

BinaryFileSource::~BinaryFileSource() {
  if (!reader_) return;
  if (reader_->file.is_open()) {
    reader_->file.close();
    if (reader_->cleanEnd && !reader_->damaged) {
      detail::RemoveFile(reader_->path);
    } else {
      ErrorMsg(StringView(L"Пакет логов прочитан не до конца или повреждён и оставлен на диске: " +
                          detail::PathToWide(reader_->path)));
    }
  }
  reader_->lock.reset();
}

bool BinaryFileSource::IsValid() const { return reader_ && reader_->file.is_open(); }

std::string BinaryFileSource::Path() const { return reader_ ? reader_->path : std::string(); }

bool BinaryFileSource::ReadToCleanEnd() const { return reader_ && reader_->cleanEnd && !reader_->damaged; }

namespace detail {

PackageFrame ReadPackageRecord(std::istream& in, LogRecord& record) {
  record = LogRecord();
  char length_bytes[8];
  in.read(length_bytes, 8);
  const std::streamsize got = in.gcount();
  if (got == 0) {
    in.clear();
    return PackageFrame::kEnd;
  }
  if (got < 8) {
    in.clear();
    return PackageFrame::kDamaged;
  }
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= static_cast<std::uint64_t>(static_cast<unsigned char>(length_bytes[i])) << (8 * i);
  if (length == 0 || length > kMaxPackageRecordSize) {
    ErrorMsg(StringView(L"Не удалось десериализовать запись логов из потока: неверная длина записи " +
                        std::to_wstring(length)));
    return PackageFrame::kDamaged;
  }
  std::string bytes;
  while (bytes.size() < length && in) {
    const std::size_t done = bytes.size();
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, length - done));
    bytes.resize(done + piece);
    in.read(&bytes[done], static_cast<std::streamsize>(piece));
    bytes.resize(done + static_cast<std::size_t>(in.gcount()));
  }
  if (bytes.size() != length) {
    in.clear();
    ErrorMsg(StringView(L"Не удалось десериализовать запись логов из потока: запись обрывается"));
    return PackageFrame::kDamaged;
  }
  try {
    bs::DataBufStream stream(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    bs::BinarySerialization<LogRecord>::ImplDeserialize(stream, record);
    return PackageFrame::kRecord;
  } catch (const Exception& e) {
    ErrorMsg(StringView(L"Не удалось десериализовать запись логов из потока: " + e.ErrorMessage()));
  } catch (const std::exception& e) {
    ErrorMsg(StringView(L"Не удалось десериализовать запись логов из потока: " + DecodeFromASCII(e.what())));
  } catch (...) {
    ErrorMsg(StringView(L"Не удалось десериализовать запись логов из потока."));
  }
  record = LogRecord();
  return PackageFrame::kDamaged;
}

}  // namespace detail

LogRecord BinaryFileSource::ReadNext() {
  if (!IsValid()) return LogRecord();
  LogRecord record;
  switch (detail::ReadPackageRecord(reader_->file, record)) {
    case detail::PackageFrame::kRecord: return record;
    case detail::PackageFrame::kEnd: reader_->cleanEnd = true; break;
    case detail::PackageFrame::kDamaged: reader_->damaged = true; break;
  }
  return LogRecord();
}

std::vector<LogRecord> BinaryFileSource::ReadAll() { return Read(UINT64_MAX); }

std::vector<LogRecord> BinaryFileSource::Read(std::uint64_t count) {
  std::vector<LogRecord> out;
  while (out.size() < count) {
    LogRecord r = ReadNext();
    if (r.IsEmpty()) break;
    out.push_back(std::move(r));
  }
  return out;
}

BinaryFileSource BinaryFileSource::OpenFreeInFolder(const std::string& folder) {
  const std::string normalized = detail::NormalizePath(folder);
  auto lock = FolderLock(normalized);
  for (const std::string& path : detail::ListEntries(normalized, detail::EntryType::File, PackagePattern())) {
    BinaryFileSource source(path);
    if (source.IsValid()) return source;
  }
  return BinaryFileSource();
}

void DeleteBinaryPackages(const std::string& folder, std::uint64_t max_count) {
  const std::string normalized = detail::NormalizePath(folder);
  auto lock = FolderLock(normalized);
  std::vector<std::string> found = detail::ListEntries(normalized, detail::EntryType::File, PackagePattern());
  if (found.size() > max_count) found.resize(max_count);
  for (const std::string& path : found) {
    // A package no one holds is taken and deleted; a held one is left alone.
    const std::string normalized_path = detail::NormalizePath(path);
    auto package_lock = detail::TryNamedLock(LockNameOf(normalized_path));
    if (package_lock) detail::RemoveFile(normalized_path);
  }
}

}  // namespace log

// ---- Record form -------------------------------------------------------------------

namespace bs {

AbstractOStream& BinarySerialization<log::LogRecord>::ImplSerialize(AbstractOStream& s,
                                                                    const log::LogRecord& record, bool) {
  using namespace log;
  WriteText(s, record.Message());
  const LogTimestamp stamp = record.Timestamp();
  const CivilTime t = BreakDownLocalTime(LocalMicrosOf(stamp.Time));
  Tag(s, 1);
  WriteLE<std::uint16_t>(s, static_cast<std::uint16_t>(t.year));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(t.month));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(t.day));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(t.hour));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(t.minute));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(t.second));
  WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(t.microsecond) * 1000u);
  WriteLE<std::int64_t>(s, stamp.Monotonic);
  WriteLE<std::int16_t>(s, stamp.UtcOffset);
  const ImmutablePtr<GlobalContext>& global = record.GetGlobalContext();
  const ImmutablePtr<ThreadContext>& thread = record.GetThreadContext();
  if (global) {
    Tag(s, 3);
    WriteLE<std::int64_t>(s, global->ProcessId);
  }
  if (thread) {
    Tag(s, 4);
    WriteLE<std::int64_t>(s, thread->ThreadId);
  }
  Tag(s, 5);
  WriteLE<std::uint64_t>(s, record.MemoryUsage());
  Tag(s, 6);
  WriteLE<std::int32_t>(s, record.MessageType());
  Tag(s, 83);
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(record.GetLogLevel()));
  if (thread && thread->ContextId != 0) {
    Tag(s, 7);
    WriteLE<std::uint32_t>(s, static_cast<std::uint32_t>(thread->ContextId));
  }
  if (record.IsTaskFinished()) Tag(s, 8);
  if (const auto period = record.ExecPeriod()) {
    Tag(s, 9);
    WriteLE<std::int64_t>(s, period->Milliseconds);
    WriteLE<std::int64_t>(s, period->Monotonic);
  }
  if (thread && thread->Uuid) {
    Tag(s, 10);
    WriteUuid(s, *thread->Uuid);
  }
  if (thread && thread->RequestUuid) {
    Tag(s, 31);
    WriteUuid(s, *thread->RequestUuid);
  }
  if (!record.UserMessage().empty()) {
    Tag(s, 16);
    WriteText(s, record.UserMessage());
  }
  if (thread && thread->ThreadNumber != 0) {
    Tag(s, 26);
    WriteLE<std::int64_t>(s, thread->ThreadNumber);
  }
  if (record.IsFatalError()) Tag(s, 28);
  if (thread && !thread->MethodName.empty()) {
    Tag(s, 103);
    WriteText(s, View(thread->MethodName));
    WriteLE<std::int64_t>(s, thread->MethodId);
  }
  if (record.IsExternalAccessError()) Tag(s, 32);
  if (record.LogRecordType() != 0) {
    Tag(s, 82);
    WriteLE<std::int32_t>(s, record.LogRecordType());
  }
  if (thread && !thread->FirstLabel.empty()) {
    Tag(s, 101);
    WriteText(s, View(thread->FirstLabel));
  }
  if (thread && !thread->SecondLabel.empty()) {
    Tag(s, 102);
    WriteText(s, View(thread->SecondLabel));
  }
  if (thread && !thread->SessionId.empty()) {
    Tag(s, 104);
    WriteText(s, View(thread->SessionId));
  }
  if (const auto status = record.ResponseStatus()) {
    Tag(s, 105);
    WriteLE<std::int16_t>(s, *status);
  }
  if (thread && thread->ContextCode != 0) {
    Tag(s, 106);
    WriteLE<std::int32_t>(s, thread->ContextCode);
  }
  if (global && !global->ProcessLabel.empty()) {
    Tag(s, 201);
    WriteText(s, View(global->ProcessLabel));
  }
  Tag(s, 0);
  return s;
}

AbstractIStream& BinarySerialization<log::LogRecord>::ImplDeserialize(AbstractIStream& s, log::LogRecord& out,
                                                                      bool) {
  using namespace log;
  LogRecord record = LogRecord::CreateEmpty();
  auto global = std::make_unique<GlobalContext>();
  auto thread = std::make_unique<ThreadContext>();
  record.SetMessage(ReadText(s));
  for (;;) {
    unsigned char tag = 0;
    s.Read(reinterpret_cast<char*>(&tag), 1);
    switch (tag) {
      case 0: {
        record.SetGlobalContext(ImmutablePtr<GlobalContext>(std::move(global)));
        record.SetThreadContext(ImmutablePtr<ThreadContext>(std::move(thread)));
        out = std::move(record);
        return s;
      }
      case 1: {
        const int year = ReadLE<std::uint16_t>(s);
        const int month = ReadLE<std::uint8_t>(s);
        const int day = ReadLE<std::uint8_t>(s);
        const int hour = ReadLE<std::uint8_t>(s);
        const int minute = ReadLE<std::uint8_t>(s);
        const int second = ReadLE<std::uint8_t>(s);
        const std::uint32_t nanos = ReadLE<std::uint32_t>(s);
        // Year 0 is a record without a time; anything else must be a moment
        // of the calendar, or the time is not what the writer stored.
        if (year != 0 && (!IsValidCivilDate(year, month, day) || hour > 23 || minute > 59 || second > 59 ||
                          nanos > 999999999u)) {
          vuri::detail::ThrowError(L"Неверная метка времени записи логов");
        }
        LogTimestamp stamp;
        stamp.Time = year == 0 ? DateTime()
                               : LocalDateTimeOf(LocalMidnight(year, month, day) +
                                                 ((hour * 60LL + minute) * 60 + second) * 1000000LL + nanos / 1000);
        stamp.Monotonic = ReadLE<std::int64_t>(s);
        stamp.UtcOffset = ReadLE<std::int16_t>(s);
        record.SetTimestamp(stamp);
        break;
      }
      case 3: global->ProcessId = ReadLE<std::int64_t>(s); break;
      case 4: thread->ThreadId = ReadLE<std::int64_t>(s); break;
      case 5: record.SetMemoryUsage(ReadLE<std::uint64_t>(s)); break;
      case 6: record.SetMessageType(ReadLE<std::int32_t>(s)); break;
      case 83: record.SetLogLevel(static_cast<logging::LogLevel>(ReadLE<std::uint8_t>(s))); break;
      case 7: thread->ContextId = static_cast<std::int64_t>(ReadLE<std::uint32_t>(s)); break;
      case 11: thread->ContextId = ReadLE<std::int64_t>(s); break;
      case 8: record.SetTaskFinished(); break;
      case 9: {
        LogDuration d;
        d.Milliseconds = ReadLE<std::int64_t>(s);
        d.Monotonic = ReadLE<std::int64_t>(s);
        record.SetExecPeriod(d);
        break;
      }
      case 10: thread->Uuid = ReadUuid(s); break;
      case 31: thread->RequestUuid = ReadUuid(s); break;
      case 16: record.SetUserMessage(ReadText(s)); break;
      case 26: thread->ThreadNumber = ReadLE<std::int64_t>(s); break;
      case 28: record.SetFatalError(); break;
      case 103:
        log::detail::AssignText(thread->MethodName, StringView(ReadText(s)));
        thread->MethodId = ReadLE<std::int64_t>(s);
        break;
      case 32: record.SetExternalAccessError(); break;
      case 82: record.SetLogRecordType(ReadLE<std::int32_t>(s)); break;
      case 101: log::detail::AssignText(thread->FirstLabel, StringView(ReadText(s))); break;
      case 102: log::detail::AssignText(thread->SecondLabel, StringView(ReadText(s))); break;
      case 104: thread->SetSessionId(StringView(ReadText(s))); break;
      case 105: record.SetResponseStatus(ReadLE<std::int16_t>(s)); break;
      case 106: thread->ContextCode = ReadLE<std::int32_t>(s); break;
      case 201: log::detail::AssignText(global->ProcessLabel, StringView(ReadText(s))); break;
      default: break;  // a tag without payload
    }
  }
}

}  // namespace bs
}  // namespace vuri
