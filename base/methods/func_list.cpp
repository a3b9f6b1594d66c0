#include "base/methods/func_list.h"

#include <stdexcept>

#include "base/codecs/masking.h"
#include "base/codecs/throw_helpers.h"
#include "base/log/logger.h"
#include "base/methods/error_source_func.h"
#include "base/methods/log_writer.h"

namespace vuri {

IResponseHandler::~IResponseHandler() = default;
IFuncCaller::~IFuncCaller() = default;
IFuncCaller::ISerializer::~ISerializer() = default;
ICallHandler::~ICallHandler() = default;

void IFuncCaller::ISerializer::SerializeResult() {
  if (!response_.WantsResult()) return;
  IReturnWriter& writer = response_.GetReturnWriter();
  writer.BeginResult();
  SerializeResult(writer);
  writer.EndResult();
}

namespace detail {

void AbstractNativeParametersSerializer::SerializeResult(IReturnWriter& writer) {
  IObjectWriter& result_writer = writer.ResultWriter();
  if (result_) {
    result_->WriteValue(result_writer, nullptr);
  } else {
    result_writer.WriteNull();
  }
}

}  // namespace detail

NativeFuncSource::NativeFuncSource() = default;
NativeFuncSource::~NativeFuncSource() = default;

void NativeFuncSource::AddMethod(NativeMethod method) {
  if (Find(StringView(method.name))) {
    throw std::invalid_argument("NativeFuncSource::AddMethod: the name is registered already");
  }
  methods_.push_back(std::move(method));
}

const NativeMethod* NativeFuncSource::Find(const StringView& name) const {
  for (const auto& method : methods_) {
    if (StringView(method.name) == name) return &method;
  }
  return nullptr;
}

using MethodNotFoundException = FuncList::MethodNotFoundException;
MethodNotFoundException::~MethodNotFoundException() = default;
Exception::Signature MethodNotFoundException::StaticClassSignature() {
  Exception::Signature s = Exception::StaticClassSignature();
  s.push_back(&typeid(MethodNotFoundException));
  return s;
}
Exception::Signature MethodNotFoundException::ClassSignature() const { return StaticClassSignature(); }

FuncList::FuncList() = default;
FuncList::~FuncList() = default;

void FuncList::AddSource(std::shared_ptr<const NativeFuncSource> source) {
  if (source) sources_.push_back(std::move(source));
}
void FuncList::AddHandler(std::shared_ptr<ICallHandler> handler) {
  if (handler) handlers_.push_back(std::move(handler));
}
void FuncList::AddBeforeTrigger(const std::wstring& method, Trigger trigger) {
  before_.emplace_back(method, std::move(trigger));
}
void FuncList::AddAfterTrigger(const std::wstring& method, Trigger trigger) {
  after_.emplace_back(method, std::move(trigger));
}

bool FuncList::HasMethod(const StringView& name) const {
  for (const auto& source : sources_) {
    if (source->Find(name)) return true;
  }
  return false;
}

const NativeMethod& FuncList::Get(const std::wstring& name) const {
  for (const auto& source : sources_) {
    if (const NativeMethod* method = source->Find(StringView(name))) return *method;
  }
  const std::wstring message = L"Метод \"" + name + L"\" не найден";
  detail::LogErrorBeforeThrow(StringView(message));
  throw MethodNotFoundException(-1, message, detail::InternalErrorUserMessage());
}

namespace {

// "<name>(<parameters>)" for the call log.
std::wstring CallLogLine(const NativeMethod& method, const NativeMethod::Params& params) {
  if (method.confidential || ConfidentialScope::IsActive()) {
    return method.name + L": Parameters are hidden (confidential data)";
  }
  LogWriter writer;
  writer.BeginObject();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const StringView key(method.param_names[i]);
    writer.BeginMember(key);
    try {
      params[i]->WriteValue(writer, nullptr);
    } catch (const Exception&) {
      writer.WriteString(L"?");
    }
    writer.EndMember(key);
  }
  writer.EndObject();
  return method.name + L": " + writer.Text();
}

}  // namespace

void FuncList::Call(const std::wstring& name, const IObjectReader* params, IContext& context,
                    IResponseHandler& response) const {
  const NativeMethod& method = Get(name);
  NativeMethod::Params args = method.make_params();
  std::unique_ptr<detail::IParam> result = method.make_result();
  if (params) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const StringView key(method.param_names[i]);
      if (!params->HasMember(key)) continue;
      detail::IParam& arg = *args[i];
      params->DoApplyTo(key, [&arg](const IObjectReader& value) { arg.ReadValue(value, ftUntyped); });
    }
  }
  log::LogConcat(logging::kLogExtended, L"Вызов метода ", CallLogLine(method, args));

  context.SetMethodName(name);
  std::size_t handlers_entered = 0;
  try {
    for (const auto& handler : handlers_) {
      handler->BeforeCall(context);
      ++handlers_entered;
    }
    for (const auto& trigger : before_) {
      if (trigger.first == name) trigger.second(context);
    }
    std::vector<detail::IParam*> raw;
    for (auto& arg : args) raw.push_back(arg.get());
    // A vuri::Exception leaving the method names it as the error's source.
    RunRegisteredMethod(name, [&] { method.invoke(ArrayView<detail::IParam*>(raw.data(), raw.size()), result.get()); });
    // Converters write the method's values back into the holders.
    for (detail::IParam* arg : raw) arg->Restore();
    if (result) result->Restore();
    for (const auto& trigger : after_) {
      if (trigger.first == name) trigger.second(context);
    }
    for (std::size_t i = handlers_.size(); i-- > 0;) {
      handlers_[i]->AfterCall(context);
    }
  } catch (const std::exception& error) {
    for (std::size_t i = handlers_entered; i-- > 0;) handlers_[i]->OnError(context, error);
    context.Undo();
    throw;
  } catch (...) {
    const std::runtime_error unknown("unknown exception");
    for (std::size_t i = handlers_entered; i-- > 0;) handlers_[i]->OnError(context, unknown);
    context.Undo();
    throw;
  }
  context.Commit();
  detail::AbstractNativeParametersSerializer serializer(response, result.get());
  serializer.SerializeResult();
}

}  // namespace vuri
