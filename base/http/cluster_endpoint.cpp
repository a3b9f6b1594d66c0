#include "base/http/cluster_endpoint.h"

#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>

#include "base/codecs/exception.h"

namespace vuri {

namespace {

constexpr std::wstring_view kParameterPrefix = L"clusters.";

using WideDocument = rapidjson::GenericDocument<rapidjson::UTF32<wchar_t>>;

std::wstring Widen(const char* ascii) {
  std::wstring out;
  for (; *ascii != '\0'; ++ascii) {
    out.push_back(static_cast<unsigned char>(*ascii));
  }
  return out;
}

// Parses |description| into |nodes|; appends its problems to |errors|.
bool ParseNodes(std::wstring_view description, std::vector<std::wstring>& errors,
                ClusterEndpoint::Nodes& nodes) {
  if (description.empty()) {
    return true;
  }
  // The parser reads NUL-terminated text, so a NUL inside the description
  // would end it early: such a description is refused here.
  std::size_t nul = description.find(L'\0');
  if (nul != std::wstring_view::npos) {
    errors.push_back(L"Invalid JSON at offset " + std::to_wstring(nul) +
                     L": The text contains a NUL character.");
    return false;
  }
  const std::wstring text(description);
  WideDocument document;
  // Iterative parsing: deep nesting in a bad description cannot exhaust the stack.
  document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
      text.c_str());
  if (document.HasParseError()) {
    errors.push_back(L"Invalid JSON at offset " + std::to_wstring(document.GetErrorOffset()) +
                     L": " + Widen(rapidjson::GetParseError_En(document.GetParseError())));
    return false;
  }
  if (!document.IsArray()) {
    errors.push_back(L"The description must be a JSON array of node addresses");
    return false;
  }
  bool ok = true;
  rapidjson::SizeType index = 0;
  for (const auto& node : document.GetArray()) {
    ++index;
    if (!node.IsString() || node.GetStringLength() == 0) {
      errors.push_back(L"Node " + std::to_wstring(index) + L" is not a non-empty string");
      ok = false;
      continue;
    }
    nodes.emplace(node.GetString(), node.GetStringLength());
  }
  return ok;
}

std::wstring JoinLines(const std::vector<std::wstring>& lines) {
  std::wstring out;
  for (const std::wstring& line : lines) {
    if (!out.empty()) out += L"\n";
    out += line;
  }
  return out;
}

std::wstring_view ToStd(StringView text) {
  return std::wstring_view(text.data(), static_cast<std::size_t>(text.size()));
}

}  // namespace

ClusterEndpoint::ClusterEndpoint(StringView description) {
  std::vector<std::wstring> errors;
  if (!ParseNodes(ToStd(description), errors, nodes_)) {
    throw Exception(L"Cluster endpoint description has invalid format:\n" + JoinLines(errors));
  }
}

bool ClusterEndpoint::Parse(StringView description, std::vector<std::wstring>* errors,
                            ClusterEndpoint* result) {
  std::vector<std::wstring> problems;
  Nodes nodes;
  if (!ParseNodes(ToStd(description), problems, nodes)) {
    if (errors != nullptr) {
      errors->insert(errors->end(), problems.begin(), problems.end());
    }
    return false;
  }
  if (result != nullptr) {
    result->nodes_ = std::move(nodes);
  }
  return true;
}

std::wstring BuildClusterEndpointParameterName(StringView view) {
  const std::wstring_view name = ToStd(view);
  if (name.size() >= kParameterPrefix.size() && name.substr(0, kParameterPrefix.size()) == kParameterPrefix) {
    return std::wstring(name);
  }
  std::wstring out(kParameterPrefix);
  out.append(name);
  return out;
}

}  // namespace vuri
