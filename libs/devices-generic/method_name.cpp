#include "libs/devices-generic/method_name.h"

#include <cstring>

#include "base/codecs/exception.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace devices {
namespace generic {
namespace logging {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Angle and square brackets seen while scanning backwards: a closing one
// goes one level down, an opening one comes back up.
int BracketStep(char c) noexcept {
  if (c == '<' || c == '[') return 1;
  if (c == '>' || c == ']') return -1;
  return 0;
}

// g++ names a lambda's call operator "Scope::Function(args) const::<lambda(
// args)>", possibly followed by " mutable" or template bindings. |open| is
// the enclosing function's parameter list; the lambda part follows its
// closing parenthesis before any " [with" bindings of the function itself.
bool IsLambdaText(const char* s, std::size_t length, std::size_t open) noexcept {
  int depth = 0;
  std::size_t i = open;
  for (; i < length; ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) break;
  }
  for (; i < length; ++i) {
    if (s[i] == '[') return false;
    if (std::strncmp(s + i, "::<lambda(", 10) == 0) return true;
  }
  return false;
}

}  // namespace

MethodName::MethodName(const char* signature) noexcept : mSignature(signature) {
  if (signature == nullptr || signature[0] == '\0') return;
  const char* s = signature;
  const std::size_t length = std::strlen(s);

  // The parameter list: the last '(' outside angle and square brackets.
  std::size_t open = kNone;
  int depth = 0;
  for (std::size_t i = length - 1; i >= 1; --i) {
    if (s[i] == '(' && depth == 0) {
      open = i;
      break;
    }
    depth += BracketStep(s[i]);
  }
  if (open == kNone || open == 1) return;
  mLambda = IsLambdaText(s, length, open);

  // The method name runs back from there to a blank or ':' outside brackets.
  std::size_t separator = kNone;
  depth = 0;
  for (std::size_t i = open - 1; i >= 1; --i) {
    if ((s[i] == ' ' || s[i] == ':') && depth == 0) {
      separator = i;
      break;
    }
    depth += BracketStep(s[i]);
  }
  if (separator == kNone) return;
  mMethodPos = separator + 1;
  mMethodLength = open - separator - 1;
  if (mMethodPos == 2) return;

  // The nearest ':' before the separator closes the scope name.
  std::size_t colon = kNone;
  for (std::size_t i = mMethodPos - 2; i >= 1; --i) {
    if (s[i] == ':') {
      colon = i;
      break;
    }
  }
  if (colon == kNone || colon == 1) return;

  // The scope name ends before any template argument list.
  std::size_t last = kNone;
  depth = 0;
  for (std::size_t i = colon - 1; i >= 1; --i) {
    if (s[i] == '>') {
      --depth;
    } else if (s[i] == '<') {
      ++depth;
    } else if (depth == 0) {
      last = i;
      break;
    }
  }
  if (last == kNone) return;

  // It begins after a blank or ':' outside parentheses, so that
  // "(anonymous class)" stays whole.
  std::size_t first = 0;
  depth = 0;
  for (std::size_t i = last; i >= 1; --i) {
    if (s[i] == ')') {
      --depth;
    } else if (s[i] == '(') {
      ++depth;
    } else if ((s[i] == ' ' || s[i] == ':') && depth == 0) {
      first = i + 1;
      break;
    }
  }
  mClassPos = first;
  mClassLength = last + 1 - first;
}

std::string MethodName::ToString() const {
  if (mSignature == nullptr) return "UNKNOWN METHOD";
  const BinaryStringView text(mSignature);
  if (mLambda) return "(anonymous class)::operator()";
  if (mMethodLength != 0) {
    auto cut = [&text](std::uint64_t pos, std::uint64_t length) {
      if (pos > text.size() || length > text.size() - pos) {
        throw Exception(L"StringView::substr: Index out of range");
      }
      return std::string(text.data() + pos, length);
    };
    std::string result;
    if (mClassLength != 0) {
      result = cut(mClassPos, mClassLength);
      result += "::";
    }
    result += cut(mMethodPos, mMethodLength);
    return result;
  }
  const BinaryStringView trimmed = text.trimmed();
  return std::string(trimmed.data(), trimmed.size());
}

}  // namespace logging
}  // namespace generic
}  // namespace devices
}  // namespace vuri
