#pragma once

// vuri::FunctionView<R(Args...)>: a non-owning reference to any callable of
// that signature (an object pointer and a call function). Copying it copies
// the reference; the callable must outlive every copy.

#include <type_traits>
#include <utility>

namespace vuri {

template <class Signature>
class FunctionView;

template <class R, class... Args>
class FunctionView<R(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, FunctionView>::value &&
                                              std::is_invocable_r<R, F&, Args...>::value>>
  FunctionView(F&& f) noexcept  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_(&CallObject<std::remove_reference_t<F>>) {}

  FunctionView(R (*f)(Args...)) noexcept  // NOLINT: implicit by design
      : object_(reinterpret_cast<void*>(f)), call_(&CallFunction) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  template <class F>
  static R CallObject(void* object, Args... args) {
    return (*static_cast<F*>(object))(std::forward<Args>(args)...);
  }
  static R CallFunction(void* object, Args... args) {
    return reinterpret_cast<R (*)(Args...)>(object)(std::forward<Args>(args)...);
  }

  void* object_;
  R (*call_)(void*, Args...);
};

}  // namespace vuri
