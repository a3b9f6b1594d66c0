#include "base/system/named_mutex.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/system/ipc_names.h"
#include "base/system/ipc_test_root.h"

namespace vuri {
namespace {

using Clock = std::chrono::steady_clock;

// Every test process sweeps the mutex folder at load: names must be unique.
std::wstring UniqueName(const wchar_t* stem) {
  static int counter = 0;
  return std::wstring(L"kovu_test_") + stem + L"_" + std::to_wstring(::getpid()) + L"_" +
         std::to_wstring(++counter);
}

std::string WhatOf(const Exception& e) { return e.what(); }

bool SemaphoreExists(const std::wstring& name) {
  sem_t* sem = ::sem_open(MakeSemaphoreName(name).c_str(), 0);
  if (sem == SEM_FAILED) return false;
  ::sem_close(sem);
  return true;
}

void Cleanup(const std::wstring& name) {
  ::unlink(ipc::MutexLockFilePath(name).c_str());
  ::sem_unlink(MakeSemaphoreName(name).c_str());
}

// Acquires `name` in a child that then ends without releasing.
void AbandonInChild(const std::wstring& name) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto held = NamedMutex::TryLock(name);
    ::_exit(held ? 0 : 1);  // no destructors: the holder "crashes"
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child could not take the mutex";
}

// Abandoned lock files are free, so the load-time sweep of any other process
// may remove them at any moment: tests that look at abandonment keep their
// lock files under a private root that no other process sweeps.
class NamedMutexPrivateRoot : public PrivateIpcRootTest {};

TEST(NamedMutex, ExcludesOtherHoldersAndReleasesOnDestruction) {
  const std::wstring name = UniqueName(L"excl");
  {
    NamedMutex held(name);
    EXPECT_EQ(MutexAcquisitionStatus::Normal, held.AcquisitionStatus());
    const auto start = Clock::now();
    EXPECT_FALSE(NamedMutex::TryLock(name));
    EXPECT_FALSE(NamedMutex::TryLock(true, name));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "TryLock without time-out must not wait";
    // a/b and a_b are one mutex.
    NamedMutex slash(name + L"/x");
    EXPECT_FALSE(NamedMutex::TryLock(name + L"_x"));
  }
  auto again = NamedMutex::TryLock(name);
  ASSERT_TRUE(again);
  EXPECT_EQ(MutexAcquisitionStatus::Normal, again->AcquisitionStatus());
  again = boost::none;
  Cleanup(name);
  Cleanup(name + L"_x");
}

TEST(NamedMutex, TimeoutOnHeldNameThrows) {
  const std::wstring name = UniqueName(L"timeout");
  NamedMutex held(name);
  const auto start = Clock::now();
  try {
    NamedMutex second(name, 25);
    ADD_FAILURE() << "second holder acquired the mutex";
  } catch (const Exception& e) {
    const std::string what = WhatOf(e);
    EXPECT_NE(std::string::npos, what.find("timeout was reached")) << what;
    EXPECT_NE(std::string::npos, what.find("\xd0\x9d\xd0\xb5 \xd1\x83\xd0\xb4\xd0\xb0\xd0\xbb\xd0\xbe\xd1\x81\xd1\x8c"))
        << what;  // "Не удалось"
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_FALSE(NamedMutex::TryLock(name, 30, false));
  Cleanup(name);
}

TEST(NamedMutex, MoveKeepsTheLock) {
  const std::wstring name = UniqueName(L"move");
  NamedMutex a(name);
  NamedMutex b(std::move(a));
  EXPECT_FALSE(NamedMutex::TryLock(name));
  const std::wstring other = UniqueName(L"move_other");
  NamedMutex c(other);
  c = std::move(b);  // c now holds `name`, b holds `other`
  EXPECT_FALSE(NamedMutex::TryLock(name));
  EXPECT_FALSE(NamedMutex::TryLock(other));
  Cleanup(name);
  Cleanup(other);
}

TEST_F(NamedMutexPrivateRoot, AbandonedHolderIsReportedOnce) {
  const std::wstring name = UniqueName(L"abandon");
  AbandonInChild(name);
  {
    NamedMutex next(name, 1000);
    EXPECT_EQ(MutexAcquisitionStatus::Abandoned, next.AcquisitionStatus());
  }
  NamedMutex after(name, 1000);
  EXPECT_EQ(MutexAcquisitionStatus::Normal, after.AcquisitionStatus());
  Cleanup(name);
}

TEST(NamedMutex, WithoutDetectionNoSemaphore) {
  const std::wstring name = UniqueName(L"nodetect");
  {
    NamedMutex held(name, false);
    EXPECT_EQ(MutexAcquisitionStatus::Normal, held.AcquisitionStatus());
    EXPECT_FALSE(SemaphoreExists(name));
  }
  Cleanup(name);
}

TEST(NamedMutex, UnencodableNameFailsCleanly) {
  const std::wstring bad = L"kovu_test_" + std::wstring(1, static_cast<wchar_t>(0xDC00));
  EXPECT_FALSE(NamedMutex::TryLock(bad));
  EXPECT_THROW(NamedMutex m(bad), Exception);
}

// The lock file and the semaphore are shared with every user's processes:
// they get their modes whatever this process's file-creation mask is, and
// the mask is never changed.
TEST(NamedMutex, FileCreationMaskIsNeverLeftAtZero) {
  const std::wstring name = UniqueName(L"umask");
  const mode_t saved = ::umask(027);
  {
    NamedMutex held(name);
    const mode_t during = ::umask(027);
    EXPECT_EQ(027u, during);
    // Looked at while held: once free, the lock file may go with the
    // load-time sweep of any other process.
    struct stat st;
    ASSERT_EQ(0, ::lstat(ipc::MutexLockFilePath(name).c_str(), &st));
    EXPECT_EQ(0777u, st.st_mode & 07777) << "lock file must be usable by every user";
    ASSERT_EQ(0, ::lstat(ipc::MutexFolder().c_str(), &st));
    EXPECT_TRUE(st.st_mode & S_ISVTX) << "mutex folder must be sticky";
    // glibc keeps a named semaphore "/x" as the file /dev/shm/sem.x.
    const std::string semaphore_file = "/dev/shm/sem." + MakeSemaphoreName(name).substr(1);
    ASSERT_EQ(0, ::lstat(semaphore_file.c_str(), &st)) << semaphore_file;
    EXPECT_EQ(0777u, st.st_mode & 07777) << "semaphore must be usable by every user";
  }
  EXPECT_EQ(027u, ::umask(saved));
  Cleanup(name);
}

TEST_F(NamedMutexPrivateRoot, SweepRemovesOnlyFreeLocks) {
  const std::wstring free_name = UniqueName(L"sweep_free");
  const std::wstring held_name = UniqueName(L"sweep_held");
  AbandonInChild(free_name);
  ASSERT_TRUE(SemaphoreExists(free_name));
  NamedMutex held(held_name);
  SweepMutexFiles();
  struct stat st;
  EXPECT_NE(0, ::lstat(ipc::MutexLockFilePath(free_name).c_str(), &st)) << "free lock file was not swept";
  EXPECT_FALSE(SemaphoreExists(free_name));
  EXPECT_EQ(0, ::lstat(ipc::MutexLockFilePath(held_name).c_str(), &st)) << "held lock file was swept";
  EXPECT_TRUE(SemaphoreExists(held_name));
  // After the sweep the name starts afresh.
  NamedMutex fresh(free_name, 1000);
  EXPECT_EQ(MutexAcquisitionStatus::Normal, fresh.AcquisitionStatus());
  Cleanup(free_name);
  Cleanup(held_name);
}

// A load-time sweep in another process briefly locks the free lock files
// it removes; a free mutex must still be taken at the first attempt.
TEST_F(NamedMutexPrivateRoot, FreeMutexIsTakenWhileAnotherProcessSweeps) {
  const std::wstring name = UniqueName(L"sweep_race");
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t sweeper = ::fork();
  ASSERT_GE(sweeper, 0);
  if (sweeper == 0) {
    ::close(ready[0]);
    const auto end = Clock::now() + std::chrono::seconds(5);  // bounded if the parent dies
    (void)!::write(ready[1], "r", 1);
    while (Clock::now() < end) SweepMutexFiles();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(1, ::read(ready[0], &byte, 1));
  ::close(ready[0]);
  int attempts = 0;
  int failures = 0;
  int abandoned = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(1500);
  while (Clock::now() < end) {
    ++attempts;
    auto held = NamedMutex::TryLock(name);
    if (!held) {
      ++failures;
    } else if (held->AcquisitionStatus() != MutexAcquisitionStatus::Normal) {
      ++abandoned;
    }
  }
  ::kill(sweeper, SIGKILL);
  int status = 0;
  ::waitpid(sweeper, &status, 0);
  EXPECT_EQ(0, failures) << "of " << attempts << " attempts on a free mutex";
  EXPECT_EQ(0, abandoned) << "of " << attempts << " attempts; nobody abandoned the mutex";
  Cleanup(name);
}

// True when /proc/locks shows a waiter blocked on the file with this inode.
bool WaiterBlockedOn(ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string needle = ":" + std::to_string(inode) + " ";
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(needle) != std::string::npos) return true;
  }
  return false;
}

// A waiter blocked on a lock file that a sweep unlinks and that a new
// holder recreates must not become a second holder when the old file's
// lock is released.
TEST(NamedMutex, WaiterOnSweptFileDoesNotBecomeSecondHolder) {
  const std::wstring name = UniqueName(L"swept_waiter");
  const std::string path = ipc::MutexLockFilePath(name);
  auto first = boost::make_optional(NamedMutex(name, false));
  struct stat st;
  ASSERT_EQ(0, ::lstat(path.c_str(), &st));
  const ino_t old_inode = st.st_ino;

  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    NamedMutex m(name, false);  // blocks in flock on the old file
    acquired = true;
  });
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!WaiterBlockedOn(old_inode) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WaiterBlockedOn(old_inode)) << "waiter never blocked";

  ASSERT_EQ(0, ::unlink(path.c_str()));  // what a sweep does
  NamedMutex second(name, 0);            // recreates the file and holds it
  first = boost::none;                   // the old file's lock is released
  // The waiter must find it locked the orphan and go back to wait on the
  // new file: it does not acquire while `second` is held.
  const auto watch_until = Clock::now() + std::chrono::milliseconds(300);
  while (!acquired && Clock::now() < watch_until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(acquired) << "two holders of one named mutex";
  {
    NamedMutex released(std::move(second));
  }
  waiter.join();
  EXPECT_TRUE(acquired);
  Cleanup(name);
}

}  // namespace
}  // namespace vuri
