#pragma once

// The coroutine context of the connection pipeline: a stack of
// {invoker, yield handle} records whose back belongs to the coroutine that is
// running now. A coroutine's invoker pushes its record before it resumes the
// coroutine and pops it when control comes back, so code inside a stage can
// find its own yield handle (to suspend) and invoker (for whoever must resume
// it later, such as the event awaiter).
//
// CoRoutine is the one coroutine type: Boost.Coroutine2 on an explicit
// 1 MiB stack. Threads: a context and its coroutines are used on one thread
// (the logic thread).

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include <boost/context/stack_context.hpp>
#include <boost/coroutine2/coroutine.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vuri {
namespace farhand {

// Resumes a suspended coroutine; runs it until it suspends again or ends.
class ICoInvoker {
 public:
  virtual ~ICoInvoker() = default;
  virtual void Resume() = 0;
};

// Suspends the running coroutine and returns control to its invoker.
class ICoYield {
 public:
  virtual ~ICoYield() = default;
  virtual void Yield() = 0;
};

class CoContext {
 public:
  struct Record {
    ICoInvoker* invoker;
    ICoYield* yield;
  };

  void Push(Record record) { records_.push_back(record); }
  void Pop() { records_.pop_back(); }
  bool Empty() const { return records_.empty(); }
  // The record of the running coroutine; the stack must not be empty.
  const Record& Top() const { return records_.back(); }
  std::size_t Depth() const { return records_.size(); }

 private:
  std::deque<Record> records_;
};

// Thrown inside a coroutine that is destroyed while suspended, so that its
// stack unwinds (destructors of its locals run) and Resume never returns
// into it again. Never caught by stage code (catch (...) must rethrow it).
struct CoroutineUnwind {};

namespace detail {

// The coroutine's stack, allocated before the coroutine exists so that its
// bounds are known when control first switches to it.
class CoStack {
 public:
  explicit CoStack(std::size_t size) : size_(size), memory_(new char[size]) {}
  void* Bottom() const { return memory_.get(); }
  std::size_t Size() const { return size_; }

  // The stack allocator that hands Boost.Context this stack.
  struct Allocator {
    CoStack* stack;
    boost::context::stack_context allocate() {
      boost::context::stack_context sc;
      sc.size = stack->size_;
      sc.sp = stack->memory_.get() + stack->size_;
      return sc;
    }
    void deallocate(boost::context::stack_context&) noexcept {}
  };

 private:
  std::size_t size_;
  std::unique_ptr<char[]> memory_;
};

// Tells AddressSanitizer about each switch between stacks, so that its view
// of the current stack follows the coroutine (without it, an exception
// thrown on a coroutine stack is reported as a stack overflow).
class StackSwitchNotes {
 public:
#if defined(__SANITIZE_ADDRESS__)
  void ToCoroutine(const CoStack& stack) { __sanitizer_start_switch_fiber(&caller_fake_, stack.Bottom(), stack.Size()); }
  void ArrivedInCoroutine() { __sanitizer_finish_switch_fiber(coroutine_fake_, &caller_bottom_, &caller_size_); }
  void ToCaller(bool finished) {
    __sanitizer_start_switch_fiber(finished ? nullptr : &coroutine_fake_, caller_bottom_, caller_size_);
  }
  void BackInCaller() { __sanitizer_finish_switch_fiber(caller_fake_, nullptr, nullptr); }

 private:
  void* caller_fake_ = nullptr;
  void* coroutine_fake_ = nullptr;
  const void* caller_bottom_ = nullptr;
  std::size_t caller_size_ = 0;
#else
  void ToCoroutine(const CoStack&) {}
  void ArrivedInCoroutine() {}
  void ToCaller(bool) {}
  void BackInCaller() {}
#endif
};

}  // namespace detail

// One coroutine running `body` on its own 1 MiB stack. It starts suspended;
// the first Resume runs the body until the body yields or returns.
// Destroying a suspended coroutine unwinds its stack. `resumer` and
// `yielder`, when given, are recorded on the context stack while the
// coroutine runs in place of the coroutine itself (an owner that wraps
// resumption and suspension in steps of its own).
class CoRoutine final : public ICoInvoker, public ICoYield {
 public:
  static constexpr std::size_t kStackSize = 1024 * 1024;

  CoRoutine(CoContext& context, std::function<void()> body, ICoInvoker* resumer = nullptr,
            ICoYield* yielder = nullptr)
      : context_(context),
        body_(std::move(body)),
        stack_(kStackSize),
        resumer_(resumer ? resumer : this),
        yielder_(yielder ? yielder : this) {}
  CoRoutine(const CoRoutine&) = delete;
  CoRoutine& operator=(const CoRoutine&) = delete;

  ~CoRoutine() override {
    if (started_ && !finished_) {
      stopping_ = true;
      Resume();
    }
  }

  void Resume() override {
    if (finished_) return;
    context_.Push({resumer_, yielder_});
    notes_.ToCoroutine(stack_);
    running_ = true;
    if (!coroutine_) {
      // Creating the pull coroutine runs the body up to its first yield.
      coroutine_ = std::make_unique<Pull>(detail::CoStack::Allocator{&stack_}, [this](Push& sink) {
        notes_.ArrivedInCoroutine();
        sink_ = &sink;
        started_ = true;
        try {
          body_();
        } catch (const CoroutineUnwind&) {
        } catch (...) {
          error_ = std::current_exception();
        }
        finished_ = true;
        notes_.ToCaller(true);
      });
    } else {
      (*coroutine_)();
    }
    running_ = false;
    notes_.BackInCaller();
    context_.Pop();
  }

  void Yield() override {
    notes_.ToCaller(false);
    (*sink_)();
    notes_.ArrivedInCoroutine();
    if (stopping_) throw CoroutineUnwind{};
  }

  bool Finished() const { return finished_; }
  // True while control is on this coroutine's stack.
  bool Running() const { return running_; }
  // The exception that left the body, if any.
  std::exception_ptr Error() const { return error_; }

 private:
  using Pull = boost::coroutines2::coroutine<void>::pull_type;
  using Push = boost::coroutines2::coroutine<void>::push_type;

  CoContext& context_;
  std::function<void()> body_;
  detail::CoStack stack_;
  ICoInvoker* resumer_;
  ICoYield* yielder_;
  detail::StackSwitchNotes notes_;
  std::unique_ptr<Pull> coroutine_;
  Push* sink_ = nullptr;
  bool started_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  bool running_ = false;
  std::exception_ptr error_;
};

}  // namespace farhand
}  // namespace vuri
