#include "base/codecs/action_trace.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace {

const std::wstring kHeading = L"При выполнении следующей последовательности действий:";

void DescribeText(TraceBuilder& builder, void* data) { builder.Append(static_cast<const wchar_t*>(data)); }

void DescribeIndex(TraceBuilder& builder, void* data) {
  builder << L"Установка точности для поля с индексом " << *static_cast<int*>(data);
}

// A step described by a fixed text.
class Step {
 public:
  explicit Step(const wchar_t* text) : agent_(&DescribeText, const_cast<wchar_t*>(text)) {}

 private:
  detail::InfoStackAgent agent_;
};

class Stub {
 public:
  Stub() : agent_(nullptr, nullptr) {}

 private:
  detail::InfoStackAgent agent_;
};

TEST(ActionTraceTest, NoStepLeavesTheMessage) {
  EXPECT_EQ(trace_utils::BuildTraceErrorMessage(L"boom"), L"boom");
}

TEST(ActionTraceTest, NestedStepsOutermostFirst) {
  Step a(L"A");
  int index = 3;
  detail::InfoStackAgent b(&DescribeIndex, &index);
  EXPECT_EQ(trace_utils::BuildTraceErrorMessage(std::wstring(L"boom")),
            kHeading + L"\n>>\tA\n>>\tУстановка точности для поля с индексом 3\nпроизошла ошибка:\nboom");
}

TEST(ActionTraceTest, StubsCutTheTrace) {
  Step a(L"A");
  {
    Stub stub;
    Step b(L"B");
    EXPECT_EQ(trace_utils::BuildTraceErrorMessage(L"m"), kHeading + L"\n>>\tB\nпроизошла ошибка:\nm");
  }
  Step b(L"B");
  Stub stub;
  EXPECT_EQ(trace_utils::BuildTraceErrorMessage(L"m"), L"m");
}

TEST(ActionTraceTest, TracedMessagesAreNotTracedTwice) {
  Step a(L"A");
  const std::wstring once = trace_utils::BuildTraceErrorMessage(L"m");
  EXPECT_EQ(trace_utils::BuildTraceErrorMessage(once), once);
  // 23 characters of the heading are not enough to count as a trace.
  const std::wstring short_prefix = kHeading.substr(0, 23);
  EXPECT_EQ(trace_utils::BuildTraceErrorMessage(short_prefix),
            kHeading + L"\n>>\tA\nпроизошла ошибка:\n" + short_prefix);
}

TEST(ActionTraceTest, EmptyMessageWithOneStep) {
  Step a(L"A");
  EXPECT_EQ(trace_utils::BuildTraceErrorMessage(L""), kHeading + L"\n>>\tA\nпроизошла ошибка:\n");
}

TEST(ActionTraceTest, EachThreadHasItsOwnStack) {
  Step a(L"main thread step");
  std::wstring other;
  std::thread t([&] { other = trace_utils::BuildTraceErrorMessage(L"x"); });
  t.join();
  EXPECT_EQ(other, L"x");
}

TEST(ActionTraceTest, ThrowErrorWithTraceCarriesTheSteps) {
  Step a(L"A");
  try {
    detail::ThrowErrorWithTrace(L"failed");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), kHeading + L"\n>>\tA\nпроизошла ошибка:\nfailed");
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_EQ(e.ErrorUserMessage(), INTERNAL_SERVER_ERROR_MSG);
  }
}

}  // namespace
}  // namespace vuri
