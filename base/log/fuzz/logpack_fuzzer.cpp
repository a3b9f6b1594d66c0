// Fuzz target for binary log packages (".logpack2"): the frames of a package
// file and the record form inside them, as another process leaves them on
// disk. Every record that reads back must encode to bytes that read back
// and encode the same way; damage must give an empty record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/binary_package.h"
#include "base/log/log_clock.h"
#include "base/log/logger.h"
#include "tests/support/fuzz_driver.h"

namespace {

using namespace vuri;
using namespace vuri::log;

std::string Encode(const LogRecord& record) {
  bs::MemoryStream s;
  bs::BinarySerialization<LogRecord>::ImplSerialize(s, record);
  return s.Release();
}

std::string Frame(const std::string& record) {
  std::string frame(8, '\0');
  for (int i = 0; i < 8; ++i) frame[i] = static_cast<char>(static_cast<std::uint64_t>(record.size()) >> (8 * i));
  return frame + record;
}

// Reports what broke, with the input, and stops.
[[noreturn]] void Fail(const char* what, const uint8_t* data, size_t size) {
  std::fprintf(stderr, "logpack_fuzzer: %s; input:", what);
  for (size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02x", data[i]);
  std::fprintf(stderr, "\n");
  __builtin_trap();
}

// The errors that damaged frames log go nowhere.
const bool kQuiet = [] {
  Logger::Instance().SetGlobalPipeline(std::make_shared<Pipeline>(), true);
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)kQuiet;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (;;) {
    LogRecord record;
    const log::detail::PackageFrame frame = log::detail::ReadPackageRecord(in, record);
    if (frame == log::detail::PackageFrame::kEnd) break;
    if (frame == log::detail::PackageFrame::kDamaged) {
      if (!record.IsEmpty()) Fail("a damaged frame gave a record", data, size);
      continue;
    }
    if (record.IsEmpty() || !record.GetThreadContext() || !record.GetGlobalContext()) {
      Fail("a record read back without its contexts", data, size);
    }
    // What this library writes reads back and writes again to the same
    // bytes. (The first writing may narrow what the reader accepts: a 64-bit
    // context id keeps its low 32 bits, an unknown tag is dropped.)
    std::string written = Encode(record);
    for (int round = 0; round < 2; ++round) {
      std::istringstream again(Frame(written));
      LogRecord back;
      if (log::detail::ReadPackageRecord(again, back) != log::detail::PackageFrame::kRecord) {
        Fail("a record written again does not read back", data, size);
      }
      const std::string next = Encode(back);
      if (round == 1 && next != written) Fail("a record written again reads back different", data, size);
      written = next;
    }
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  std::vector<std::string> seeds;
  LogRecord plain = LogRecord::CreateEmpty();
  plain.SetMessage(L"abc");
  seeds.push_back(Frame(Encode(plain)));

  auto ctx = std::make_unique<ThreadContext>();
  ctx->ContextId = 4294967297LL;
  ctx->ContextCode = -7;
  ctx->ThreadNumber = 12;
  ctx->SetUuid(L"01234567-89ab-cdef-0123-456789abcdef");
  ctx->SetRequestUuid(L"11111111-2222-3333-4444-555555555555");
  ctx->SetSessionId(L"0123456789abcdef0123456789abcdef0123456");
  log::detail::AssignText(ctx->MethodName, L"Метод.Вызов");
  ctx->MethodId = 42;
  log::detail::AssignText(ctx->FirstLabel, L"first");
  log::detail::AssignText(ctx->SecondLabel, L"second");
  auto global = std::make_unique<GlobalContext>();
  global->ProcessId = 4242;
  log::detail::AssignText(global->ProcessLabel, L"процесс");
  LogRecord full = LogRecord::CreateEmpty();
  full.SetMessage(L"Сообщение € 中");
  full.SetUserMessage(L"для пользователя");
  full.SetMessageType(2);
  full.SetLogRecordType(21);
  full.SetResponseStatus(-3);
  full.SetExecPeriod(LogDuration{15, 99});
  full.SetTaskFinished();
  full.SetFatalError();
  full.SetExternalAccessError();
  LogTimestamp stamp;
  stamp.Time = LocalDateTimeOf(LocalMidnight(2024, 2, 29) + 86399999999LL);
  stamp.Monotonic = 99;
  stamp.UtcOffset = -60;
  full.SetTimestamp(stamp);
  full.SetThreadContext(ImmutablePtr<ThreadContext>(std::move(ctx)));
  full.SetGlobalContext(ImmutablePtr<GlobalContext>(std::move(global)));
  const std::string full_bytes = Encode(full);
  seeds.push_back(Frame(full_bytes) + Frame(Encode(plain)));

  // A text marked as UTF-8, the 64-bit context id and an unknown tag.
  const std::string utf8 = "\x0a\x00\x00\x00utf-8 \xe2\x9c\x93\x98"s;
  seeds.push_back(Frame(utf8 + "\x0b\x01\x00\x00\x00\x01\x00\x00\x00\x2a\x00"s));
  // Damage: a cut frame, a text longer than its frame, a bad length.
  seeds.push_back(Frame(full_bytes.substr(0, 40)) + Frame(Encode(plain)));
  seeds.push_back("\x04\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff"s);
  seeds.push_back(std::string(8, '\0') + Frame(Encode(plain)));
  return seeds;
}

std::vector<std::string> Tokens() {
  using namespace std::string_literals;
  return {"\x00"s, "\x01"s, "\x0a"s, "\x0b"s, "\x10"s, "\x67"s, "\xc9"s, "\x98"s,
          "\xff\xff\xff\xff"s, "\x04\x00\x00\x00"s, "\x00\x00\xa0\x00\x00\x00\x00\x00"s};
}

}  // namespace fuzz
