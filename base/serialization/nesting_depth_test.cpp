// The depth limit of the object-form readers and writers of nested values,
// and values nested far deeper than it built by code.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/object_reader.h"
#include "base/serialization/record_form.h"
#include "base/serialization/value_serialization.h"
#include "base/values/any_value.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::Utf8;
using testing::WriteJson;

constexpr size_t kLimit = AnyValue::MAX_DEPTH;
constexpr size_t kFarTooDeep = 100000;
const std::wstring kTooDeep = L"Превышена допустимая глубина вложенности";

std::string Repeat(const std::string& part, size_t n) {
  std::string out;
  out.reserve(part.size() * n);
  for (size_t i = 0; i < n; ++i) out += part;
  return out;
}

// "ok", or the message of the error of class E that the call raised.
template <class E = Exception>
std::wstring Outcome(const std::function<void()>& call) {
  try {
    call();
    return L"ok";
  } catch (const E& e) {
    return e.ErrorMessage();
  }
}

// The outcome of a read: only a parse error counts.
std::wstring ReadOutcome(const std::function<void()>& read) { return Outcome<RPCObjectParseException>(read); }

template <class T>
std::function<void()> Reads(const std::string& json) {
  return [json] {
    JsonObjectReader reader(json);
    T value;
    Serialization<T>::Read(reader, value);
  };
}

// Documents whose values nest `depth` levels in all (each record, record
// set, array or object is one level).
struct ReadCase {
  const char* name;
  std::function<std::function<void()>(size_t depth)> document;
};

const ReadCase kReadCases[] = {
    {"records in record fields",
     [](size_t depth) {
       return Reads<Record>(Utf8(LR"({"f":0,"s":[{"n":"n","t":"Запись"}],"d":[)") + Repeat(R"({"f":0,"d":[)", depth - 1) +
                            "null" + Repeat("]}", depth));
     }},
    {"record sets in record-set cells",
     [](size_t depth) {
       return Reads<RecordSet>(Utf8(LR"({"f":0,"s":[{"n":"n","t":"Выборка"}],"d":[[)") +
                               Repeat(R"({"f":0,"d":[[)", depth - 1) + "null" + Repeat("]]}", depth));
     }},
    {"arrays in a dynamic value",
     [](size_t depth) { return Reads<AnyValue>(Repeat("[", depth) + "1" + Repeat("]", depth)); }},
    {"objects in a dynamic value",
     [](size_t depth) { return Reads<AnyValue>(Repeat(R"({"a":)", depth) + "1" + Repeat("}", depth)); }},
    {"arrays in a record's dynamic-value field",
     [](size_t depth) {
       return Reads<Record>(Utf8(LR"({"f":0,"s":[{"n":"v","t":"JSON-объект"}],"d":[)") + Repeat("[", depth - 1) +
                            "1" + Repeat("]", depth - 1) + "]}");
     }},
};

TEST(NestingDepthTest, ReadersStopAtTheTextReadersLimit) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadOutcome(c.document(kLimit)), L"ok");
    EXPECT_EQ(ReadOutcome(c.document(kLimit + 1)), kTooDeep);
    EXPECT_EQ(ReadOutcome(c.document(kFarTooDeep)), kTooDeep);
    // A refusal leaves no depth behind.
    EXPECT_EQ(ReadOutcome(c.document(kLimit)), L"ok");
  }
}

// A chain of `depth` values built by code, each holding the next.
std::shared_ptr<Record> RecordChain(size_t depth) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"n", ftRecord, 0);
  const std::shared_ptr<const RecordFormat> shared = format;
  std::shared_ptr<Record> chain;
  for (size_t i = 0; i < depth; ++i) {
    auto next = std::make_shared<Record>(shared);
    if (chain) (*next)[size_t{0}].Assign(chain);
    chain = std::move(next);
  }
  return chain;
}

std::shared_ptr<RecordSet> RecordSetChain(size_t depth) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"n", ftRecordSet, 0);
  const std::shared_ptr<const RecordFormat> shared = format;
  std::shared_ptr<RecordSet> chain;
  for (size_t i = 0; i < depth; ++i) {
    auto next = std::make_shared<RecordSet>(shared, L"");
    Record& row = next->AddRow();
    if (chain) row[size_t{0}].Assign(chain);
    chain = std::move(next);
  }
  return chain;
}

AnyValue ArrayChain(size_t depth) {
  AnyValue chain(1);
  for (size_t i = 0; i < depth; ++i) {
    MixedArray array;
    array.Append(std::move(chain));
    chain = AnyValue(std::move(array));
  }
  return chain;
}

AnyValue ObjectChain(size_t depth) {
  AnyValue chain(1);
  for (size_t i = 0; i < depth; ++i) {
    HashTable table;
    table.Append(StringView(L"a"), std::move(chain));
    chain = AnyValue(std::move(table));
  }
  return chain;
}

// "ok", or the message of the error the write raised.
template <class T>
std::wstring WriteOutcome(const T& value) {
  return Outcome([&] { WriteJson(value); });
}

struct WriteCase {
  const char* name;
  std::function<std::wstring(size_t depth)> build_and_write;
};

const WriteCase kWriteCases[] = {
    {"records", [](size_t depth) { return WriteOutcome(*RecordChain(depth)); }},
    {"record sets", [](size_t depth) { return WriteOutcome(*RecordSetChain(depth)); }},
    {"arrays", [](size_t depth) { return WriteOutcome(ArrayChain(depth)); }},
    {"objects", [](size_t depth) { return WriteOutcome(ObjectChain(depth)); }},
};

// Writing stops at the same depth; the values, built much deeper, end
// without exhausting the stack.
TEST(NestingDepthTest, DeepValuesBuiltByCodeAreRefusedAndEnd) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.build_and_write(kLimit), L"ok");
    EXPECT_EQ(c.build_and_write(kLimit + 1), kTooDeep);
    EXPECT_EQ(c.build_and_write(kFarTooDeep), kTooDeep);
  }
}

// "ok" when a equals a chain built apart with the same depth and differs
// from one a level shorter, in both orders.
template <class T, class Build>
std::wstring EqualityOutcome(size_t depth, Build build) {
  const auto a = build(depth);
  const auto same = build(depth);
  const auto shorter = build(depth - 1);
  bool right = *a == *same && *same == *a && !(*a == *shorter) && !(*shorter == *a);
  return right ? L"ok" : L"wrong result";
}

std::shared_ptr<AnyValue> SharedArrayChain(size_t depth) { return std::make_shared<AnyValue>(ArrayChain(depth)); }
std::shared_ptr<AnyValue> SharedObjectChain(size_t depth) { return std::make_shared<AnyValue>(ObjectChain(depth)); }

// A copy that can change is its own value: changing the innermost level of
// the copy leaves the source alone.
std::wstring RecordCopyOutcome(size_t depth) {
  const std::shared_ptr<Record> source = RecordChain(depth);
  Record copy(*source);
  Record* level = &copy;
  while ((*level)[size_t{0}].IsNotNull()) level = &(*level)[size_t{0}].Ref<Record>();
  (*level)[size_t{0}].Assign(std::make_shared<Record>(level->Format()));
  return copy == *source ? L"copy shares its nested records" : L"ok";
}

std::wstring RecordSetCopyOutcome(size_t depth) {
  const std::shared_ptr<RecordSet> source = RecordSetChain(depth);
  RecordSet copy(*source);
  copy.AddRow();  // the copy takes rows of its own
  return copy.Size() == source->Size() + 1 ? L"ok" : L"copy shares its rows";
}

// Record formats whose record fields name the format of the level below.
std::wstring FormatChainOutcome(size_t depth) {
  std::shared_ptr<const RecordFormat> chain;
  for (size_t i = 0; i < depth; ++i) {
    auto next = std::make_shared<RecordFormat>();
    next->Add(L"n", ftRecord, chain, 0);
    chain = std::move(next);
  }
  const RecordFormat copy(*chain);
  const bool same = copy.Equal(*chain);
  chain.reset();
  return same ? L"ok" : L"copy differs";
}

// Values built by code far deeper than the readers take: the text forms
// refuse them with the depth error, copies and comparisons work.
struct DeepOperationCase {
  const char* name;
  std::function<std::wstring(size_t depth)> run;
  std::wstring far_too_deep;  // the outcome at kFarTooDeep
};

const DeepOperationCase kDeepOperationCases[] = {
    {"array: compact text", [](size_t d) { return Outcome([&] { ArrayChain(d).ToString(); }); }, kTooDeep},
    {"array: indented text",
     [](size_t d) {
       return Outcome([&] {
         std::wstring out;
         ArrayChain(d).ToHumanReadableString(StlContainerAllocator<std::wstring>(out), 2);
       });
     },
     kTooDeep},
    {"array: encoded text",
     [](size_t d) {
       return Outcome([&] {
         std::string out;
         ArrayChain(d).ToString(StlContainerAllocator<std::string>(out), Encoding::UTF8);
       });
     },
     kTooDeep},
    {"object: compact text", [](size_t d) { return Outcome([&] { ObjectChain(d).ToString(); }); }, kTooDeep},
    {"object: encoded indented text",
     [](size_t d) {
       return Outcome([&] {
         std::string out;
         ObjectChain(d).ToHumanReadableString(StlContainerAllocator<std::string>(out), Encoding::CP1251, 1);
       });
     },
     kTooDeep},
    {"array: equality", [](size_t d) { return EqualityOutcome<AnyValue>(d, SharedArrayChain); }, L"ok"},
    {"object: equality", [](size_t d) { return EqualityOutcome<AnyValue>(d, SharedObjectChain); }, L"ok"},
    {"record: text", [](size_t d) { return Outcome([&] { ToString(*RecordChain(d)); }); }, kTooDeep},
    {"record: copy", RecordCopyOutcome, L"ok"},
    {"record: equality", [](size_t d) { return EqualityOutcome<Record>(d, RecordChain); }, L"ok"},
    {"record set: text", [](size_t d) { return Outcome([&] { ToString(*RecordSetChain(d)); }); }, kTooDeep},
    {"record set: copy", RecordSetCopyOutcome, L"ok"},
    {"record set: equality", [](size_t d) { return EqualityOutcome<RecordSet>(d, RecordSetChain); }, L"ok"},
    {"nested record formats: copy, equality, end", FormatChainOutcome, L"ok"},
};

TEST(NestingDepthTest, DeepValuesBuiltByCodeKeepTheStack) {
  for (const DeepOperationCase& c : kDeepOperationCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(kLimit), L"ok");
    EXPECT_EQ(c.run(kFarTooDeep), c.far_too_deep);
    // A refusal leaves no depth behind.
    EXPECT_EQ(c.run(kLimit), L"ok");
  }
}

// What is written at the limit reads back the same.
TEST(NestingDepthTest, ValuesAtTheLimitRoundTrip) {
  const std::shared_ptr<Record> record = RecordChain(kLimit);
  const std::string json = WriteJson(*record);
  JsonObjectReader reader(json);
  Record read;
  Serialization<Record>::Read(reader, read);
  EXPECT_EQ(WriteJson(read), json);

  const AnyValue array = ArrayChain(kLimit);
  JsonObjectReader array_reader(WriteJson(array));
  AnyValue array_read;
  Serialization<AnyValue>::Read(array_reader, array_read);
  EXPECT_EQ(WriteJson(array_read), WriteJson(array));
}

}  // namespace
}  // namespace vuri
