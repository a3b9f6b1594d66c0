#include "base/system/signals_manager.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <atomic>
#include <exception>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/thread/thread.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"
#include "base/system/fork_handler.h"
#include "base/system/process_log.h"
#include "base/system/quick_exit.h"
#include "base/system/semaphore.h"

namespace vuri {
namespace {

constexpr int kSignalCount = 64;

std::atomic<SignalsManager*> g_instance{nullptr};

std::wstring SignalsErrorText(int error) {
  char buffer[256];
  return DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
}

void HandleSignal(int sig) {
  const int saved = errno;
  if (SignalsManager* instance = g_instance.load()) instance->OnSignal(sig);
  errno = saved;
}

void DisableAtQuickExit() {
  if (SignalsManager* instance = g_instance.load()) instance->Disable();
}

}  // namespace

SigChldHandler::SigChldHandler(int pid, Callback callback) : pid_(pid), callback_(std::move(callback)) {
  if (pid < 1) detail::ThrowInternalError(Format(L"Передан недопустимый PID процесса %1%", pid), -1);
}

// State: `stopped_` is set for good by Disable() (at quick exit or when the
// instance goes); `paused_` is set only between the fork hooks, while the
// processor thread is joined. Every thread but the processor thread passes
// a gate before it touches the containers or the thread: the before-fork
// hook closes the gate and waits until nobody is inside, so no lock of the
// dispatcher is held across the fork and the child's copy is consistent.
// A registration or removal that meets the closed gate waits for the fork
// to end and then takes effect: nothing is dropped. In a fork child the hook
// only sets flags (the child may do nothing else until it execs); the
// child's first use drops the parent's child handlers and starts the thread.
class SignalsManager::Impl : public ForkHandler {
 public:
  Impl() : wake_(0) {
    for (auto& counter : counters_) counter.store(0);
    OnQuickExit(&DisableAtQuickExit);
    StartThread();
  }

  ~Impl() override { Disable(); }

  void OnSignal(int sig) noexcept {
    if (sig < 0 || sig >= kSignalCount) return;
    counters_[sig].fetch_add(1);
    Wake();
  }

  void Install(int sig) {
    struct sigaction action;
    ::memset(&action, 0, sizeof(action));
    action.sa_handler = &HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigset_t set;
    sigemptyset(&set);
    int error = 0;
    if (::sigaction(sig, &action, nullptr) != 0) {
      error = errno;
    } else if (sigaddset(&set, sig) != 0 || ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr) != 0) {
      error = errno ? errno : EINVAL;
    }
    if (error != 0) {
      detail::ThrowInternalError(Format(L"Не удалось установить обработчик сигнала %1%. %2%", sig, SignalsErrorText(error)),
                                 -1);
    }
    installed_.fetch_or(std::uint64_t{1} << sig);
  }

  void Disable() {
    if (stopped_.exchange(true)) return;
    Gate gate(*this);
    Wake();
    {
      std::lock_guard<std::recursive_mutex> guard(children_lock_);
      children_.clear();
    }
    {
      std::lock_guard<std::recursive_mutex> guard(handlers_lock_);
      handlers_.clear();
    }
    const std::uint64_t installed = installed_.load();
    for (int sig = 0; sig < kSignalCount; ++sig) {
      if (!(installed & (std::uint64_t{1} << sig))) continue;
      struct sigaction action;
      ::memset(&action, 0, sizeof(action));
      action.sa_handler = SIG_DFL;
      sigemptyset(&action.sa_mask);
      ::sigaction(sig, &action, nullptr);
    }
    if (!OnProcessorThread() && thread_.joinable()) thread_.join();
  }

  Position AddHandler(int sig, const std::function<void(int)>& fn) {
    if (sig < 0 || sig >= kSignalCount) {
      detail::ThrowInternalError(Format(L"Передан недопустимый код сигнала %1%", sig), -1);
    }
    Gate gate(*this);
    std::lock_guard<std::recursive_mutex> guard(handlers_lock_);
    if (stopped_.load()) return Position();
    Install(sig);
    return handlers_.emplace(sig, fn);
  }

  std::weak_ptr<SigChldHandler> AddHandler(const SigChldHandler& handler) {
    std::shared_ptr<SigChldHandler> stored;
    {
      Gate gate(*this);
      std::lock_guard<std::recursive_mutex> guard(children_lock_);
      if (stopped_.load()) return {};
      Install(SIGCHLD);
      stored = std::make_shared<SigChldHandler>(handler);
      children_.insert(stored);
    }
    // Examine the new child at once: it may have ended already.
    OnSignal(SIGCHLD);
    return stored;
  }

  // Both removals look at the stopped state under the lock that Disable()
  // clears the container with, and the passes look at it under the same
  // lock: once a removal returns, its callback never runs again.
  void RemoveHandler(Position position) {
    Gate gate(*this);
    std::lock_guard<std::recursive_mutex> guard(handlers_lock_);
    if (stopped_.load()) return;
    handlers_.erase(position);
  }

  // The lock is taken even for a handler that has run already: a pass that
  // is still inside its callback finishes before the removal returns, so the
  // caller may free what the callback touches.
  void RemoveHandler(const std::weak_ptr<SigChldHandler>& handler) {
    Gate gate(*this);
    std::lock_guard<std::recursive_mutex> guard(children_lock_);
    std::shared_ptr<SigChldHandler> locked = handler.lock();
    if (!locked || stopped_.load()) return;
    children_.erase(locked);
  }

  // Fork hooks. Before the fork the gate is closed, the threads inside it
  // leave, and the processor thread is joined; after it the gate opens, and
  // a dispatcher that was not disabled meanwhile runs again: in the parent
  // at once, in the child at its first use. A fork made by a handler on the
  // processor thread keeps that thread. The fork-handler registry runs these hooks one fork at a time.
  void BeforeFork() override {
    forked_on_processor_ = OnProcessorThread();
    paused_.store(true);
    while (inside_.load() != 0) std::this_thread::sleep_for(kGatePoll);
    if (!forked_on_processor_) {
      quit_.store(true);
      Wake();
      if (thread_.joinable()) thread_.join();
    }
  }

  void AfterForkInParent() override { Resume(); }

  // Flags only: nothing is freed and no thread starts before the child execs
  // or uses the dispatcher (ResumeInChild).
  void AfterForkInChild() override {
    inside_.store(0);  // counts of threads that exist only in the parent
    child_pending_.store(true);
    paused_.store(false);
  }

  // Holds off forks: see SignalsManager::ForkExclusion.
  void EnterGate() { Enter(this); }
  void LeaveGate() { Leave(this); }

  // The child's first use: passes the gate, which resumes the dispatcher.
  void Use() { Gate gate(*this); }

 private:
  static constexpr std::chrono::microseconds kGatePoll{200};
  static constexpr unsigned int kChildPollMs = 250;

  // Entered by every thread but the processor thread (which the fork hooks
  // join, and which must be able to finish its handlers meanwhile). A fork
  // child's first pass through it resumes the dispatcher there.
  class Gate {
   public:
    explicit Gate(Impl& impl) : impl_(impl.OnProcessorThread() ? nullptr : &impl) {
      Enter(impl_);
      if (impl_) impl_->ResumeInChild();
    }
    ~Gate() { Leave(impl_); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

   private:
    Impl* impl_;
  };

  static void Enter(Impl* impl) {
    if (!impl || impl->OnProcessorThread()) return;
    for (;;) {
      impl->inside_.fetch_add(1);
      if (!impl->paused_.load()) return;
      impl->inside_.fetch_sub(1);
      while (impl->paused_.load()) std::this_thread::sleep_for(kGatePoll);
    }
  }

  static void Leave(Impl* impl) {
    if (impl && !impl->OnProcessorThread()) impl->inside_.fetch_sub(1);
  }

  // Once per fork child, inside the gate or on the processor thread: the
  // parent's child handlers go (those processes are not this process's
  // children, and the threads waiting for them do not exist here), and a
  // dispatcher whose thread stayed in the parent starts its own.
  void ResumeInChild() {
    if (!child_pending_.load()) return;
    std::lock_guard<std::mutex> resume_guard(resume_lock_);
    if (!child_pending_.load()) return;
    {
      std::lock_guard<std::recursive_mutex> guard(children_lock_);
      children_.clear();
    }
    if (!forked_on_processor_ && !stopped_.load()) {
      quit_.store(false);
      StartThread();
    }
    child_pending_.store(false);
  }

  // Safe in a signal handler: a post only fails at the counter's maximum.
  void Wake() noexcept {
    try {
      wake_.Post();
    } catch (...) {
    }
  }

  bool OnProcessorThread() const { return t_processor == this; }

  bool Halted() const { return stopped_.load() || quit_.load(); }

  void StartThread() { thread_ = boost::thread([this] { Loop(); }); }

  // The thread is started before the gate opens: once a thread inside the
  // gate may join it, it exists. A fork child that has not used the
  // dispatcher yet has no thread to restart.
  void Resume() {
    if (!forked_on_processor_ && !stopped_.load() && !child_pending_.load()) {
      quit_.store(false);
      try {
        StartThread();
      } catch (...) {
        paused_.store(false);
        throw;
      }
    }
    paused_.store(false);
  }

  void Loop() {
    t_processor = this;
    for (;;) {
      ResumeInChild();  // a fork made by a handler: the thread went on in the child
      if (Halted()) return;
      bool woken = false;
      try {
        woken = wake_.TimedWait(kChildPollMs);
      } catch (...) {
        return;
      }
      if (Halted()) return;
      if (!woken) {
        // A child's end whose signal never reached us (a signal is not
        // queued twice, and a thread may hold it back) is still noticed:
        // while children are watched, they are examined now and then.
        bool watching = false;
        {
          std::lock_guard<std::recursive_mutex> guard(children_lock_);
          watching = !children_.empty();
        }
        if (watching) counters_[SIGCHLD].fetch_add(1);
      }
      for (int sig = 0; sig < kSignalCount; ++sig) {
        if (counters_[sig].load() < 1) continue;
        counters_[sig].fetch_sub(1);
        try {
          if (sig == SIGCHLD) {
            ChildPass();
          } else {
            std::lock_guard<std::recursive_mutex> guard(handlers_lock_);
            if (stopped_.load()) continue;  // a removal seen as "stopped" must not run after
            auto range = handlers_.equal_range(sig);
            for (auto it = range.first; it != range.second; ++it) it->second(sig);
          }
        } catch (const Exception& e) {
          detail::LogProcessError(Format(L"Во время обработки сигнала %1% возникла ошибка. %2%", sig, e.ErrorMessage()));
        } catch (const std::exception& e) {
          detail::LogProcessError(Format(L"Во время обработки сигнала %1% возникла ошибка. %2%", sig,
                                         DecodeExceptionMessage(BinaryStringView(e.what()))));
        } catch (...) {
          detail::LogProcessError(Format(L"Во время обработки сигнала %1% возникла неизвестная ошибка", sig));
        }
      }
    }
  }

  void ChildPass() {
    std::lock_guard<std::recursive_mutex> guard(children_lock_);
    if (stopped_.load()) return;
    struct Outcome {
      bool finished;
      int status;
    };
    std::map<int, Outcome> outcomes;
    std::vector<std::shared_ptr<SigChldHandler>> finished;
    for (const auto& handler : children_) {
      const int pid = handler->Pid();
      auto it = outcomes.find(pid);
      if (it == outcomes.end()) {
        errno = 0;
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        Outcome outcome{false, 0};
        if (result == -1 && errno == ECHILD) {
          outcome = Outcome{true, -1};
        } else if (result > 0) {
          outcome = Outcome{true, status};
        }
        it = outcomes.emplace(pid, outcome).first;
      }
      if (it->second.finished) {
        handler->GetCallback()(pid, it->second.status);
        finished.push_back(handler);
      }
    }
    for (const auto& handler : finished) children_.erase(handler);
  }

  static thread_local const Impl* t_processor;

  std::atomic<std::uint64_t> installed_{0};
  std::atomic<int> counters_[kSignalCount];
  boost::thread thread_;
  std::atomic<int> inside_{0};  // threads inside the gate
  bool forked_on_processor_ = false;
  Semaphore wake_;
  HandlerMap handlers_;
  std::recursive_mutex handlers_lock_;
  std::unordered_set<std::shared_ptr<SigChldHandler>> children_;
  std::recursive_mutex children_lock_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> paused_{false};  // the gate is closed
  std::atomic<bool> quit_{false};    // the current run of the thread ends
  std::atomic<bool> child_pending_{false};  // a fork child that has not resumed yet
  std::mutex resume_lock_;
};

thread_local const SignalsManager::Impl* SignalsManager::Impl::t_processor = nullptr;

SignalsManager& SignalsManager::Instance() {
  // Destroyed at normal exit; a failed creation is tried again next time.
  static SignalsManager instance;
  g_instance.store(&instance);
  instance.impl_->Use();
  return instance;
}

SignalsManager::SignalsManager() : impl_(new Impl) { impl_->Install(SIGCHLD); }

SignalsManager::~SignalsManager() {
  SignalsManager* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
  impl_->Disable();
}

void SignalsManager::OnSignal(int sig) noexcept {
  const int saved = errno;
  impl_->OnSignal(sig);
  errno = saved;
}

void SignalsManager::Disable() { impl_->Disable(); }

SignalsManager::ForkExclusion::ForkExclusion(SignalsManager& manager) : impl_(manager.impl_.get()) {
  impl_->EnterGate();
}
SignalsManager::ForkExclusion::~ForkExclusion() { impl_->LeaveGate(); }
void SignalsManager::SetupSigChldHandler() { impl_->Install(SIGCHLD); }

SignalsManager::Position SignalsManager::DoAddHandler(int sig, const std::function<void(int)>& fn) {
  return impl_->AddHandler(sig, fn);
}

std::weak_ptr<SigChldHandler> SignalsManager::DoAddHandler(const SigChldHandler& handler) {
  return impl_->AddHandler(handler);
}

void SignalsManager::RemoveHandler(Position position) { impl_->RemoveHandler(position); }
void SignalsManager::RemoveHandler(const std::weak_ptr<SigChldHandler>& handler) { impl_->RemoveHandler(handler); }

}  // namespace vuri
