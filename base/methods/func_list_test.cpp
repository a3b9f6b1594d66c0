#include "base/methods/func_list.h"

#include <gtest/gtest.h>

#include "base/codecs/masking.h"
#include "base/log/error_log.h"
#include "base/log/fake_log_environment.h"
#include "base/methods/fake_param.h"
#include "base/methods/log_writer.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;

// Records the order of the return-writer calls and keeps the JSON result.
class RecordingResponse : public IResponseHandler, public IReturnWriter {
 public:
  bool WantsResult() const override { return wants; }
  IReturnWriter& GetReturnWriter() override { return *this; }
  IObjectWriter& ResultWriter() override {
    order.push_back("ResultWriter");
    return json;
  }
  void Reserved() override {}
  void BeginResult() override { order.push_back("BeginResult"); }
  void EndResult() override { order.push_back("EndResult"); }

  bool wants = true;
  std::vector<std::string> order;
  JsonObjectWriter json;
};

std::wstring Describe(long long count, const std::wstring& text, bool flag) {
  std::wstring out;
  for (long long i = 0; i < count; ++i) out += text;
  return flag ? out + L"!" : out;
}

std::shared_ptr<NativeFuncSource> Source() {
  auto source = std::make_shared<NativeFuncSource>();
  source->Add(L"Describe", &Describe, {L"count", L"text", L"flag"});
  source->Add(L"Login", std::function<bool(const std::wstring&, const std::wstring&)>(
                            [](const std::wstring& user, const std::wstring& password) {
                              return user == L"u" && password == L"TOPSECRET";
                            }),
              {L"user", L"password"}, true);
  source->Add(L"Fail", std::function<void(long long)>([](long long code) {
                throw Exception(static_cast<int>(code), L"failed on purpose");
              }),
              {L"code"});
  return source;
}

TEST(FuncListTest, TypedParametersAndTheResult) {
  FuncList list;
  list.AddSource(Source());
  const struct {
    const char* params;
    const char* result;
  } cases[] = {
      {"{\"count\":2,\"text\":\"ab\",\"flag\":true}", "\"abab!\""},
      {"{\"text\":\"x\",\"count\":3}", "\"xxx\""},  // member order and a missing flag
      {"{}", "\"\""},
      {"{\"count\":1,\"text\":\"z\",\"extra\":[1]}", "\"z\""},
  };
  for (const auto& c : cases) {
    BaseContext context;
    RecordingResponse response;
    JsonObjectReader params(c.params);
    list.Call(L"Describe", &params, context, response);
    EXPECT_EQ(c.result, response.json.Text()) << c.params;
    EXPECT_EQ((std::vector<std::string>{"BeginResult", "ResultWriter", "EndResult"}), response.order);
    EXPECT_EQ(L"Describe", context.MethodName());
  }

  BaseContext context;
  RecordingResponse silent;
  silent.wants = false;
  list.Call(L"Describe", nullptr, context, silent);
  EXPECT_TRUE(silent.order.empty());

  RecordingResponse response;
  JsonObjectReader wrong("{\"count\":\"two\"}");
  EXPECT_THROW(list.Call(L"Describe", &wrong, context, response), Exception);
  try {
    list.Call(L"Nope", nullptr, context, response);
    ADD_FAILURE();
  } catch (const FuncList::MethodNotFoundException& e) {
    EXPECT_EQ(L"Метод \"Nope\" не найден", e.ErrorMessage());
    EXPECT_EQ(-1, e.ErrorCode());
  }
  EXPECT_TRUE(list.HasMethod(L"Login"));
  EXPECT_FALSE(list.HasMethod(L"login"));
  EXPECT_THROW(Source()->Add(L"Describe", &Describe, {L"a", L"b", L"c"}), std::invalid_argument);
  NativeFuncSource source;
  EXPECT_THROW(source.Add(L"X", &Describe, {L"a"}), std::invalid_argument);
}

class OrderHandler : public ICallHandler {
 public:
  OrderHandler(std::string name, std::vector<std::string>& order) : name_(std::move(name)), order_(order) {}
  void BeforeCall(IContext&) override { order_.push_back(name_ + ".before"); }
  void AfterCall(IContext&) override { order_.push_back(name_ + ".after"); }
  void OnError(IContext&, const std::exception&) noexcept override { order_.push_back(name_ + ".error"); }

 private:
  std::string name_;
  std::vector<std::string>& order_;
};

TEST(FuncListTest, HandlersTriggersAndUndoRunInOrder) {
  std::vector<std::string> order;
  auto source = Source();
  auto step = [&order](const char* name) { return [&order, name](IContext&) { order.push_back(name); }; };
  source->Add(L"Work", std::function<long long(long long)>([&order](long long v) {
                order.push_back("method");
                return v + 1;
              }),
              {L"v"});
  FuncList list;
  list.AddSource(source);
  list.AddHandler(std::make_shared<OrderHandler>("h1", order));
  list.AddHandler(std::make_shared<OrderHandler>("h2", order));
  list.AddBeforeTrigger(L"Work", step("before1"));
  list.AddBeforeTrigger(L"Other", step("other"));
  list.AddBeforeTrigger(L"Work", step("before2"));
  list.AddAfterTrigger(L"Work", step("after1"));
  list.AddAfterTrigger(L"Work", step("after2"));
  list.AddBeforeTrigger(L"Fail", [&order](IContext& c) {
    c.AddUndoAction([&order] { order.push_back("undo1"); });
    c.AddUndoAction([] { throw Exception(L"undo failed"); });
    c.AddUndoAction([&order] { order.push_back("undo3"); });
  });

  BaseContext context;
  RecordingResponse response;
  JsonObjectReader params("{\"v\":41}");
  context.AddUndoAction([&order] { order.push_back("never"); });
  list.Call(L"Work", &params, context, response);
  EXPECT_EQ("42", response.json.Text());
  EXPECT_EQ((std::vector<std::string>{"h1.before", "h2.before", "before1", "before2", "method", "after1", "after2",
                                      "h2.after", "h1.after"}),
            order);
  EXPECT_EQ(0u, context.UndoActionCount()) << "a successful call drops its undo actions";

  order.clear();
  try {
    list.Call(L"Fail", nullptr, context, response);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(L"failed on purpose", e.ErrorMessage());
    const ErrorSourceFuncInfo* source = TryGetErrorSourceFunc();
    ASSERT_NE(source, nullptr) << "the method's name is attached to its error";
    EXPECT_EQ(L"Fail", source->method);
  }
  EXPECT_EQ((std::vector<std::string>{"h1.before", "h2.before", "h2.error", "h1.error", "undo3", "undo1"}), order);
  EXPECT_EQ(0u, context.UndoActionCount());
}

TEST(FuncListTest, CallLogHidesConfidentialParameters) {
  log::testing::LogTestEnvironment env;
  FuncList list;
  list.AddSource(Source());
  BaseContext context;
  RecordingResponse response;
  JsonObjectReader login("{\"user\":\"u\",\"password\":\"TOPSECRET\"}");
  list.Call(L"Login", &login, context, response);
  EXPECT_EQ("true", response.json.Text());
  JsonObjectReader describe("{\"count\":1,\"text\":\"TOPSECRET\"}");
  {
    ConfidentialScope scope;
    list.Call(L"Describe", &describe, context, response);
  }
  list.Call(L"Describe", &describe, context, response);

  const auto messages = env.log->Messages();
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ(L"Вызов метода Login: Parameters are hidden (confidential data)", messages[0]);
  EXPECT_EQ(L"Вызов метода Describe: Parameters are hidden (confidential data)", messages[1]);
  EXPECT_EQ(L"Вызов метода Describe: {\"count\":1,\"text\":\"TOPSECRET\",\"flag\":false}", messages[2]);
}

TEST(LogWriterTest, RendersBoundedText) {
  LogWriter writer;
  writer.BeginObject();
  writer.BeginMember(L"a");
  writer.BeginArray();
  writer.WriteInt(-1);
  writer.WriteString(L"q\"\n\\");
  writer.WriteNull();
  writer.WriteBool(true);
  writer.WriteDouble(0.5, -1);
  writer.EndArray();
  writer.EndMember(L"a");
  writer.BeginMember(L"b");
  std::istringstream bytes("12345");
  writer.WriteBinary(bytes);
  writer.EndMember(L"b");
  writer.EndObject();
  EXPECT_EQ(L"{\"a\":[-1,\"q\\\"\\n\\\\\",null,true,0.5],\"b\":<binary 5 bytes>}", writer.Text());
  EXPECT_EQ(6, writer.ProtocolVersion());

  LogWriter short_writer(8);
  short_writer.BeginArray();
  for (int i = 0; i < 10; ++i) short_writer.WriteInt(1000 + i);
  short_writer.EndArray();
  EXPECT_EQ(L"[1000,10...", short_writer.Text());
}

TEST(ParamTest, HoldersWithoutObjectFormRefuse) {
  detail::FakeParam<int> param(3);
  JsonObjectReader reader("1");
  EXPECT_THROW(param.ReadValue(reader, ftUntyped), Exception);
  testing::RecordingWriter writer;
  EXPECT_THROW(param.WriteValue(writer, nullptr), Exception);
}

}  // namespace
}  // namespace vuri
