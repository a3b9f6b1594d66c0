// CommandLineArgAlias: the table of legacy option names, from a short key
// ("sid") to the option text the command line carries ("--sid"). The table
// is filled by the constructor and never changed afterwards.
#pragma once

#include <string>
#include <unordered_map>

#include "libs/platform-utils/logger_unit.h"

class CommandLineParser;

class CommandLineArgAlias {
 public:
  using AliasMap = std::unordered_map<std::string, std::wstring>;

  // Logs "CONSTRUCTOR" and fills the table; parent and name are not kept.
  CommandLineArgAlias(LoggerUnit* parent, const char* name);
  ~CommandLineArgAlias();

  // A copy of the whole table.
  AliasMap GetAliases() const;

  // A command line rebuilt from the options of `parser` that this table or
  // the client's current option set knows, in a fixed order, each written as
  // " option" or " option value"; every other argument is dropped. Empty for
  // a null parser or when no known option is present.
  std::wstring BuildCommandLine(const CommandLineParser* parser) const;

 private:
  AliasMap aliases_;
};
