#include "base/system/shared_memory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/system/ipc_names.h"
#include "base/system/ipc_test_root.h"

namespace vuri {
namespace {

std::wstring UniqueName(const wchar_t* stem) {
  static int counter = 0;
  return std::wstring(L"kovu.test/") + stem + L"_" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(++counter);
}

std::wstring MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"(no exception)";
}

// Dead segments are free for the load-time sweep of any other process: the
// tests keep their files (and guard mutexes) under a private root.
class SharedMemoryTest : public PrivateIpcRootTest {
 protected:
  std::string File(const std::wstring& name) {
    return ipc::SharedMemoryFolder() + "/" + ipc::ToUtf8Strict(EscapeSegmentName(name));
  }
  bool Exists(const std::wstring& name) {
    struct stat st;
    return ::lstat(File(name).c_str(), &st) == 0;
  }
  // A segment file whose user ended without clean-up, full of junk.
  void LeaveDeadFile(const std::wstring& name) {
    ipc::EnsureSharedFolder(ipc::SharedMemoryFolder().c_str());
    const int fd = ::open(File(name).c_str(), O_CREAT | O_RDWR, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(16, ::write(fd, "JUNKJUNKJUNKJUNK", 16));
    ::close(fd);
  }

};

TEST_F(SharedMemoryTest, AnotherProcessSeesTheBytes) {
  const std::wstring name = L"a.b_" + std::to_wstring(::getpid());
  SharedMemory created(SharedMemoryMode::Create, name, SharedMemoryAccess::ReadWrite, 16);
  EXPECT_EQ(16u, created.Size());
  EXPECT_EQ(name, created.Name());
  std::memcpy(created.Ptr(), "shared bytes!", 14);
  EXPECT_EQ(ipc::SharedMemoryFolder() + "/vuri_shm_a_dot_b_" + std::to_string(::getpid()), File(name));
  struct stat st;
  ASSERT_EQ(0, ::lstat(File(name).c_str(), &st));
  EXPECT_EQ(0666u, st.st_mode & 07777);
  ASSERT_EQ(0, ::lstat(ipc::SharedMemoryFolder().c_str(), &st));
  EXPECT_EQ(01777u, st.st_mode & 07777) << "segment folder must be sticky";

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 1;
    try {
      SharedMemory opened(SharedMemoryMode::Open, name, SharedMemoryAccess::ReadOnly, 0);
      code = std::memcmp(opened.Ptr(), "shared bytes!", 14) == 0 ? 0 : 2;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1 or 3: could not open, 2: other bytes";
  EXPECT_TRUE(Exists(name)) << "the other process's end removed a live segment";
}

TEST_F(SharedMemoryTest, LiveDeadAndMissingSegments) {
  const std::wstring live = UniqueName(L"live");
  auto holder = std::make_unique<SharedMemory>(SharedMemoryMode::Create, live, SharedMemoryAccess::ReadWrite, 8);
  EXPECT_EQ(L"Не удалось создать сегмент разделяемой памяти памяти с именем \"" + live +
                L"\", так как он уже существует",
            MessageOf([&] { SharedMemory again(SharedMemoryMode::Create, live, SharedMemoryAccess::ReadWrite, 8); }));
  {
    SharedMemory second(SharedMemoryMode::OpenOrCreate, live, SharedMemoryAccess::ReadWrite, 99);
    EXPECT_EQ(8u, second.Size()) << "the size is used only when creating";
  }
  EXPECT_TRUE(Exists(live)) << "a user that was not the last removed the file";
  holder.reset();
  EXPECT_FALSE(Exists(live)) << "the last user left the file";
  EXPECT_EQ(L"Сегмент разделяемой памяти памяти с именем \"" + live + L"\" не существует",
            MessageOf([&] { SharedMemory gone(SharedMemoryMode::Open, live, SharedMemoryAccess::ReadOnly, 0); }));

  const std::wstring dead = UniqueName(L"dead");
  LeaveDeadFile(dead);
  {
    SharedMemory fresh(SharedMemoryMode::Create, dead, SharedMemoryAccess::ReadWrite, 16);
    const std::string bytes(static_cast<const char*>(fresh.Ptr()), 16);
    EXPECT_EQ(std::string(16, '\0'), bytes) << "a replaced segment starts zero-filled";
  }

  const std::wstring dead_open = UniqueName(L"dead_open");
  LeaveDeadFile(dead_open);
  EXPECT_NE(std::wstring::npos, MessageOf([&] {
                                  SharedMemory s(SharedMemoryMode::Open, dead_open, SharedMemoryAccess::ReadOnly, 0);
                                }).find(L"не существует"));
  EXPECT_FALSE(Exists(dead_open)) << "the dead file was not removed by the attempt";

  EXPECT_EQ(L"Неизвестный режим работы общей памяти", MessageOf([&] {
              SharedMemory s(static_cast<SharedMemoryMode>(3), UniqueName(L"mode"), SharedMemoryAccess::ReadWrite, 8);
            }));
}

TEST_F(SharedMemoryTest, GarbageCollectionRemovesOnlyDeadFiles) {
  const std::wstring dead = UniqueName(L"gc_dead");
  const std::wstring live = UniqueName(L"gc_live");
  LeaveDeadFile(dead);
  SharedMemory holder(SharedMemoryMode::Create, live, SharedMemoryAccess::ReadWrite, 8);
  CollectSHMGarbage();
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(live));
  SharedMemory again(SharedMemoryMode::Open, live, SharedMemoryAccess::ReadOnly, 0);
}

TEST_F(SharedMemoryTest, CacheSegmentsAndHeader) {
  const std::wstring key = UniqueName(L"cache");
  auto segment = ipc_cache::CreateSegment(key, "hello", 5);
  EXPECT_EQ(13u, segment->Size());
  std::uint64_t length = 0;
  std::memcpy(&length, segment->Ptr(), sizeof(length));
  EXPECT_EQ(5u, length);
  {
    auto in = ipc_cache::OpenReadChannel(*segment);
    EXPECT_EQ("hello", std::string((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>()));
  }
  {
    auto out = ipc_cache::OpenWriteChannel(*segment);
    *out << "HELLO" << std::flush;
    EXPECT_TRUE(out->good());
    *out << "!" << std::flush;
    EXPECT_FALSE(out->good()) << "writing past the data bytes must fail";
  }
  EXPECT_EQ(0, std::memcmp(static_cast<const char*>(segment->Ptr()) + 8, "HELLO", 5));

  const std::wstring message = MessageOf([&] { ipc_cache::CreateSegment(key, "x", 1); });
  EXPECT_EQ(L"Не удалось создать сегмент разделяемой памяти с ключем \"" + key + L"\" размером 9 байт.", message);

  // A length that does not fit the segment is refused, not read past.
  const std::uint64_t bogus = 1000;
  std::memcpy(segment->Ptr(), &bogus, sizeof(bogus));
  EXPECT_THROW(ipc_cache::OpenReadChannel(*segment), Exception);

  const std::wstring header_name = UniqueName(L"header");
  SharedMemory header = ipc_cache::CreateHeader(header_name);
  EXPECT_EQ(1048580u, header.Size());
  std::uint32_t capacity = 0;
  std::memcpy(&capacity, header.Ptr(), sizeof(capacity));
  EXPECT_EQ(1048576u, capacity);
  EXPECT_EQ(L"header_" + header_name, header.Name());

  EXPECT_EQ(L"a_b_c", ipc_cache::EscapeKey(L"a\\b/c"));
  ipc_cache::SetGlobalCachePrefix(L"prefix");
  EXPECT_EQ(L"prefix", ipc_cache::GlobalCachePrefix());

  ipc_cache::SharedData first;
  first.handle = 7;
  ipc_cache::SharedData second(std::move(first));
  EXPECT_EQ(0u, first.handle);
  EXPECT_EQ(7u, second.handle);
}

}  // namespace
}  // namespace vuri
