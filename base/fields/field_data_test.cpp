#include "base/fields/field_data.h"

#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"

namespace vuri {
namespace {

using Int = FieldValue<long long>;

constexpr uint32_t kMarker = 0x3EBC0000u;

// Start states of the transition table; the stored number is 5 where the
// object holds a value and 0 otherwise.
struct Start {
  const char* name;
  std::function<std::unique_ptr<Int>()> make;
};

const Start kStarts[] = {
    {"null", [] { return std::make_unique<Int>(false); }},
    {"null read-only", [] { return std::make_unique<Int>(true); }},
    {"value", [] { return std::make_unique<Int>(5, false, false); }},
    {"value not-nullable", [] { return std::make_unique<Int>(5, true, false); }},
    {"value read-only", [] { return std::make_unique<Int>(5, false, true); }},
    {"undefined", [] { return std::make_unique<Int>(false, false); }},
    {"undefined not-nullable", [] { return std::make_unique<Int>(true, false); }},
    {"value changed",
     [] {
       auto v = std::make_unique<Int>(5, false, false);
       v->Ref();
       return v;
     }},
};

const char kReadNull[] = "!R";
const char kNotNullable[] = "!N";
const char kNotWritable[] = "!W";
const char kInvalid[] = "!D";

// The outcome of an event: the low bits of the word afterwards, or the
// refusal that was thrown (its exception class and exact message checked).
std::string Outcome(const std::function<void(Int&)>& event, Int& v) {
  try {
    event(v);
  } catch (const FieldReadNullException& e) {
    EXPECT_EQ(L"Чтение значения из пустого поля!", e.ErrorMessage());
    return kReadNull;
  } catch (const FieldNotNullableException& e) {
    EXPECT_EQ(L"Поле нельзя задать NULL-значением!", e.ErrorMessage());
    return kNotNullable;
  } catch (const FieldNotWritableException& e) {
    EXPECT_EQ(L"Запрещена запись данных в поле!", e.ErrorMessage());
    return kNotWritable;
  } catch (const FieldDataInvalidException& e) {
    EXPECT_EQ(L"Данные поля невалидны! Вероятно поле было уничтожено.", e.ErrorMessage());
    return kInvalid;
  }
  EXPECT_EQ(kMarker, v.State() & 0xFFFF0000u);
  char buf[8];
  snprintf(buf, sizeof buf, "%02X", v.State() & 0xFFFFu);
  return buf;
}

struct Event {
  const char* name;
  std::function<void(Int&)> run;
  // One outcome per start state, in the order of kStarts.
  const char* expected[8];
};

const Event kEvents[] = {
    {"Get", [](Int& v) { v.Get(); }, {"!R", "!R", "00", "02", "04", "!R", "!R", "08"}},
    {"FromString(null)", [](Int& v) { v.FromString(L"null"); }, {"09", "!N", "09", "!N", "!N", "09", "!N", "09"}},
    {"FromString(5)", [](Int& v) { v.FromString(L"5"); }, {"08", "!W", "08", "0A", "!W", "08", "0A", "08"}},
    {"Set(equal)", [](Int& v) { v.Set(5); }, {"08", "!W", "00", "02", "04", "08", "0A", "08"}},
    {"Set(other)", [](Int& v) { v = 7; }, {"08", "!W", "08", "0A", "0C", "08", "0A", "08"}},
    {"Set(move other)",
     [](Int& v) {
       long long seven = 7;
       v.Set(std::move(seven));
     },
     {"08", "!W", "08", "0A", "0C", "08", "0A", "08"}},
    {"Ref()", [](Int& v) { v.Ref(); }, {"!R", "!R", "08", "0A", "0C", "!R", "!R", "08"}},
    {"SetNull", [](Int& v) { v.SetNull(); }, {"09", "0D", "09", "0B", "0D", "09", "0B", "09"}},
    {"SetNullChecked", [](Int& v) { v.SetNullChecked(); }, {"09", "!N", "09", "!N", "!N", "09", "!N", "09"}},
    {"BeginWrite", [](Int& v) { v.BeginWrite(); }, {"08", "!W", "08", "0A", "!W", "08", "0A", "08"}},
    {"ReadFrom(wistream)",
     [](Int& v) {
       std::wistringstream in(L"5");
       v.ReadFrom(in);
     },
     {"08", "!W", "08", "0A", "!W", "08", "0A", "08"}},
    {"ReadFrom(istream)",
     [](Int& v) {
       std::istringstream in("5");
       v.ReadFrom(in);
     },
     {"08", "!W", "00", "02", "04", "08", "0A", "08"}},
    {"Assign(null)",
     [](Int& v) {
       const Int other(false);
       v.Assign(other);
     },
     {"01", "!W", "01", "03", "!W", "01", "03", "01"}},
    {"Assign(undefined)",
     [](Int& v) {
       const Int other(false, false);
       v.Assign(other);
     },
     {"10", "!W", "10", "12", "!W", "10", "12", "10"}},
    {"Assign(5)",
     [](Int& v) {
       const Int other(5, false, false);
       v.Assign(other);
     },
     {"08", "!W", "00", "02", "!W", "08", "0A", "00"}},
    {"Assign(5 changed)",
     [](Int& v) {
       Int other(5, true, true);
       other.Ref();
       v.Assign(other);
     },
     {"08", "!W", "08", "0A", "!W", "08", "0A", "08"}},
    {"Assign(destroyed)",
     [](Int& v) {
       alignas(Int) unsigned char storage[sizeof(Int)];
       Int* other = new (storage) Int(5, false, false);
       other->~Int();
       v.Assign(*std::launder(reinterpret_cast<const FieldData*>(storage)));
     },
     {"!D", "!W", "!D", "!D", "!W", "!D", "!D", "!D"}},
};

TEST(FieldDataStateWord, TransitionTable) {
  for (const Event& event : kEvents) {
    for (size_t s = 0; s < std::size(kStarts); ++s) {
      auto v = kStarts[s].make();
      const uint32_t before = v->State();
      const std::string outcome = Outcome(event.run, *v);
      EXPECT_EQ(event.expected[s], outcome) << event.name << " on " << kStarts[s].name;
      if (outcome[0] == '!' && std::string(event.name).rfind("Assign", 0) != 0) {
        EXPECT_EQ(before, v->State()) << event.name << " on " << kStarts[s].name << ": a refusal changed the word";
      }
    }
  }
}

TEST(FieldDataStateWord, BuiltWords) {
  EXPECT_EQ(kMarker | 0x01u, Int(false).State());
  EXPECT_EQ(kMarker | 0x05u, Int(true).State());
  EXPECT_EQ(kMarker | 0x06u, Int(1, true, true).State());
  EXPECT_EQ(kMarker | 0x14u, Int(false, true).State());
  Int changed(1, false, false);
  changed.Ref();
  EXPECT_EQ(changed.State(), Int(changed).State());
}

TEST(FieldDataStateWord, DestructionClearsTheWord) {
  alignas(Int) unsigned char storage[sizeof(Int)];
  Int* v = new (storage) Int(5, false, false);
  EXPECT_EQ(v->State(), FieldData::StateAt(storage));
  v->~Int();
  EXPECT_EQ(0u, FieldData::StateAt(storage));
}

TEST(FieldDataChecks, MessagesAndClasses) {
  Int defined_changed(1, false, false);
  defined_changed.Ref();
  try {
    defined_changed.CheckUnchanged();
    FAIL();
  } catch (const FieldUnexpectedlyChangedException& e) {
    EXPECT_EQ(L"Значение поля было изменено!", e.ErrorMessage());
    EXPECT_EQ(-1, e.ErrorCode());
  }
  try {
    Int(false, false).CheckDefined();
    FAIL();
  } catch (const FieldUndefinedException& e) {
    EXPECT_EQ(L"Значение поля не определено!", e.ErrorMessage());
  }
  try {
    Int(1, false, false).CheckRefToNullable();
    FAIL();
  } catch (const FieldRefToNullableException& e) {
    EXPECT_EQ(L"Нельзя получить ссылку на данные поля позволяющее NULL-значение!", e.ErrorMessage());
  }
  EXPECT_NO_THROW(Int(1, true, false).CheckRefToNullable());
  try {
    Int(true).SetNullChecked();
    FAIL();
  } catch (const FieldLogicException& e) {
    EXPECT_EQ(INTERNAL_SERVER_ERROR_MSG.empty(), e.ErrorUserMessage().empty());
    EXPECT_EQ(1u, e.ClassSignature().size());
  }
  const FieldNotFoundException not_found(-1, L"x");
  EXPECT_EQ(2u, not_found.ClassSignature().size());
}

TEST(FieldDataComparison, EqualityAndOrderOfWords) {
  Int a(5, false, false);
  Int b(5, false, false);
  b.Ref();  // differs only in Changed
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_FALSE(a.IsEqual(Int(6, false, false)));
  EXPECT_FALSE(a.IsEqual(Int(false)));
  EXPECT_TRUE(Int(false).IsEqual(Int(false)));
  // A null value keeps its stale stored value for IsEqualValue.
  Int stale(5, false, false);
  stale.SetNull();
  EXPECT_TRUE(stale.IsEqualValue(a));
  EXPECT_FALSE(Int(false).IsEqualValue(a));
  EXPECT_TRUE(Int(false).IsEqualValue(Int(true)));
  // Changed and Null make the word larger.
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a < stale);
  EXPECT_TRUE(Int(1, false, false) < Int(2, false, false));
  EXPECT_FALSE(Int(2, false, false) < Int(1, false, false));
}

TEST(FieldDataAssign, OtherClassAndNullSource) {
  FieldValue<long long> target(1, false, false);
  EXPECT_THROW(target.Assign(FieldValue<double>(1.0, false, false)), std::bad_cast);
  EXPECT_EQ(kMarker, target.State());  // the word was already taken over

  FieldValue<long long> not_nullable(7, true, false);
  not_nullable.Assign(FieldValue<double>(false));
  EXPECT_EQ(kMarker | 0x03u, not_nullable.State());
  not_nullable.SetNull();  // no check
  EXPECT_THROW(not_nullable.Get(), FieldReadNullException);
}

TEST(FieldDataWrite, ReadOnlyValueAcceptsTypedAssignmentOnly) {
  Int v(5, false, true);
  v = 6;
  std::istringstream bytes("7");
  v.ReadFrom(bytes);
  EXPECT_EQ(7, v.Get());
  EXPECT_THROW(v.FromString(L"8"), FieldNotWritableException);
  std::wistringstream wide(L"8");
  EXPECT_THROW(v.ReadFrom(wide), FieldNotWritableException);
  EXPECT_THROW(v.Assign(Int(8, false, false)), FieldNotWritableException);
  // A parse failure is reported before the write refusal.
  EXPECT_THROW(v.FromString(L"x"), DeStringifyError);
  std::ostringstream out;
  EXPECT_EQ(1, v.WriteTo(out));
  EXPECT_EQ("7", out.str());
}

// FromText ends as FromString of the same text from every start, whether it
// reads in place (an empty value that takes writes) or through the spare
// string, reading once; a read that throws leaves word and value as they
// were.
TEST(FieldDataWrite, TextReadAsFromStringOfIt) {
  using Text = FieldValue<std::wstring>;
  const std::function<std::unique_ptr<Text>()> starts[] = {
      [] { return std::make_unique<Text>(false); },
      [] { return std::make_unique<Text>(true); },
      [] { return std::make_unique<Text>(std::wstring(), false, false); },
      [] { return std::make_unique<Text>(std::wstring(), true, true); },
      [] { return std::make_unique<Text>(std::wstring(L"abc"), false, false); },
      [] { return std::make_unique<Text>(true, false); },
  };
  auto outcome = [](const std::function<void()>& event, const Text& v) -> std::string {
    try {
      event();
    } catch (const FieldNotWritableException&) {
      return kNotWritable;
    }
    char word[8];
    snprintf(word, sizeof word, "%02X ", v.State() & 0xFFFFu);
    const std::wstring text = v.ToString();  // ASCII here
    return word + std::string(text.begin(), text.end());
  };
  for (size_t i = 0; i < sizeof starts / sizeof starts[0]; ++i) {
    SCOPED_TRACE(i);
    auto expected = starts[i]();
    const std::string want = outcome([&] { expected->FromString(L"text"); }, *expected);
    auto actual = starts[i]();
    std::wstring spare = L"spare";
    int reads = 0;
    auto read = [&reads](std::wstring& text) {
      ++reads;
      text = L"text";
    };
    EXPECT_EQ(want, outcome([&] { actual->FromText(read, spare); }, *actual));
    EXPECT_EQ(1, reads);

    auto failing = starts[i]();
    const auto untouched = starts[i]();
    auto fail = [](std::wstring& text) {
      text = L"part";
      throw Exception(L"read");
    };
    EXPECT_THROW(failing->FromText(fail, spare), Exception);
    EXPECT_EQ(untouched->State(), failing->State());
    EXPECT_FALSE(failing->IsLess(*untouched) || untouched->IsLess(*failing));
  }
}

}  // namespace
}  // namespace vuri
