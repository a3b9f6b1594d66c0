#include "base/http/cluster_endpoint.h"

#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>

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

// The exception's message is 8-bit text; the problems are ASCII apart from
// the offending text, which is not quoted.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

}  // namespace

ClusterEndpoint::ClusterEndpoint(std::wstring_view description) {
  std::vector<std::wstring> errors;
  if (!ParseNodes(description, errors, nodes_)) {
    throw std::invalid_argument("Cluster endpoint description has invalid format:\n" +
                                Narrow(JoinLines(errors)));
  }
}

bool ClusterEndpoint::Parse(std::wstring_view description, std::vector<std::wstring>* errors,
                            ClusterEndpoint* result) {
  std::vector<std::wstring> problems;
  Nodes nodes;
  if (!ParseNodes(description, problems, nodes)) {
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

std::wstring BuildClusterEndpointParameterName(std::wstring_view name) {
  if (name.size() >= kParameterPrefix.size() && name.substr(0, kParameterPrefix.size()) == kParameterPrefix) {
    return std::wstring(name);
  }
  std::wstring out(kParameterPrefix);
  out.append(name);
  return out;
}

}  // namespace vuri
