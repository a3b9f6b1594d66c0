#pragma once

// The invoker of the connection stages' coroutines: one named invoker owns at
// most one coroutine at a time (a CoRoutine on its own 1 MiB stack) and
// writes the trace lines of its life: "<name>: STARTING COROUTINE...",
// "CO_START", "CO_RESUME", "CO_YIELD", "CO_RETURN", "CO_UNWIND",
// "CO_ERROR EXCEPTION: <what>", "STOPPING COROUTINE...", "COROUTINE HAS
// STOPPED".
//
// While the coroutine runs, the context's top record is {this invoker, the
// coroutine}: an awaiter resumes through the invoker, so a resumption that
// ends the coroutine also frees its stack.
//
// Threads: the logic thread only. Stop and Start must not be called from
// inside the invoker's own running coroutine (Running() tells).

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {

// Suspends the running coroutine of a CoInvoker, with its trace line.
class CoYield final : public ICoYield {
 public:
  explicit CoYield(const wchar_t* name) : name_(name) {}
  void SetSink(ICoYield* sink) { sink_ = sink; }
  void Yield() override {
    FH_LOG(kTrace, L"%1%: CO_YIELD", std::wstring(name_));
    sink_->Yield();
  }
  void operator()() { Yield(); }

 private:
  ICoYield* sink_ = nullptr;
  const wchar_t* name_;
};

class CoInvoker final : public ICoInvoker {
 public:
  // `name` is a static text printed in every trace line.
  CoInvoker(CoContext& context, const wchar_t* name) : context_(context), name_(name) {}
  CoInvoker(const CoInvoker&) = delete;
  CoInvoker& operator=(const CoInvoker&) = delete;
  ~CoInvoker() override { Stop(); }

  // Stops any coroutine of this invoker, then runs `function` and after it
  // `done(bool returned)` in a new coroutine until its first suspension or
  // its end. `done` runs inside the coroutine: with true when the function
  // returned, with false when it ended with a std::exception (logged). Any
  // other exception ends the coroutine and is rethrown here.
  template <class TFunc, class TCallback>
  void Start(TFunc&& function, TCallback&& done) {
    Stop();
    FH_LOG(kInfo, L"%1%: STARTING COROUTINE...", std::wstring(name_));
    coroutine_ = std::make_unique<CoRoutine>(
        context_,
        [this, function = std::forward<TFunc>(function), done = std::forward<TCallback>(done)]() mutable {
          try {
            FH_LOG(kTrace, L"%1%: CO_START", std::wstring(name_));
            function();
            done(true);
            FH_LOG(kTrace, L"%1%: CO_RETURN", std::wstring(name_));
          } catch (const CoroutineUnwind&) {
            FH_LOG(kInfo, L"%1%: CO_UNWIND", std::wstring(name_));
            throw;
          } catch (const std::exception& e) {
            FH_LOG(kError, L"%1%: CO_ERROR EXCEPTION: %2%", std::wstring(name_), ExceptionText(e));
            done(false);
          }
        },
        this, &yield_);
    yield_.SetSink(coroutine_.get());
    RunOnce();
  }

  // Resumes the suspended coroutine until its next suspension or its end;
  // nothing when there is none.
  void Resume() override {
    if (!coroutine_) return;
    FH_LOG(kTrace, L"%1%: CO_RESUME", std::wstring(name_));
    RunOnce();
  }
  void operator()() { Resume(); }

  // Destroys the coroutine, unwinding its stack when it is suspended.
  void Stop() {
    if (!coroutine_) return;
    FH_LOG(kInfo, L"%1%: STOPPING COROUTINE...", std::wstring(name_));
    std::unique_ptr<CoRoutine> old = std::move(coroutine_);
    old.reset();
    FH_LOG(kInfo, L"%1%: COROUTINE HAS STOPPED", std::wstring(name_));
  }

  bool HasCoroutine() const { return coroutine_ != nullptr; }
  // True while control is inside this invoker's coroutine.
  bool Running() const { return coroutine_ && coroutine_->Running(); }
  // The yield object of the running coroutine (its suspension, traced).
  ICoYield* Yielder() { return &yield_; }

 private:
  void RunOnce() {
    CoRoutine* current = coroutine_.get();
    current->Resume();
    // A nested Start may have replaced the coroutine meanwhile.
    if (coroutine_.get() != current || !current->Finished()) return;
    std::exception_ptr error = current->Error();
    Stop();
    if (error) std::rethrow_exception(error);
  }

  CoContext& context_;
  const wchar_t* name_;
  std::unique_ptr<CoRoutine> coroutine_;
  CoYield yield_{name_};
};

}  // namespace farhand
}  // namespace vuri
