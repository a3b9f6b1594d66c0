#pragma once

// The free-space budget of received file lists, per file system: the free
// space of a file system is measured once, and every accepted batch books
// its total against it, so folders on one file system share one budget and
// booked space counts before it is written. Logic thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vuri {
namespace farhand {
namespace files {

class FreeSpaceCheckerImpl {
 public:
  explicit FreeSpaceCheckerImpl(std::uint64_t free_space) : mFreeSpace(free_space) {}
  // Strictly more room than `size`.
  bool HasSpace(std::uint64_t size) const { return mFreeSpace > size; }
  void Reserve(std::uint64_t size) { mFreeSpace -= size; }

 private:
  std::uint64_t mFreeSpace;
};

class FreeSpaceChecker {
 public:
  // Measures the bytes available at a path; FSQuery::FreeSpace unless a
  // test supplies its own.
  using FreeSpaceSource = std::function<std::uint64_t(const std::string&)>;

  explicit FreeSpaceChecker(FreeSpaceSource source = {});

  // The budget of the path's file system, made on first use; null when the
  // file system cannot be determined.
  FreeSpaceCheckerImpl* GetChecker(const std::string& path);
  bool HasSpace(const std::string& path, std::uint64_t size);
  void Reserve(const std::string& path, std::uint64_t size);

 private:
  FreeSpaceSource mSource;
  std::map<std::uint64_t, FreeSpaceCheckerImpl> mCheckers;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
