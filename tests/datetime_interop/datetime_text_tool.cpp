// Serves the Python checks of the date and time texts.
//   format <seed> <count>  prints, per random value: microseconds since
//                          1970-01-01, the default text, a strftime-like
//                          format's text, and whether the text reads back
//   parse                  reads texts (one a line) and prints the
//                          microseconds since 1970-01-01 of each, or "error"
//   uuid <count>           prints generated UUIDs of both generators
//   interval <seed> <count> prints random microsecond counts, their ISO 8601
//                          text and the count read back from that text

#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "base/datetime/date_time_format.h"
#include "base/datetime/date_time_parse.h"
#include "base/datetime/time_interval.h"
#include "base/datetime/uuid.h"

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);
  return out;
}

const wchar_t kPieces[] = L"%Y|%m|%d|%H|%M|%S|%f|%F|%y|%a|%b";

int Format(unsigned seed, int count) {
  std::mt19937_64 random(seed);
  const std::int64_t low = vuri::DATETIME_MIN_POSSIBLE.Ticks();
  const std::int64_t high = vuri::DATETIME_MAX_POSSIBLE.Ticks();
  std::uniform_int_distribution<std::int64_t> any(low, high);
  std::uniform_int_distribution<int> shape(0, 2);
  for (int i = 0; i < count; ++i) {
    std::int64_t ticks = any(random);
    // Whole seconds and whole milliseconds are common in practice.
    const int s = shape(random);
    if (s == 0) ticks -= ticks % 1000000;
    if (s == 1) ticks -= ticks % 1000;
    const vuri::DateTime value = vuri::DateTimeFromTicks(ticks);
    const std::wstring text = value.ToString();
    bool round_trip = vuri::ParseDateTime(vuri::StringView(text), vuri::StringView(), {}) == value;
    const std::wstring custom = value.ToString(L"%d.%m.%Y %H:%M:%S.%F");
    round_trip = round_trip && vuri::ParseDateTime(vuri::StringView(custom),
                                                   vuri::StringView(L"%d.%m.%Y %H:%M:%S.%F"),
                                                   {}) == value;
    std::printf("%lld\t%s\t%s\t%s\n",
                static_cast<long long>(ticks - vuri::POSIX_START_OF_EPOCH.Ticks()),
                Narrow(text).c_str(), Narrow(value.ToString(kPieces)).c_str(),
                round_trip ? "ok" : "differs");
  }
  return 0;
}

int Parse() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto value = vuri::TryParseDateTime(vuri::BinaryStringView(line), vuri::StringView(),
                                              {}, nullptr, {});
    if (value) {
      std::printf("%lld\n", static_cast<long long>(value->Ticks() - vuri::POSIX_START_OF_EPOCH.Ticks()));
    } else {
      std::printf("error\n");
    }
  }
  return 0;
}

int Uuids(int count) {
  for (int i = 0; i < count; ++i) {
    std::printf("%s\n%s\n", Narrow(vuri::UUIDToStringWithHyphen(vuri::GenerateUUIDRandomDevice())).c_str(),
                Narrow(vuri::UUIDToStringWithoutHyphen(vuri::GenerateUUIDMt19937())).c_str());
  }
  return 0;
}

int Intervals(unsigned seed, int count) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> any(-400LL * 86400000000LL, 400LL * 86400000000LL);
  for (int i = 0; i < count; ++i) {
    std::int64_t ticks = any(random);
    if (i % 3 == 0) ticks -= ticks % 1000000;
    const std::wstring text = vuri::TimeInterval::FromTicks(ticks).ToString();
    const vuri::TimeInterval back = vuri::TimeInterval::FromString(text);
    std::printf("%lld\t%s\t%lld\n", static_cast<long long>(ticks), Narrow(text).c_str(),
                static_cast<long long>(back.Ticks()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "format" && argc == 4) return Format(std::stoul(argv[2]), std::stoi(argv[3]));
  if (mode == "parse") return Parse();
  if (mode == "uuid" && argc == 3) return Uuids(std::stoi(argv[2]));
  if (mode == "interval" && argc == 4) return Intervals(std::stoul(argv[2]), std::stoi(argv[3]));
  std::fprintf(stderr, "usage: format <seed> <count> | parse | uuid <count>\n");
  return 2;
}
