#include "base/system/thread_name.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/codecs/encoding.h"

namespace vuri {
namespace {

// What the kernel holds for the calling thread, read independently.
std::string KernelName() {
  std::ifstream comm("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

struct NameCase {
  const char* label;
  std::wstring name;
  std::wstring expected;
};

TEST(ThreadNameTest, NamesAreCutToWhatTheSystemHolds) {
  const NameCase cases[] = {
      {"short ascii", L"ThreadPool", L"ThreadPool"},
      {"exactly 15 bytes", L"ABCDEFGHIJKLMNO", L"ABCDEFGHIJKLMNO"},
      {"70 ascii", std::wstring(70, L'x'), std::wstring(15, L'x')},
      {"cyrillic cut between characters", L"ПотокОбработки", L"ПотокОб"},
      {"three-byte characters", L"日本語のスレッド", L"日本語のス"},
      {"mixed, boundary inside a character", L"abП日本語", L"abП日本語"},
      {"two-byte character across the limit", L"abcdefghijklmnП", L"abcdefghijklmn"},
      {"four-byte characters", L"\U0001F600\U0001F600\U0001F600\U0001F600", L"\U0001F600\U0001F600\U0001F600"},
      {"unencodable character", std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b", L"a?b"},
      {"empty", L"", L""},
  };
  for (const NameCase& c : cases) {
    std::wstring read_back;
    std::string kernel;
    std::thread t([&] {
      SetCurrentThreadName(c.name);
      read_back = GetCurrentThreadName();
      kernel = KernelName();
    });
    t.join();
    EXPECT_EQ(c.expected, read_back) << c.label;
    EXPECT_EQ(EncodeString(c.expected, Encoding::UTF8), kernel) << c.label;
    EXPECT_LE(kernel.size(), detail::kMaxSystemThreadNameBytes) << c.label;
  }
}

TEST(ThreadNameTest, UnnamedThreadReadsWhatTheSystemHolds) {
  std::wstring read_back;
  std::string kernel;
  std::thread t([&] {
    read_back = GetCurrentThreadName();
    kernel = KernelName();
  });
  t.join();
  EXPECT_EQ(DecodeString(kernel, Encoding::UTF8), read_back);
}

TEST(ThreadNameTest, InvalidBytesReadAsQuestionMarks) {
  std::wstring read_back;
  std::thread t([&] {
    pthread_setname_np(pthread_self(), "ab\xff\xfe" "c");
    read_back = GetCurrentThreadName();
  });
  t.join();
  EXPECT_EQ(L"ab??c", read_back);
}

TEST(ThreadNameTest, CutAtCharacterBoundary) {
  EXPECT_EQ("abc", detail::CutAtCharacterBoundary("abc", 15));
  EXPECT_EQ("ab", detail::CutAtCharacterBoundary("ab\xd0\x9f", 3));
  EXPECT_EQ("ab\xd0\x9f", detail::CutAtCharacterBoundary("ab\xd0\x9f" "c", 4));
  EXPECT_EQ("", detail::CutAtCharacterBoundary("\xe6\x97\xa5", 2));
}

}  // namespace
}  // namespace vuri
