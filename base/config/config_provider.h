// Password hiding, the configuration provider and the parameter log.
//
// Values of password parameters never reach the log in clear: the store's
// change lines, the read warnings, the merge errors and the parameter log pass
// them through MakeSafetyConfigValueImpl, which applies the store's password
// filters. The filters come from the parameter
// "Управление облаком.Параметризация.СкрытиеПаролей" (a JSON array of objects
// with "filter", "types", "name" and "and_op"), or are the two defaults: a
// password is replaced whole, and in a password table every value after a
// quoted login and a colon is.
#pragma once

#include <cstdint>
#include <string>

#include <boost/optional.hpp>

#include "base/codecs/regexp.h"
#include "base/config/config.h"
#include "base/export.h"
#include "base/methods/factory.h"
#include "base/strings/string_view.h"

namespace vuri {

struct VURI_EXPORT PasswordFilter {
  // Searched in the value; a filter without it changes nothing.
  boost::optional<RegExp> filter;
  // Kind mask (CloudConfigType2Bit); 0 is no kind condition.
  std::uint64_t types = 0;
  // Must match the whole parameter key.
  boost::optional<RegExp> name;
  // With both a kind mask and a name: both conditions must hold.
  bool and_op = false;
};

// The configuration provider: loads and reloads a host's configuration and
// supplies the text that stands for a hidden password. The library registers
// a default one that loads nothing; a host registers its own type with
// GetConfigurationLoaderFactory(), and the newest registration provides.
class VURI_EXPORT BasicConfigurationProvider
    : public Factory::BaseFactoryObject<BasicConfigurationProvider> {
 public:
  ~BasicConfigurationProvider() override;
  virtual void LoadConfig();
  virtual void AfterModulesLoadConfig();
  // Sets `changed` to whether the configuration changed; false on failure.
  virtual bool ReloadConfig(bool& changed);
  // The text standing for the hidden password in `value`; empty gives "***".
  // May be called from any thread.
  virtual std::wstring GetPasswordHash(const StringView& value, const StringView& extra);
};

VURI_EXPORT Factory::AbstractFactory& GetConfigurationLoaderFactory();
// The current provider; throws Exception (and logs) when none is registered.
VURI_EXPORT BasicConfigurationProvider& GetConfigurationProvider();

// Writes every parameter of the configuration, passwords hidden, between two
// rulers, one record a line, at log level 1.
VURI_EXPORT void LogConfigParams();

}  // namespace vuri
