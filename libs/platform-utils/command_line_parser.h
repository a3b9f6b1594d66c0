// CommandLineParser: the client's command line as an ordered list of wide
// arguments, with exact-text lookups ("--guid" matches only "--guid": no
// prefixes, no case folding, no "option=value" splitting). It knows no option
// names of its own. Built once on the start-up thread and then only read;
// nothing here locks.
#pragma once

#include <string>
#include <vector>

class CommandLineParser {
 public:
  // The list starts with the word "filename", then the program path and the
  // program's arguments, split again at spaces (see SplitCommandLine). Bytes
  // are widened one to one as signed chars: the text is not decoded as UTF-8.
  CommandLineParser(int argc, const char* const* argv);
  // The pieces of one whole command-line text, without the "filename" word.
  explicit CommandLineParser(const std::wstring& command_line);
  virtual ~CommandLineParser();

  // True when some argument equals `option` exactly.
  bool HasArgument(const std::wstring& option) const;
  // The argument right after the first one equal to `option`; empty when the
  // option is absent or is the last argument.
  std::wstring GetArgumentValue(const std::wstring& option) const;
  // As above when the option is present, else a copy of `default_value`.
  std::wstring GetArgumentValue(const std::wstring& option, const std::wstring& default_value) const;
  // Appends the option and then its value.
  void AddArgument(const std::wstring& option, const std::wstring& value);
  // Removes the first argument equal to `option` and the ones after it,
  // `count` arguments in all, stopping at the end of the list.
  void RemoveArgument(const std::wstring& option, unsigned count);
  // The arguments, each reduced to IsAllowedChar characters and followed by
  // one space, then trimmed.
  std::wstring GetCommandLine() const;

  const std::vector<std::wstring>& Arguments() const { return arguments_; }

  // Appends the pieces of `text` to the list. Only U+0020 separates; a piece
  // that opens with a double quote runs on to the piece that closes it;
  // pieces are unquoted; empty pieces between two spaces are skipped, an
  // explicitly quoted empty piece is kept. Never throws.
  void SplitCommandLine(const std::wstring& text);
  // Strips pairs of outer double quotes while the whole text is quoted (a
  // text holding a line terminator never is), then trims white space (the
  // "C" locale's space class) from both ends.
  static std::wstring Unquote(const std::wstring& text);
  // The text without the characters IsAllowedChar rejects.
  static std::wstring FilterString(const std::wstring& text);
  // Latin letters, Cyrillic U+0410..U+044F, U+0030..U+003E (digits and
  // ":;<=>"), space, slash and backslash.
  static bool IsAllowedChar(wchar_t c);

 private:
  std::vector<std::wstring> arguments_;
};
