// ThreadInfo::ThreadNames: a process-wide registry of the platform objects
// made on each thread. Each thread's entry is the names registered on it,
// joined by ", " in the order of registration. Entries are keyed by the hash
// of the thread id and never removed. Any thread may call; one lock guards
// the registry. The operating system's name of the thread is not touched.
#pragma once

#include <cstdint>
#include <string>

namespace ThreadInfo {

class ThreadNames {
 public:
  // Appends `context` to the calling thread's entry. Never throws: a failure
  // is logged and the name may be missing from the entry.
  static void SetThreadContext(const std::string& context);
  // The calling thread's entry, or "<undefined>" when it has none.
  static std::string GetThreadContext();
  // The calling thread's key: std::hash of its thread id.
  static std::uint64_t GetThreadKey();
};

}  // namespace ThreadInfo
