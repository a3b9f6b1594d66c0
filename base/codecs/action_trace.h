#pragma once

// The action trace: code that performs a step whose failure would be hard
// to understand without context keeps an InfoStackAgent alive for the step.
// The agent pushes itself on the calling context's stack and pops itself when
// destroyed; nothing is rendered until an error message is built with
// trace_utils::BuildTraceErrorMessage, which then lists the active steps,
// outermost first, before the message.
//
// Agents of one context must be destroyed in the reverse order of their
// construction, in the context that built them (they live in scopes).

#include <string>

#include "base/export.h"
#include "base/strings/string_builder.h"
#include "base/strings/string_view.h"

namespace vuri {

using TraceBuilder = StringBuilder<wchar_t, std::wstring>;

namespace detail {

class VURI_EXPORT InfoStackAgent {
 public:
  // Appends the description of the step to the builder.
  using DescribeFunction = void (*)(TraceBuilder& builder, void* data);

  // Pushes the agent on the calling context's stack. A null `describe` makes
  // a stub, which cuts the trace: steps below it are not listed while it
  // lives.
  InfoStackAgent(DescribeFunction describe, void* data) noexcept;
  // Pops the back of the stack the agent was pushed on.
  ~InfoStackAgent();

  InfoStackAgent(const InfoStackAgent&) = delete;
  InfoStackAgent& operator=(const InfoStackAgent&) = delete;

  // Appends "\n>>\t" and the description.
  void Invoke(TraceBuilder& builder) const;
  bool IsStub() const noexcept { return describe_ == nullptr; }

 private:
  DescribeFunction describe_;
  void* data_;
  void* stack_;
};

}  // namespace detail

namespace trace_utils {

// The message prefixed by "При выполнении следующей последовательности
// действий:", one "\n>>\t<step>" line per active step, and
// "\nпроизошла ошибка:\n". The message comes back unchanged when no step is
// active, when the innermost agent is a stub, or when it already carries a
// trace. Exceptions of a description pass through.
VURI_EXPORT std::wstring BuildTraceErrorMessage(StringView message);
VURI_EXPORT std::wstring BuildTraceErrorMessage(const std::wstring& message);
inline std::wstring BuildTraceErrorMessage(const wchar_t* message) {
  return BuildTraceErrorMessage(StringView(message));
}

}  // namespace trace_utils
}  // namespace vuri
