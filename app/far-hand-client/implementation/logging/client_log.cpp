#include "app/far-hand-client/implementation/logging/client_log.h"

#include "base/codecs/encoding.h"
#include "base/log/error_log.h"
#include "base/log/logger.h"

namespace vuri {
namespace farhand {
namespace {

const wchar_t* LevelName(ClientLogLevel level) {
  switch (level) {
    case ClientLogLevel::kDebug:
      return L"DEBUG  ";
    case ClientLogLevel::kTrace:
      return L"TRACE  ";
    case ClientLogLevel::kInfo:
      return L"INFO   ";
    case ClientLogLevel::kWarning:
      return L"WARNING";
    case ClientLogLevel::kError:
      return L"ERROR  ";
  }
  return L"       ";
}

// Finds the end of the name part of a signature: the '(' of the parameter
// list that is not inside template brackets or a lambda's own parentheses.
std::string NamePart(const std::string& s) {
  int angle = 0;
  int paren = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '<') ++angle;
    if (c == '>' && angle > 0) --angle;
    if (c == '(' && angle == 0) {
      // "(anonymous class)" and "<lambda(...)>" belong to the name.
      if (s.compare(i, 17, "(anonymous class)") == 0 || s.compare(i, 21, "(anonymous namespace)") == 0) {
        ++paren;
        continue;
      }
      if (paren == 0) return s.substr(start, i - start);
    }
    if (c == ')' && paren > 0) --paren;
    if (c == ' ' && angle == 0 && paren == 0) start = i + 1;
  }
  return s.substr(start);
}

}  // namespace

std::string MethodText(const char* signature) {
  if (!signature) return "UNKNOWN METHOD";
  std::string name = NamePart(signature);
  // Keeps the last two scope components outside template brackets.
  std::size_t cut = std::string::npos;
  int angle = 0;
  int seen = 0;
  for (std::size_t i = name.size(); i-- > 1;) {
    if (name[i] == '>') ++angle;
    if (name[i] == '<' && angle > 0) --angle;
    if (angle == 0 && name[i] == ':' && name[i - 1] == ':') {
      if (++seen == 2) {
        cut = i + 1;
        break;
      }
      --i;
    }
  }
  if (cut != std::string::npos) name = name.substr(cut);
  // A lambda's operator() shows as in the rest of the client's log.
  const std::string lambda = "<lambda(";
  if (name.find(lambda) != std::string::npos && name.find("operator()") != std::string::npos) {
    return "(anonymous class)::operator()";
  }
  return name;
}

void ClientLog(ClientLogLevel level, const std::wstring& message, const char* signature) noexcept {
  try {
    const std::wstring method = DecodeString(MethodText(signature), Encoding::UTF8);
    const std::wstring line = Format(L"%1% <%2%> %3%", LevelName(level), method, message);
    switch (level) {
      case ClientLogLevel::kWarning:
        WarningMsg(line);
        break;
      case ClientLogLevel::kError:
        ErrorMsg(line);
        break;
      default:
        log::LogConcat(level == ClientLogLevel::kInfo ? logging::kLogStandard : logging::kLogDebug, line);
        break;
    }
  } catch (...) {
  }
}

}  // namespace farhand
}  // namespace vuri
