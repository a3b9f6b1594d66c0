#include "base/system/future_base.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vuri {
namespace {

using detail::MillisecondsDelta;

// Runs |fn| and returns the FutureError it throws (code -100 when none).
template <typename Fn>
FutureError CatchFutureError(Fn fn) {
  try {
    fn();
  } catch (const FutureError& e) {
    return e;
  }
  return FutureError(-100, L"nothing thrown");
}

void ExpectFutureError(const FutureError& e, int code, const std::wstring& message,
                       const char* label) {
  EXPECT_EQ(code, e.ErrorCode()) << label;
  EXPECT_EQ(message, e.ErrorMessage()) << label;
}

const std::wstring kInvalidFuture = L"Попытка использования невалидного объекта Future";
const std::wstring kInvalidPromise = L"Попытка использования невалидного объекта Promise";

TEST(FutureTest, ValuePassesToAnotherThread) {
  Promise<std::string> promise;
  Future<std::string> future = promise.GetFuture();
  std::thread producer([p = std::move(promise)]() mutable { p.SetValue("result"); });
  EXPECT_TRUE(future.WaitFor(MillisecondsDelta(10000)));
  EXPECT_EQ("result", future.Peek());
  EXPECT_EQ("result", future.Peek()) << "reads without release repeat";
  EXPECT_EQ("result", future.Get());
  EXPECT_FALSE(future.IsValid());
  producer.join();
}

TEST(FutureTest, AbandonedPromiseStoresCode2) {
  Future<int> future;
  {
    Promise<int> promise;
    future = promise.GetFuture();
  }
  const FutureError e = CatchFutureError([&] { future.WaitForValue(true); });
  ExpectFutureError(e, 2, L"Не установлен результат для объекта Promise", "abandoned");
  EXPECT_FALSE(future.IsValid()) << "a releasing read leaves the future invalid even when it throws";
}

TEST(FutureTest, ExceptionTravelsAndIsKeptOnce) {
  Promise<int> promise;
  Future<int> future = promise.GetFuture();
  promise.SetException(std::make_exception_ptr(std::runtime_error("first")));
  const FutureError twice = CatchFutureError(
      [&] { promise.SetException(std::make_exception_ptr(std::runtime_error("second"))); });
  ExpectFutureError(twice, 1, L"Попытка повторной установки значения для объекта Future",
                    "set twice");
  const FutureError value_after = CatchFutureError([&] { promise.SetValue(1); });
  EXPECT_EQ(1, value_after.ErrorCode());
  try {
    future.WaitForValue(false);
    FAIL() << "the stored exception was not rethrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("first", e.what());
  }
  EXPECT_TRUE(future.IsValid());
}

TEST(FutureTest, PromiseDestroyedAfterResultStoresNothingMore) {
  Future<int> future;
  {
    Promise<int> promise;
    future = promise.GetFuture();
    promise.SetValue(7);
  }
  EXPECT_EQ(7, future.Get());
}

TEST(FutureTest, FutureTakenTwiceThrowsCode3) {
  Promise<int> promise;
  promise.GetFuture();
  ExpectFutureError(CatchFutureError([&] { promise.GetFuture(); }), 3,
                    L"Попытка повторного получения объекта Future", "taken twice");
  ExpectFutureError(CatchFutureError([&] { promise.AssertAndMarkRetrieved(); }), 3,
                    L"Попытка повторного получения объекта Future", "marked twice");
}

TEST(FutureTest, OperationsWithoutStateThrowCode0) {
  FutureBase future;
  struct Case {
    const char* label;
    std::function<void()> call;
  } future_cases[] = {
      {"AssertIsValid", [&] { future.AssertIsValid(); }},
      {"Wait", [&] { future.Wait(); }},
      {"WaitFor", [&] { future.WaitFor(MillisecondsDelta(1)); }},
      {"WaitUntil", [&] { future.WaitUntil(DateTime::Now()); }},
      {"GetWaitable", [&] { future.GetWaitable(); }},
      {"WaitForValue", [&] { future.WaitForValue(false); }},
  };
  for (auto& c : future_cases) ExpectFutureError(CatchFutureError(c.call), 0, kInvalidFuture, c.label);

  Promise<int> source;
  Promise<int> promise(std::move(source));
  Promise<int>& moved = source;
  Case promise_cases[] = {
      {"AssertStatePresent", [&] { moved.AssertStatePresent(); }},
      {"IsAbandoned", [&] { moved.IsAbandoned(); }},
      {"SetException", [&] { moved.SetException(std::make_exception_ptr(1)); }},
      {"SetWaitCallback", [&] { moved.SetWaitCallback([] {}); }},
      {"SetValue", [&] { moved.SetValue(1); }},
      {"GetFuture", [&] { moved.GetFuture(); }},
  };
  for (auto& c : promise_cases) ExpectFutureError(CatchFutureError(c.call), 0, kInvalidPromise, c.label);
}

TEST(FutureTest, ErrorBelongsToTheExceptionFamily) {
  const Exception::Signature signature = FutureError::StaticClassSignature();
  ASSERT_EQ(2u, signature.size());
  EXPECT_EQ(typeid(Exception), *signature[0]);
  EXPECT_EQ(typeid(FutureError), *signature[1]);
  const FutureError e(3, L"Попытка повторного получения объекта Future");
  const Exception& base = e;
  EXPECT_EQ(signature, base.ClassSignature());
}

TEST(FutureTest, IsAbandoned) {
  Promise<int> promise;
  EXPECT_FALSE(promise.IsAbandoned()) << "not retrieved yet, though the only owner";
  {
    Future<int> future = promise.GetFuture();
    EXPECT_FALSE(promise.IsAbandoned());
  }
  EXPECT_TRUE(promise.IsAbandoned());
}

TEST(FutureTest, MoveAssignmentAbandonsTheEarlierState) {
  Promise<int> first;
  Future<int> first_future = first.GetFuture();
  Promise<int> second;
  Future<int> second_future = second.GetFuture();
  first = std::move(second);
  ExpectFutureError(CatchFutureError([&] { first_future.Get(); }), 2,
                    L"Не установлен результат для объекта Promise", "replaced state");
  first.SetValue(3);
  EXPECT_EQ(3, second_future.Get());

  Promise<int> a, b;
  Future<int> fa = a.GetFuture();
  a.Swap(b);
  EXPECT_NO_THROW(a.GetFuture()) << "the retrieved flag travels with the state";
  b.SetValue(5);
  EXPECT_EQ(5, fa.Get());
}

TEST(FutureTest, WaitCallbackRunsPerWaitWhileNoResult) {
  Promise<int> promise;
  int calls = 0;
  promise.SetWaitCallback([&] { ++calls; });
  EXPECT_EQ(0, calls);
  Future<int> future = promise.GetFuture();
  EXPECT_FALSE(future.WaitFor(MillisecondsDelta(1)));
  EXPECT_EQ(1, calls);
  future.GetWaitable().AddOnReadyCallback([] {});
  EXPECT_EQ(2, calls);
  promise.SetValue(1);
  future.Wait();
  EXPECT_TRUE(future.WaitFor(MillisecondsDelta(1)));
  EXPECT_EQ(1, future.Get());
  EXPECT_EQ(2, calls) << "the wait callback ran after the result was set";
}

TEST(FutureTest, LazyProducerStartsOnFirstWait) {
  Promise<int> promise;
  Future<int> future = promise.GetFuture();
  std::thread producer;
  promise.SetWaitCallback([&] {
    if (!producer.joinable()) producer = std::thread([&] { promise.SetValue(42); });
  });
  EXPECT_EQ(42, future.Get());
  producer.join();
}

}  // namespace
}  // namespace vuri
