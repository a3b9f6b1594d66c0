// The road of every write into the configuration store: a private working copy
// of the current snapshot, expansion of compound parameters and validation of
// the parameter map, merge of the map into the copy (each text typed by its
// kind), the database master/replica normalisation and installation of the
// copy as the new snapshot.
//
// Writers are serialised: the store's writer lock is held from the working
// copy to the installation, and subscribers are notified after it is
// released, on the writing thread.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "base/config/config.h"
#include "base/export.h"

namespace vuri {

// Adds to `params` the parts of compound parameters (kind 0 or 666 texts such
// as "a=1 b='x y'", optionally after a "prefix: "): key "<key>.<name>", kind
// 0, for each pair with a non-empty value, unless the map has that key.
VURI_EXPORT void ExpandSections(ConfigParamMap& params);
// Throws Exception "В параметрах конфигурации обнаружены ошибки:\n..." listing
// every invalid cluster description (kind 103) and password table (kind 102).
VURI_EXPORT void ValidateParams(const ConfigParamMap& params);
// Applies `params` to the process-wide store without expansion, validation or
// frozen test.
VURI_EXPORT void ReloadConfig(const ConfigParamMap& params, bool overwrite);
// True when `params` (keys and texts) hash like the store's configuration.
VURI_EXPORT bool IsSameConfig(const ConfigParamMap& params);

// A deep copy of the store's current snapshot.
VURI_EXPORT std::shared_ptr<Config::Impl::Parameters> CopyCurrentParameters(
    const Config::Impl& impl);
// Stores one parameter in `set`, its text typed by `kind`. An existing key is
// replaced only with `overwrite`, and keeps its record when the text does not
// type (the exception propagates).
VURI_EXPORT void SetConfigParam(Config::Impl::Parameters& set, const std::wstring& key,
                                const std::wstring& text, CloudConfigType kind, bool overwrite);
// SetConfigParam for every entry; a text that does not type is logged (its
// value hidden by the password filters) and skipped.
VURI_EXPORT void MergeConfigParams(Config::Impl::Parameters& set, const ConfigParamMap& params,
                                   bool overwrite);
// With "РежимМастерРеплика" set to replica: "БазаДанных" becomes empty text
// and "Ядро.База данных.Базы" becomes "{}" where they exist.
VURI_EXPORT void ApplyMasterReplicaMode(Config::Impl::Parameters& copy);
// Merges, normalises and installs `copy` (which is taken: the caller's
// pointer is empty afterwards) in the process-wide store.
VURI_EXPORT void ApplyConfigParams(const ConfigParamMap& params,
                                   std::shared_ptr<Config::Impl::Parameters>& copy, bool overwrite);

namespace detail {
// ApplyConfigParams for a caller that holds the store's writer lock: returns
// the changed keys, which the caller passes to NotifyChanges after releasing
// the lock.
VURI_EXPORT std::set<std::wstring> ApplyConfigParamsLocked(
    const ConfigParamMap& params, std::shared_ptr<Config::Impl::Parameters>& copy,
    bool overwrite);
}  // namespace detail

}  // namespace vuri
