#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "base/export.h"

namespace vuri {

// Told on each worker thread when it joins and when it leaves the set. Not
// owned by the manager.
class VURI_EXPORT ThreadPoolEventHandler {
 public:
  virtual ~ThreadPoolEventHandler();
  virtual void OnThreadStarted() = 0;
  virtual void OnThreadStopped() = 0;
};

// The hardware concurrency, or 1 when it is not known.
VURI_EXPORT unsigned int OptimalThreadCount();

// A set of named worker threads, each calling one worker function over and
// over; the number of threads can change at run time. A smaller count lets
// threads retire after their current call of the worker. The worker must not
// let exceptions escape.
class VURI_EXPORT ResizableThreadManager {
 public:
  // |name| names the worker threads; empty gives "ThreadPool".
  explicit ResizableThreadManager(std::wstring name);
  // Terminates the threads and detaches those still in the set: call Stop()
  // first to wait for them.
  virtual ~ResizableThreadManager();
  ResizableThreadManager(const ResizableThreadManager&) = delete;
  ResizableThreadManager& operator=(const ResizableThreadManager&) = delete;

  // Installs the worker and the handler (may be null); call before the first
  // SetThreadCount.
  void Init(std::function<void()> worker, ThreadPoolEventHandler* handler);
  // Requests |count| threads. A non-zero count clears the terminated state.
  // Throws boost::thread_resource_error when a thread cannot be started.
  void SetThreadCount(size_t count);
  // The number of threads currently in the set.
  size_t ThreadCount();
  // System thread ids of the threads currently in the set.
  std::set<uint32_t> ThreadIDs();
  // Threads leave their loops after their current call of the worker.
  void Terminate();
  bool IsTerminated();
  // Terminate(), then joins every thread. Called from a worker thread it
  // throws boost::thread_resource_error ("boost thread: trying joining
  // itself").
  void Stop();
  // Waits until every requested start and retirement has happened.
  void WaitForResized();

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace vuri
