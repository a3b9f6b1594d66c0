#include "libs/platform-utils/command_line_parser.h"

#include <algorithm>
#include <locale>

#include "libs/platform-utils/log.h"

CommandLineParser::CommandLineParser(int argc, const char* const* argv) {
  std::string line = "filename";
  for (int i = 0; i < argc; ++i) {
    if (argv == nullptr || argv[i] == nullptr) continue;
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  std::wstring wide;
  wide.reserve(line.size());
  for (char c : line) wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
  SplitCommandLine(wide);
}

CommandLineParser::CommandLineParser(const std::wstring& command_line) { SplitCommandLine(command_line); }

CommandLineParser::~CommandLineParser() { PU_LOG(kDebug, L"DESTRUCTOR"); }

bool CommandLineParser::HasArgument(const std::wstring& option) const {
  return std::find(arguments_.begin(), arguments_.end(), option) != arguments_.end();
}

std::wstring CommandLineParser::GetArgumentValue(const std::wstring& option) const {
  auto it = std::find(arguments_.begin(), arguments_.end(), option);
  if (it == arguments_.end() || std::next(it) == arguments_.end()) return std::wstring();
  return *std::next(it);
}

std::wstring CommandLineParser::GetArgumentValue(const std::wstring& option,
                                                 const std::wstring& default_value) const {
  return HasArgument(option) ? GetArgumentValue(option) : default_value;
}

void CommandLineParser::AddArgument(const std::wstring& option, const std::wstring& value) {
  arguments_.push_back(option);
  arguments_.push_back(value);
}

void CommandLineParser::RemoveArgument(const std::wstring& option, unsigned count) {
  auto it = std::find(arguments_.begin(), arguments_.end(), option);
  if (it == arguments_.end() || count == 0) return;
  const auto left = static_cast<std::size_t>(arguments_.end() - it);
  arguments_.erase(it, it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, left)));
}

std::wstring CommandLineParser::GetCommandLine() const {
  std::wstring line;
  for (const std::wstring& argument : arguments_) {
    line += FilterString(argument);
    line += L' ';
  }
  return Unquote(line);
}

void CommandLineParser::SplitCommandLine(const std::wstring& text) {
  try {
    std::wstring rest = Unquote(text);
    std::size_t p = rest.find(L' ');
    if (p == std::wstring::npos) {
      std::wstring piece = Unquote(rest);
      if (!piece.empty()) arguments_.push_back(std::move(piece));
      return;
    }
    for (;;) {
      std::wstring piece = rest.substr(0, p);
      if (!piece.empty()) {
        if (piece.front() == L'"' && piece.back() != L'"') {
          // An opened quote runs on to the next space.
          p = rest.find(L' ', p + 1);
          if (p == std::wstring::npos) break;
          continue;
        }
        arguments_.push_back(Unquote(piece));
      }
      rest = rest.substr(p + 1);
      p = rest.find(L' ');
      if (p == std::wstring::npos) break;
    }
    if (!rest.empty()) arguments_.push_back(Unquote(rest));
  } catch (...) {
    // Whatever was split so far stays; construction goes on.
  }
}

std::wstring CommandLineParser::Unquote(const std::wstring& text) {
  // Outer quotes go while the whole text is one quoted run: two quotes at
  // the ends and no line terminator (LF, CR, U+2028, U+2029) anywhere.
  const bool has_terminator = text.find_first_of(L"\n\r\u2028\u2029") != std::wstring::npos;
  std::size_t first = 0;
  std::size_t last = text.size();
  while (!has_terminator && last - first >= 2 && text[first] == L'"' && text[last - 1] == L'"') {
    ++first;
    --last;
  }

  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
  auto is_space = [&ctype](wchar_t c) { return ctype.is(std::ctype_base::space, c); };
  while (last > first && is_space(text[last - 1])) --last;
  while (first < last && is_space(text[first])) ++first;
  return text.substr(first, last - first);
}

std::wstring CommandLineParser::FilterString(const std::wstring& text) {
  std::wstring result;
  std::copy_if(text.begin(), text.end(), std::back_inserter(result), IsAllowedChar);
  return result;
}

bool CommandLineParser::IsAllowedChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= 0x0410 && c <= 0x044F) ||
         (c >= 0x30 && c <= 0x3E) || c == L' ' || c == L'/' || c == L'\\';
}
