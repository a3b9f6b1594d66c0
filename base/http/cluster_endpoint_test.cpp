#include "base/http/cluster_endpoint.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

std::string Show(const std::vector<std::wstring>& lines) {
  std::string out;
  for (const std::wstring& line : lines) {
    out += "[";
    for (wchar_t c : line) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    out += "]";
  }
  return out;
}

TEST(ClusterEndpointTest, ValidDescriptions) {
  struct Case {
    const char* name;
    std::wstring text;
    ClusterEndpoint::Nodes nodes;
  };
  const Case cases[] = {
      {"empty text", L"", {}},
      {"empty array", L"[]", {}},
      {"two nodes", L"[\"10.0.0.1:8080\", \"10.0.0.2:8080\"]", {L"10.0.0.1:8080", L"10.0.0.2:8080"}},
      {"order and repeats", L" [\"b\",\"a\",\"b\"]\n", {L"a", L"b"}},
      {"escapes and wide text", L"[\"\\u0443\\u0437\\u0435\\u043b\", \"узел-2\"]", {L"узел", L"узел-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> errors{L"earlier"};
    ClusterEndpoint parsed(L"[\"stale\"]");
    EXPECT_TRUE(ClusterEndpoint::Parse(c.text, &errors, &parsed)) << Show(errors);
    EXPECT_EQ(errors.size(), 1u) << Show(errors);
    EXPECT_EQ(parsed.GetNodes(), c.nodes);
    EXPECT_TRUE(ClusterEndpoint::Parse(c.text, nullptr, nullptr));
    ClusterEndpoint constructed(c.text);
    EXPECT_EQ(constructed, parsed);
  }
  EXPECT_EQ(ClusterEndpoint(L"[\"a\",\"b\"]"), ClusterEndpoint(L"[\"b\",\"a\"]"));
  EXPECT_NE(ClusterEndpoint(L"[\"a\"]"), ClusterEndpoint(L"[\"a\",\"b\"]"));
  EXPECT_EQ(ClusterEndpoint(), ClusterEndpoint(L""));
}

TEST(ClusterEndpointTest, InvalidDescriptions) {
  struct Case {
    const char* name;
    std::wstring text;
    std::vector<std::wstring> errors;
  };
  const Case cases[] = {
      {"blank", L"   ", {L"Invalid JSON at offset 3: The document is empty."}},
      {"object", L"{\"nodes\":[]}", {L"The description must be a JSON array of node addresses"}},
      {"bare string", L"\"a\"", {L"The description must be a JSON array of node addresses"}},
      {"bad elements", L"[\"a\", 1, \"\", null, [\"b\"]]",
       {L"Node 2 is not a non-empty string", L"Node 3 is not a non-empty string",
        L"Node 4 is not a non-empty string", L"Node 5 is not a non-empty string"}},
      {"trailing comma", L"[\"a\",]", {L"Invalid JSON at offset 5: Invalid value."}},
      {"text after the array", L"[\"a\"] x",
       {L"Invalid JSON at offset 6: The document root must not be followed by other values."}},
      {"unclosed", L"[\"a\"", {L"Invalid JSON at offset 4: Missing a comma or ']' after an array element."}},
      {"deep nesting", std::wstring(200000, L'['),
       {L"Invalid JSON at offset 200000: Invalid value."}},
      {"invalid code point", std::wstring(L"[\"") + wchar_t(0x110000) + L"\"]",
       {L"Invalid JSON at offset 2: Invalid encoding in string."}},
      {"NUL inside", std::wstring(L"[\"a\"]\0[", 6), {L"Invalid JSON at offset 5: The text contains a NUL character."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClusterEndpoint result(L"[\"kept\"]");
    std::vector<std::wstring> errors{L"earlier"};
    EXPECT_FALSE(ClusterEndpoint::Parse(c.text, &errors, &result));
    std::vector<std::wstring> expected{L"earlier"};
    expected.insert(expected.end(), c.errors.begin(), c.errors.end());
    EXPECT_EQ(errors, expected) << "expected " << Show(expected) << "\nactual   " << Show(errors);
    EXPECT_EQ(result.GetNodes(), ClusterEndpoint::Nodes{L"kept"}) << "a failed parse changes nothing";
    EXPECT_FALSE(ClusterEndpoint::Parse(c.text, nullptr, nullptr));
    try {
      ClusterEndpoint endpoint(c.text);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      std::wstring message = L"Cluster endpoint description has invalid format:";
      for (const std::wstring& error : c.errors) message += L"\n" + error;
      EXPECT_EQ(e.ErrorMessage(), message) << e.what();
    }
  }
}

TEST(ClusterEndpointTest, ParameterName) {
  struct Case {
    std::wstring name;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"main", L"clusters.main"},
      {L"clusters.main", L"clusters.main"},
      {L"clusters.", L"clusters."},
      {L"clusters", L"clusters.clusters"},
      {L"Clusters.main", L"clusters.Clusters.main"},
      {L"", L"clusters."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildClusterEndpointParameterName(c.name), c.expected) << Show({c.name});
  }
}

}  // namespace
}  // namespace vuri
