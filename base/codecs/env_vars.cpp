#include "base/codecs/env_vars.h"

#include <cstdlib>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"

namespace vuri {
namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

[[noreturn]] void ThrowExpansionError(const StringView& text) {
  throw Exception(L"Unable to perform env vars substitution in string " + text.to_string());
}

void AppendVariable(const std::string& name, std::string& out) {
  if (const char* value = std::getenv(name.c_str())) out += value;
}

}  // namespace

std::wstring ExpandEnvVars(const StringView& text) {
  if (text.empty()) return std::wstring();
  std::string bytes;
  {
    StlContainerAllocator<std::string> out(bytes);
    EncodeString<Encoding::FileSystem>(out, text.data(), text.size(), ExceptionThrowPolicy{});
  }
  std::string expanded;
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const char c = bytes[i];
    if (c == '`') ThrowExpansionError(text);
    if (c != '$' || i + 1 == size) {
      expanded += c;
      ++i;
      continue;
    }
    const char next = bytes[i + 1];
    if (next == '(') ThrowExpansionError(text);
    if (next == '{') {
      std::size_t end = i + 2;
      while (end < size && IsNameChar(bytes[end])) ++end;
      if (end == i + 2 || !IsNameStart(bytes[i + 2]) || end == size || bytes[end] != '}')
        ThrowExpansionError(text);
      AppendVariable(bytes.substr(i + 2, end - i - 2), expanded);
      i = end + 1;
      continue;
    }
    if (IsNameStart(next)) {
      std::size_t end = i + 1;
      while (end < size && IsNameChar(bytes[end])) ++end;
      AppendVariable(bytes.substr(i + 1, end - i - 1), expanded);
      i = end;
      continue;
    }
    expanded += c;  // a dollar sign that starts no variable stays
    ++i;
  }
  if (expanded.find_first_not_of(" \t\n") == std::string::npos) ThrowExpansionError(text);
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  DecodeString<Encoding::FileSystem>(out, expanded.data(), expanded.size(), ExceptionThrowPolicy{});
  return result;
}

}  // namespace vuri
