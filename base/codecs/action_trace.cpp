#include "base/codecs/action_trace.h"

#include <deque>

#include "base/methods/context_storage.h"

namespace vuri {
namespace {

using AgentStack = std::deque<const detail::InfoStackAgent*>;

const wchar_t kHeading[] = L"При выполнении следующей последовательности действий:";
constexpr uint64_t kHeadingProbe = 24;  // "При выполнении следующей"

AgentStack& CurrentStack() {
  static ContextSpecificPtr<AgentStack> stack;
  return stack.GetOrCreate();
}

}  // namespace

namespace detail {

InfoStackAgent::InfoStackAgent(DescribeFunction describe, void* data) noexcept
    : describe_(describe), data_(data), stack_(nullptr) {
  AgentStack& stack = CurrentStack();
  stack.push_back(this);
  stack_ = &stack;
}

InfoStackAgent::~InfoStackAgent() { static_cast<AgentStack*>(stack_)->pop_back(); }

void InfoStackAgent::Invoke(TraceBuilder& builder) const {
  builder.Append(L"\n>>\t");
  if (describe_) describe_(builder, data_);
}

}  // namespace detail

namespace trace_utils {

std::wstring BuildTraceErrorMessage(StringView message) {
  if (message.size() >= kHeadingProbe && message.left(kHeadingProbe) == StringView(kHeading, kHeadingProbe)) {
    return message.to_string();
  }
  const AgentStack& stack = CurrentStack();
  if (stack.empty() || stack.back()->IsStub()) return message.to_string();
  auto first = stack.end();
  while (first != stack.begin() && !(*(first - 1))->IsStub()) --first;
  TraceBuilder builder;
  builder.Append(kHeading);
  for (auto it = first; it != stack.end(); ++it) (*it)->Invoke(builder);
  builder.Append(L"\nпроизошла ошибка:\n");
  builder.Append(message);
  return builder.Release();
}

std::wstring BuildTraceErrorMessage(const std::wstring& message) { return BuildTraceErrorMessage(StringView(message)); }

}  // namespace trace_utils
}  // namespace vuri
