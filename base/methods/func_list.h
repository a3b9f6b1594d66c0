#pragma once

// The registry of callable methods. A NativeFuncSource holds native
// functions registered under names, each with the names of its parameters;
// their parameters are bound by type (NativeParam<T>, with the dynamic
// converters as fallback). A FuncList looks methods up in its sources and
// calls them:
//
//   1. the parameters are read from the call's parameter object by name
//      (absent ones keep their type's default value);
//   2. the call is logged with its parameters rendered by LogWriter, or
//      with "Parameters are hidden (confidential data)" for a method
//      registered as confidential or a call inside a ConfidentialScope;
//   3. the handlers' BeforeCall run in registration order, then the
//      method's before-triggers in registration order;
//   4. the method runs;
//   5. its after-triggers run in registration order, then the handlers'
//      AfterCall in reverse registration order;
//   6. the context's undo actions are dropped and the result is written
//      through the response (IFuncCaller::ISerializer).
// When any step from 3 on throws, the handlers' OnError run in reverse
// order, the context's undo actions run newest first, and the exception
// passes on.
//
// Registration happens before calls; a FuncList and its sources are then
// read-only and may be called from several threads, each call with its own
// context.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/codecs/exception.h"
#include "base/export.h"
#include "base/methods/call_context.h"
#include "base/methods/native_param.h"
#include "base/serialization/object_reader.h"
#include "base/strings/array_view.h"

namespace vuri {

// What a method call reports its result to.
class VURI_EXPORT IResponseHandler {
 public:
  virtual ~IResponseHandler();
  // False when the caller wants no result written.
  virtual bool WantsResult() const = 0;
  virtual IReturnWriter& GetReturnWriter() = 0;
};

class VURI_EXPORT IFuncCaller {
 public:
  // Writes one call's result.
  class VURI_EXPORT ISerializer {
   public:
    explicit ISerializer(IResponseHandler& response) : response_(response) {}
    virtual ~ISerializer();
    // Unless the response wants no result: BeginResult, SerializeResult
    // with the return writer, EndResult.
    void SerializeResult();
    virtual void SerializeResult(IReturnWriter& writer) = 0;

   private:
    IResponseHandler& response_;
  };
  virtual ~IFuncCaller();
};

namespace detail {

// Writes the result holder of a native call into the result writer.
class VURI_EXPORT AbstractNativeParametersSerializer : public IFuncCaller::ISerializer {
 public:
  AbstractNativeParametersSerializer(IResponseHandler& response, const IParam* result)
      : ISerializer(response), result_(result) {}
  using ISerializer::SerializeResult;
  // Asks for the result writer and writes the result parameter into it
  // (null when the method returns nothing).
  void SerializeResult(IReturnWriter& writer) override;

 private:
  const IParam* result_;
};

}  // namespace detail

// Runs around every call of a FuncList.
class VURI_EXPORT ICallHandler {
 public:
  virtual ~ICallHandler();
  virtual void BeforeCall(IContext& context) = 0;
  virtual void AfterCall(IContext& context) = 0;
  virtual void OnError(IContext& context, const std::exception& error) noexcept = 0;
};

// One registered method.
struct VURI_EXPORT NativeMethod {
  using Params = std::vector<std::unique_ptr<detail::IParam>>;

  std::wstring name;
  std::vector<std::wstring> param_names;
  bool confidential = false;
  // Creates the argument holders, in order, and the result holder (null for
  // a method without a result).
  std::function<Params()> make_params;
  std::function<std::unique_ptr<detail::IParam>()> make_result;
  // Calls the function with the bound arguments and stores its result.
  std::function<void(const ArrayView<detail::IParam*>& args, detail::IParam* result)> invoke;
};

class VURI_EXPORT NativeFuncSource {
 public:
  NativeFuncSource();
  ~NativeFuncSource();

  // Registers `f` under `name`; `param_names` names its parameters in order.
  // A name registered twice, or a parameter-name count that differs from
  // the function's, throws std::invalid_argument.
  template <class R, class... Args>
  void Add(const std::wstring& name, std::function<R(Args...)> f, std::vector<std::wstring> param_names,
           bool confidential = false);
  template <class R, class... Args>
  void Add(const std::wstring& name, R (*f)(Args...), std::vector<std::wstring> param_names,
           bool confidential = false) {
    Add(name, std::function<R(Args...)>(f), std::move(param_names), confidential);
  }

  void AddMethod(NativeMethod method);
  // The method of that exact name, or null.
  const NativeMethod* Find(const StringView& name) const;

 private:
  std::vector<NativeMethod> methods_;
};

class VURI_EXPORT FuncList {
 public:
  // "Метод "<name>" не найден".
  VURI_DECLARE_EXCEPTION(MethodNotFoundException, Exception);

  using Trigger = std::function<void(IContext&)>;

  FuncList();
  ~FuncList();

  // The sources are searched in the order they were added.
  void AddSource(std::shared_ptr<const NativeFuncSource> source);
  void AddHandler(std::shared_ptr<ICallHandler> handler);
  void AddBeforeTrigger(const std::wstring& method, Trigger trigger);
  void AddAfterTrigger(const std::wstring& method, Trigger trigger);

  bool HasMethod(const StringView& name) const;

  // Calls `name` with the members of `params` (an object; null for none) in
  // `context`, and writes the result to `response`. Throws
  // MethodNotFoundException for an unknown name (logged), and passes on the
  // errors of binding and of the method.
  void Call(const std::wstring& name, const IObjectReader* params, IContext& context, IResponseHandler& response) const;

 private:
  const NativeMethod& Get(const std::wstring& name) const;

  std::vector<std::shared_ptr<const NativeFuncSource>> sources_;
  std::vector<std::shared_ptr<ICallHandler>> handlers_;
  std::vector<std::pair<std::wstring, Trigger>> before_;
  std::vector<std::pair<std::wstring, Trigger>> after_;
};

namespace detail {

template <class T>
using ParamType = std::remove_cv_t<std::remove_reference_t<T>>;

template <class R, class... Args, std::size_t... I>
void InvokeNative(const std::function<R(Args...)>& f, const ArrayView<IParam*>& args, IParam* result,
                  std::index_sequence<I...>) {
  // Each argument as its exact type, directly or through a converter.
  auto arg = [&args](auto index, auto* type_tag) -> decltype(auto) {
    using T = std::remove_pointer_t<decltype(type_tag)>;
    return *static_cast<T*>(ExtractParameterOrThrowParameterTypeError(*args[index], index, typeid(T)));
  };
  if constexpr (std::is_void<R>::value) {
    f(arg(I, static_cast<ParamType<Args>*>(nullptr))...);
    (void)result;
  } else {
    static_cast<NativeParam<ParamType<R>>*>(result)->Value() = f(arg(I, static_cast<ParamType<Args>*>(nullptr))...);
  }
}

}  // namespace detail

template <class R, class... Args>
void NativeFuncSource::Add(const std::wstring& name, std::function<R(Args...)> f,
                           std::vector<std::wstring> param_names, bool confidential) {
  if (param_names.size() != sizeof...(Args)) {
    throw std::invalid_argument("NativeFuncSource::Add: parameter names do not match the function");
  }
  NativeMethod method;
  method.name = name;
  method.param_names = std::move(param_names);
  method.confidential = confidential;
  method.make_params = [] {
    NativeMethod::Params params;
    (params.push_back(std::make_unique<detail::NativeParam<detail::ParamType<Args>>>()), ...);
    return params;
  };
  method.make_result = []() -> std::unique_ptr<detail::IParam> {
    if constexpr (std::is_void<R>::value) {
      return nullptr;
    } else {
      return std::make_unique<detail::NativeParam<detail::ParamType<R>>>();
    }
  };
  method.invoke = [f = std::move(f)](const ArrayView<detail::IParam*>& args, detail::IParam* result) {
    detail::InvokeNative(f, args, result, std::index_sequence_for<Args...>());
  };
  AddMethod(std::move(method));
}

}  // namespace vuri
