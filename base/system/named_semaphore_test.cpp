#include "base/system/named_semaphore.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/system/ipc_names.h"
#include "base/system/ipc_test_root.h"

namespace vuri {
namespace rpc {
namespace {

std::wstring UniqueName(const wchar_t* stem) {
  static int counter = 0;
  return std::wstring(L"kovu_test_") + stem + L"_" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(++counter);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::wstring MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"(no exception)";
}

// Dead semaphores are free for the load-time sweep of any other process:
// these tests keep their files under a private root.
class NamedSemaphoreTest : public PrivateIpcRootTest {
 protected:
  std::string Fifo(const std::wstring& name) { return ipc::SemaphoreFifoPath(name); }
  std::string Lock(const std::wstring& name) { return ipc::SemaphoreFifoPath(name) + ".lock"; }
  std::wstring WideLock(const std::wstring& name) {
    const std::string path = Lock(name);
    return std::wstring(path.begin(), path.end());
  }

  // What a process that ended without clean-up leaves behind.
  void LeaveDeadFiles(const std::wstring& name) {
    NamedSemaphore::CreateSemaphoreDirectory();
    ASSERT_EQ(0, ::mkfifo(Fifo(name).c_str(), 0666));
    const int fd = ::open(Lock(name).c_str(), O_CREAT | O_RDWR, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }

};

TEST_F(NamedSemaphoreTest, CountsUnitsBetweenEnds) {
  const std::wstring name = UniqueName(L"count");
  NamedSemaphore server(name, ExchangeDirection::Server);
  NamedSemaphore client(name, ExchangeDirection::Client);
  EXPECT_EQ(name, client.Name());
  EXPECT_FALSE(client.TimedWait(0)) << "empty semaphore";
  server.Post();
  EXPECT_TRUE(client.TryWait());
  EXPECT_FALSE(client.TryWait());
  server.Post();
  server.Post();
  EXPECT_TRUE(client.TimedWait(1000));
  client.Wait();
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.Post();
  });
  EXPECT_TRUE(client.TimedWait(10000)) << "a post from another thread wakes the waiter";
  poster.join();
}

TEST_F(NamedSemaphoreTest, ModesAndMaskAreLeftAlone) {
  const mode_t saved = ::umask(022);
  const std::wstring name = UniqueName(L"modes");
  {
    NamedSemaphore server(name, ExchangeDirection::Server);
    EXPECT_EQ(022u, ::umask(022)) << "the file-creation mask changed";
    struct stat st;
    ASSERT_EQ(0, ::lstat(Fifo(name).c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(0666u, st.st_mode & 07777);
    ASSERT_EQ(0, ::lstat(Lock(name).c_str(), &st));
    EXPECT_EQ(0666u, st.st_mode & 07777);
    ASSERT_EQ(0, ::lstat(ipc::SemaphoreFolder().c_str(), &st));
    EXPECT_EQ(01777u, st.st_mode & 07777) << "semaphore folder must be sticky";
  }
  ::umask(saved);
}

TEST_F(NamedSemaphoreTest, LiveAndDeadSemaphores) {
  const std::wstring live = UniqueName(L"live");
  NamedSemaphore holder(live, ExchangeDirection::Server);
  EXPECT_EQ(L"Ошибка при создании NamedSemaphore с именем \"" + live + L"\": семафор уже существует",
            MessageOf([&] { NamedSemaphore again(live, ExchangeDirection::Server); }));
  EXPECT_TRUE(Exists(Fifo(live)) && Exists(Lock(live))) << "the peer's files must stay";

  const std::wstring dead = UniqueName(L"dead");
  LeaveDeadFiles(dead);
  {
    NamedSemaphore fresh(dead, ExchangeDirection::Server);
    EXPECT_FALSE(fresh.TryWait()) << "a replaced semaphore starts at 0";
  }

  const std::wstring dead_open = UniqueName(L"dead_open");
  LeaveDeadFiles(dead_open);
  EXPECT_EQ(L"Ошибка при открытии именованного семафора " + dead_open +
                L". Семафор не существует, т.к. удалось наложить эксклюзивную блокировку на файл " +
                WideLock(dead_open) + L".",
            MessageOf([&] { NamedSemaphore opened(dead_open, ExchangeDirection::Client); }));
  EXPECT_FALSE(Exists(Fifo(dead_open)) || Exists(Lock(dead_open))) << "dead files are removed by the attempt";

  const std::wstring never = UniqueName(L"never");
  const std::wstring message = MessageOf([&] { NamedSemaphore opened(never, ExchangeDirection::Client); });
  EXPECT_EQ(0u, message.find(L"Ошибка при открытии файла \"" +
                             WideLock(never) + L"\". Код ошибки 2. "))
      << std::string(message.begin(), message.end());
}

TEST_F(NamedSemaphoreTest, LastUserRemovesTheFiles) {
  const std::wstring name = UniqueName(L"last");
  auto server = std::make_unique<NamedSemaphore>(name, ExchangeDirection::Server);
  auto client = std::make_unique<NamedSemaphore>(name, ExchangeDirection::Client);
  server.reset();
  EXPECT_TRUE(Exists(Fifo(name)) && Exists(Lock(name))) << "an earlier user removed the files";
  NamedSemaphore moved(std::move(*client));
  client.reset();
  EXPECT_TRUE(Exists(Fifo(name))) << "a moved-from object removed the files";
  { NamedSemaphore last(std::move(moved)); }
  EXPECT_FALSE(Exists(Fifo(name)) || Exists(Lock(name)));
}

TEST_F(NamedSemaphoreTest, SymbolicLinksAreNotFollowed) {
  const std::wstring name = UniqueName(L"link");
  NamedSemaphore::CreateSemaphoreDirectory();
  const std::string target = root_ + "/target";
  ASSERT_EQ(0, ::symlink(target.c_str(), Lock(name).c_str()));
  EXPECT_NE(std::wstring::npos,
            MessageOf([&] { NamedSemaphore s(name, ExchangeDirection::Server); }).find(L"Ошибка при открытии файла"));
  EXPECT_FALSE(Exists(target)) << "the link was followed";
}

TEST_F(NamedSemaphoreTest, SweepRemovesOnlyDeadSemaphores) {
  const std::wstring dead = UniqueName(L"sweep_dead");
  const std::wstring live = UniqueName(L"sweep_live");
  LeaveDeadFiles(dead);
  NamedSemaphore holder(live, ExchangeDirection::Server);
  EXPECT_EQ(1, NamedSemaphore::RemoveDeadSemaphores(ipc::SemaphoreFolder(), ipc::SemaphoreGlobalLock()));
  EXPECT_FALSE(Exists(Fifo(dead)) || Exists(Lock(dead)));
  EXPECT_TRUE(Exists(Fifo(live)) && Exists(Lock(live)));
  holder.Post();
  EXPECT_TRUE(holder.TryWait()) << "the live semaphore still works";
}

}  // namespace
}  // namespace rpc
}  // namespace vuri
