#include "base/strings/enumerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codecs/exception.h"
#include "base/strings/format.h"
#include "base/strings/function_view.h"
#include "base/strings/joined.h"

namespace vuri {
namespace {

std::wstring Thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<nothing thrown>";
}

TEST(EnumeratorTest, GenericContainerEnumerator) {
  const std::vector<size_t> values{4, 5};
  detail::GenericContainerEnumeratorImpl<std::vector<size_t>> e(values);
  EXPECT_EQ(Thrown([&] { e.GetCurrent(); }), L"No current value in container");
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), 4u);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(&e.GetCurrent(), &values[1]);  // no copy
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(Thrown([&] { e.GetCurrent(); }), L"No current value in container");
  const std::vector<int> empty;
  detail::GenericContainerEnumeratorImpl<std::vector<int>> none(empty);
  EXPECT_FALSE(none.MoveNext());
}

TEST(EnumeratorTest, StringContainerEnumeratorGivesViews) {
  const std::vector<std::wstring> strings{L"a", L"bc"};
  detail::StringContainerEnumeratorImpl<std::vector<std::wstring>> e(strings);
  EXPECT_EQ(Thrown([&] { e.GetCurrent(); }), L"No current value in container");
  IEnumerator<StringView>& as_interface = e;
  ASSERT_TRUE(as_interface.MoveNext());
  EXPECT_EQ(as_interface.GetCurrent().data(), strings[0].data());
  ASSERT_TRUE(as_interface.MoveNext());
  EXPECT_EQ(as_interface.GetCurrent(), L"bc");
  EXPECT_FALSE(as_interface.MoveNext());
  EXPECT_EQ(as_interface.GetCurrent(), L"bc") << "after the end the last view stays";

  // Over an empty vector no view is ever set, stepped or not.
  const std::vector<std::wstring> empty;
  detail::StringContainerEnumeratorImpl<std::vector<std::wstring>> none(empty);
  EXPECT_FALSE(none.MoveNext());
  EXPECT_EQ(Thrown([&] { none.GetCurrent(); }), L"No current value in container");
  EXPECT_FALSE(none.MoveNext());
  EXPECT_EQ(Thrown([&] { none.GetCurrent(); }), L"No current value in container");
}

TEST(EnumeratorTest, TransformRangeEnumerator) {
  const int values[] = {1, 2, 3};
  auto e = detail::MakeTransformRangeEnumerator<std::wstring>(std::begin(values), std::end(values),
                                                              [](int v) { return std::wstring(v, L'x'); });
  EXPECT_EQ(Thrown([&] { e.GetCurrent(); }), L"No current value in container");
  std::vector<std::wstring> seen;
  while (e.MoveNext()) seen.push_back(e.GetCurrent());
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"x", L"xx", L"xxx"}));
}

TEST(EnumeratorTest, JoinedWritesSeparatedItems) {
  const std::vector<std::wstring> messages{L"first", L"second", L"third"};
  detail::StringContainerEnumeratorImpl<std::vector<std::wstring>> items(messages);
  EXPECT_EQ(Format(L"[%1%]", Joined(items, L";\n")), L"[first;\nsecond;\nthird]");
  const std::vector<std::wstring> none;
  detail::StringContainerEnumeratorImpl<std::vector<std::wstring>> no_items(none);
  EXPECT_EQ(Format(L"[%1%]", Joined(no_items, L", ")), L"[]");
  const std::vector<size_t> numbers{1, 22};
  detail::GenericContainerEnumeratorImpl<std::vector<size_t>> numbers_e(numbers);
  EXPECT_EQ(ToWString(Joined(numbers_e, L"+")), L"1+22");
}

int Twice(int v) { return 2 * v; }

TEST(FunctionViewTest, RefersToCallables) {
  int calls = 0;
  auto counter = [&calls](int v) {
    ++calls;
    return v + 1;
  };
  const FunctionView<int(int)> view(counter);
  const FunctionView<int(int)> copy = view;
  EXPECT_EQ(view(1), 2);
  EXPECT_EQ(copy(5), 6);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(FunctionView<int(int)>(&Twice)(4), 8);
  std::vector<std::wstring> seen;
  auto collect = [&seen](StringView s) { seen.push_back(s.to_string()); };
  FunctionView<void(StringView)> sink(collect);
  sink(L"a");
  EXPECT_EQ(seen, std::vector<std::wstring>{L"a"});
}

}  // namespace
}  // namespace vuri
