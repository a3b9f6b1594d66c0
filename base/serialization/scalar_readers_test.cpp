#include "base/serialization/scalar_readers.h"

#include <gtest/gtest.h>

#include "base/serialization/fake_json_object.h"
#include "base/serialization/finite_state_machine.h"
#include "base/values/decimal.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;

TEST(ScalarArrayTextTest, AcceptedAndRejectedTexts) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> elements;  // empty with ok false: rejected
    bool ok;
  } cases[] = {
      {L"{\"true\",\"false\",\"null\"}", {L"true", L"false", L"null"}, true},
      {L"{\"a\"\"b\"}", {L"a\"b"}, true},
      {L"{}", {L""}, true},
      {L"{\"a\",}", {L"a", L""}, true},
      {L"\"a\"}", {L"a"}, true},
      {L"{{\"a\"}", {L"a"}, true},
      {L"{\"a,}{b\"}", {L"a,}{b"}, true},
      {L"{\"\"}", {L""}, true},
      {L"{\"a\", \"b\"}", {}, false},
      {L"{\"a\"} ", {}, false},
      {L"{\"a\"", {}, false},
      {L"{a}", {}, false},
      {L"", {}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> out;
    if (c.ok) {
      ParseScalarArrayText(c.text, out);
      EXPECT_EQ(c.elements, out) << c.text;
    } else {
      try {
        ParseScalarArrayText(c.text, out);
        ADD_FAILURE() << c.text;
      } catch (const RPCTypeSystemException& e) {
        EXPECT_EQ(L"Ошибка при разборе массива скалярных значений", e.ErrorMessage());
      }
    }
  }
}

TEST(FiniteStateMachineTest, ReplacedStateLeavesNoTransitionBehind) {
  FiniteStateMachine<wchar_t> fsm;
  auto* a = fsm.AddState(L"a");
  a->accepting = true;
  fsm.AddTransition(fsm.InitialState(), L'x', a);
  fsm.AddTransition(a, L'x', a);
  EXPECT_TRUE(fsm.Process(L"xx", 2));
  auto* replacement = fsm.AddState(L"a");
  replacement->accepting = true;
  EXPECT_FALSE(fsm.Process(L"x", 1));  // the initial state's transition went with the old state
  fsm.AddTransition(fsm.InitialState(), L'x', replacement);
  EXPECT_TRUE(fsm.Process(L"x", 1));
  EXPECT_FALSE(fsm.Process(L"", 0));
}

TEST(ScalarArrayElementTest, KindsNullsAndRounding) {
  JsonObjectReader ints("[1,null,70000]");
  OptArray<short> shorts;
  ints.DoIterateAll([&shorts](boost::optional<StringView>, const IObjectReader& c) { ReadScalarArrayElement(c, shorts); });
  ASSERT_EQ(3u, shorts.size());
  EXPECT_EQ(1, *shorts[0]);
  EXPECT_FALSE(shorts[1]);
  EXPECT_EQ(static_cast<short>(70000 & 0xFFFF), *shorts[2]);

  JsonObjectReader objects("[{}]");
  OptArray<long long> longs;
  try {
    objects.DoIterateAll(
        [&longs](boost::optional<StringView>, const IObjectReader& c) { ReadScalarArrayElement(c, longs); });
    ADD_FAILURE();
  } catch (const RPCObjectParseException& e) {
    EXPECT_EQ(L"Ошибка при разборе массива скалярных значений", e.ErrorMessage());
  }

  JsonObjectReader money("[\"1.239\"]");
  OptArray<Decimal> decimals;
  money.DoIterateAll([&decimals](boost::optional<StringView>, const IObjectReader& c) {
    ReadScalarArrayElement(c, decimals, 2);
  });
  ASSERT_EQ(1u, decimals.size());
  EXPECT_EQ(L"1.24", decimals[0]->ToString());

  JsonObjectReader texts("[1,null,\"a\"]");
  std::vector<std::wstring> words;
  texts.DoIterateAll(
      [&words](boost::optional<StringView>, const IObjectReader& c) { ReadScalarArrayElementText(c, words); });
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"null", L"a"}), words);
}

TEST(HierarchyValueTest, FormsByProtocol) {
  HierarchyValue v1 = ReadHierarchyValue(JsonObjectReader("[true,5]", 1));
  EXPECT_EQ(5, *v1.parent.Id());
  EXPECT_TRUE(*v1.node);
  EXPECT_FALSE(v1.has_children);

  HierarchyValue v2 = ReadHierarchyValue(JsonObjectReader("[[5,\"x\"],false,true]", 2));
  EXPECT_EQ(5, *v2.parent.Id());
  EXPECT_EQ(L"x", v2.parent.Name());
  EXPECT_FALSE(*v2.node);
  EXPECT_TRUE(*v2.has_children);

  HierarchyValue nulls = ReadHierarchyValue(JsonObjectReader("[[null]]", 2));
  EXPECT_FALSE(nulls.parent.Id());
  EXPECT_FALSE(nulls.node);

  const struct {
    const char* json;
    int version;
    const wchar_t* message;
  } failures[] = {
      {"[[5],false]", 3, L"Тип 'Иерархия' поддерживается только на версии протокола <= 2 "},
      {"[5,false]", 2, L"Ошибка при разборе данных иерархии"},
      {"[[[5]]]", 2, L"Ошибка при разборе данных иерархии"},
      {"[[5],[true]]", 2, L"Ошибка при разборе данных иерархии"},
  };
  for (const auto& f : failures) {
    try {
      ReadHierarchyValue(JsonObjectReader(f.json, f.version));
      ADD_FAILURE() << f.json;
    } catch (const RPCObjectParseException& e) {
      EXPECT_EQ(f.message, e.ErrorMessage()) << f.json;
    }
  }
}

}  // namespace
}  // namespace vuri
