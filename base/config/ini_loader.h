// Loading the configuration from ini files, for host processes. Every value
// of a named section becomes the parameter "<section>.<key>" of undetermined
// kind; the keys of the section "Базовая конфигурация" also become parameters
// under their bare names. A key named "Модули" holds the modules' folder:
// a relative value is taken below the base folder, "lib:..." stays as it is.
#pragma once

#include <string>

#include "base/config/config.h"
#include "base/config/ini_parser.h"
#include "base/export.h"

namespace vuri {

// Merges the file's parameters into the process-wide store (existing keys are
// replaced). False when the store is frozen. A key that cannot be read is
// skipped; the rest is applied and then Exception "Во время заполнения
// конфигурации произошли ошибки" is thrown. `base` is the base folder when
// it is absolute, else the working folder is; `unused` has no effect.
VURI_EXPORT bool FillConfig(IniParser& parser, const std::wstring& base, const std::wstring& unused);
// Adds the file's parameters to `params` without touching the store.
VURI_EXPORT void ReadConfigToParams(IniParser& parser, const std::wstring& base,
                                    ConfigParamMap& params);
// Replaces the whole configuration by the file's parameters plus `extra`, and
// lifts the freeze. `params` receives what was read. True when the
// configuration changed; "__кову__время_получения_конфигурации" and
// "__кову__рассинхронизация" do not count as a change.
VURI_EXPORT bool ResetConfig(IniParser& parser, const std::wstring& base, ConfigParamMap& params,
                             ConfigParamMap extra);
VURI_EXPORT bool ResetConfig(IniParser& parser, const std::wstring& base, ConfigParamMap& params);
// Allows the parameters of the cloud endpoints named by the keys of the JSON
// object "__VURI_SERVICE_ENDPOINTS__": "<E>", "<E>.Адрес",
// "<E>.Аутентификация", "<E>.Логин" and "<E>.Пароль".
VURI_EXPORT void AddAllowedEndPointParams();
// "service.vsrv" beside the modules' folder when it exists, else the modules'
// folder ("Модули", default "modules").
VURI_EXPORT std::wstring GetPathForFakeServiceByConfig();

}  // namespace vuri
