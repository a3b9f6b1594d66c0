#include "base/system/resizable_thread_manager.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <list>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "base/http/session.h"
#include "base/system/thread_name.h"

namespace vuri {

namespace {

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// Marks the calling worker thread's call context as allowed to make calls.
void GrantWorkerCallPermission() { Session::Set(L"RPC_PERMISSION", L"yes"); }

}  // namespace

ThreadPoolEventHandler::~ThreadPoolEventHandler() = default;

unsigned int OptimalThreadCount() {
  const unsigned int count = boost::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

class ResizableThreadManager::Impl {
 public:
  explicit Impl(std::wstring name) : name_(std::move(name)) {}

  static void WorkerProcedure(const std::shared_ptr<Impl>& self) { self->RunWorker(); }

  void RunWorker();
  void SetTerminated(bool value) { terminated_.store(value); }
  // Read by every worker before each call of the worker function: a lock
  // here would be taken once per task by every thread.
  bool IsTerminated() const { return terminated_.load(); }
  // Wakes WaitForResized; passing through the lock first means a waiter
  // that just checked the count is asleep before the wake-up comes.
  void NotifyResized() {
    { boost::lock_guard<boost::mutex> lock(resize_mutex_); }
    resize_condition_.notify_all();
  }

  std::wstring name_;
  std::function<void()> worker_;
  ThreadPoolEventHandler* handler_ = nullptr;
  std::list<boost::thread> threads_;
  std::set<uint32_t> thread_ids_;
  std::atomic<bool> terminated_{false};
  boost::mutex resize_mutex_;
  boost::condition_variable resize_condition_;
  size_t target_ = 0;
  std::atomic<int32_t> pending_{0};
};

void ResizableThreadManager::Impl::RunWorker() {
  SetCurrentThreadName(name_.empty() ? std::wstring(L"ThreadPool") : name_);
  GrantWorkerCallPermission();
  const uint32_t id = CurrentThreadId();
  {
    boost::lock_guard<boost::mutex> lock(resize_mutex_);
    if (pending_.load() <= 0) return;  // not needed any more
    --pending_;
    thread_ids_.insert(id);
  }
  struct RemoveIdOnExit {
    Impl& impl;
    uint32_t id;
    ~RemoveIdOnExit() {
      boost::lock_guard<boost::mutex> lock(impl.resize_mutex_);
      impl.thread_ids_.erase(id);
    }
  } remove_id{*this, id};

  NotifyResized();
  if (handler_) handler_->OnThreadStarted();

  bool terminated = false;
  for (;;) {
    if (IsTerminated()) {
      terminated = true;
      break;
    }
    worker_();
    if (pending_.load() < 0) {
      boost::lock_guard<boost::mutex> lock(resize_mutex_);
      if (pending_.load() < 0) {
        ++pending_;
        break;  // this thread retires
      }
    }
  }
  if (terminated) ++pending_;  // the place is owed to the target
  NotifyResized();
  if (handler_) handler_->OnThreadStopped();
}

ResizableThreadManager::ResizableThreadManager(std::wstring name)
    : impl_(std::make_shared<Impl>(std::move(name))) {}

ResizableThreadManager::~ResizableThreadManager() {
  // Threads still running keep the shared state alive; they leave after
  // their current unit of work.
  impl_->SetTerminated(true);
  boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
  for (boost::thread& thread : impl_->threads_) {
    if (thread.joinable()) thread.detach();
  }
}

void ResizableThreadManager::Init(std::function<void()> worker, ThreadPoolEventHandler* handler) {
  impl_->worker_ = std::move(worker);
  impl_->handler_ = handler;
}

void ResizableThreadManager::SetThreadCount(size_t count) {
  boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
  if (count != 0) impl_->SetTerminated(false);
  if (count == impl_->target_) return;
  impl_->pending_ += static_cast<int32_t>(static_cast<int64_t>(count) -
                                          static_cast<int64_t>(impl_->target_));
  impl_->target_ = count;
  impl_->threads_.remove_if([](const boost::thread& thread) { return !thread.joinable(); });
  const int32_t to_start = impl_->pending_.load();
  std::shared_ptr<Impl> self = impl_;
  for (int32_t started = 0; started < to_start; ++started) {
    impl_->threads_.emplace_back([self] { Impl::WorkerProcedure(self); });
  }
}

size_t ResizableThreadManager::ThreadCount() {
  boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
  return static_cast<size_t>(static_cast<int64_t>(impl_->target_) - impl_->pending_.load());
}

std::set<uint32_t> ResizableThreadManager::ThreadIDs() {
  boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
  return impl_->thread_ids_;
}

void ResizableThreadManager::Terminate() { impl_->SetTerminated(true); }

bool ResizableThreadManager::IsTerminated() { return impl_->IsTerminated(); }

void ResizableThreadManager::Stop() {
  Terminate();
  // The threads are joined outside the resize lock, which leaving threads
  // need; a failed join puts the threads not yet joined back.
  std::list<boost::thread> joining;
  {
    boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
    joining.splice(joining.end(), impl_->threads_);
  }
  auto it = joining.begin();
  try {
    for (; it != joining.end(); ++it) {
      if (it->joinable()) it->join();
    }
  } catch (...) {
    boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
    impl_->threads_.splice(impl_->threads_.begin(), joining);
    throw;
  }
  boost::lock_guard<boost::mutex> lock(impl_->resize_mutex_);
  impl_->threads_.splice(impl_->threads_.begin(), joining);
}

void ResizableThreadManager::WaitForResized() {
  boost::unique_lock<boost::mutex> lock(impl_->resize_mutex_);
  while (impl_->pending_.load() != 0) impl_->resize_condition_.wait(lock);
}

}  // namespace vuri
