#include "base/system/djinni_thread_pool.h"

#include "base/system/thread_name.h"

namespace vuri {
namespace djinni_util {

namespace {
thread_local bool threaded_native_bridges = false;
}  // namespace

void EnableThreadedNativeBridges() { threaded_native_bridges = true; }

bool IsThreadedNativeBridgeEnabled() { return threaded_native_bridges; }

namespace detail {

DjinniTaskBase::~DjinniTaskBase() = default;

// ---- DjinniTaskLauncher ----

DjinniTaskLauncher::DjinniTaskLauncher() : thread_(&DjinniTaskLauncher::ThreadLoop, this) {}

DjinniTaskLauncher::~DjinniTaskLauncher() {
  // Anything thrown here ends the process (the destructor is noexcept).
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_up_.notify_one();
  thread_.join();
}

void DjinniTaskLauncher::Execute(DjinniTaskBase& task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.Reset();
    task_ = &task;
  }
  wake_up_.notify_one();
  done_.Wait();
}

void DjinniTaskLauncher::ThreadLoop() {
  SetCurrentThreadName(L"DjinniBridge");
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    wake_up_.wait(lock, [this] { return task_ != nullptr || stop_; });
    if (task_) {
      task_->Run();
      task_ = nullptr;
      done_.SetReady();
    }
  }
}

// ---- DjinniThreadPool ----

DjinniThreadPool::DjinniThreadPool() = default;

DjinniThreadPool::~DjinniThreadPool() {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.clear();
}

std::shared_ptr<DjinniThreadPool> DjinniThreadPool::GetDefault() {
  static const std::shared_ptr<DjinniThreadPool> pool = std::make_shared<DjinniThreadPool>();
  return pool;
}

void DjinniThreadPool::SetMaxIdleThreadCount(size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  max_idle_ = count;
  if (idle_.size() > count) idle_.resize(count);
}

size_t DjinniThreadPool::IdleThreadCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}

void DjinniThreadPool::ExecuteTask(DjinniTaskBase& task) {
  std::shared_ptr<DjinniTaskLauncher> launcher;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      launcher = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!launcher) launcher = std::make_shared<DjinniTaskLauncher>();
  launcher->Execute(task);
  std::lock_guard<std::mutex> lock(mutex_);
  if (idle_.size() < max_idle_) idle_.push_back(std::move(launcher));
  // Otherwise the launcher goes with this scope: its thread stops and is
  // joined.
}

}  // namespace detail
}  // namespace djinni_util
}  // namespace vuri
