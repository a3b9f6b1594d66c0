#include "base/config/ini_loader.h"

#include <mutex>

#include <boost/filesystem/path.hpp>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config_apply.h"
#include "base/config/config_log.h"
#include "base/files/file_status.h"
#include "base/files/path.h"

namespace vuri {
namespace {

using Parameters = Config::Impl::Parameters;

const std::wstring kBaseSection = L"Базовая конфигурация";
const std::wstring kModules = L"Модули";
const std::wstring kReceivedKey = L"__кову__время_получения_конфигурации";
const std::wstring kDesyncKey = L"__кову__рассинхронизация";

std::wstring BaseFolder(const std::wstring& base) {
  if (filesystem::IsFullPath(base)) {
    return base;
  }
  return filesystem::FullPath(boost::filesystem::path(filesystem::WorkingDir()));
}

std::wstring Below(const std::wstring& base, const std::wstring& name) {
  return filesystem::PathStr(boost::filesystem::path(base) / boost::filesystem::path(name));
}

std::wstring ResolveModules(const std::wstring& base, const std::wstring& value) {
  if (value.compare(0, 4, L"lib:") == 0 || filesystem::IsFullPath(value)) {
    return value;
  }
  return Below(base, value);
}

// Calls `take` (bare key or empty, full key, value) for every key of every
// named section.
template <class Take>
void ForEachValue(const IniParser& parser, const std::wstring& base, Take take) {
  std::vector<std::wstring> sections;
  parser.SectionsList(sections);
  for (const std::wstring& section : sections) {
    std::vector<std::wstring> keys;
    parser.SectionValuesList(section, keys);
    for (const std::wstring& key : keys) {
      take(section, key, [&] {
        const std::wstring full = section + L"." + key;
        std::wstring value = parser.ValueString(full);
        if (key == kModules) {
          value = ResolveModules(base, value);
        }
        return value;
      });
    }
  }
}

ConfigParamMap CollectLoadedParameters(const Parameters& parameters) {
  ConfigParamMap map;
  parameters.Visit([&map](const std::wstring& key, const std::wstring& text, CloudConfigType kind) {
    map.emplace_hint(map.end(), key, std::make_tuple(text, kind));
  });
  return map;
}

std::wstring TextOf(const Parameters& set, const std::wstring& key) {
  const auto it = set.Records().find(key);
  return it == set.Records().end() ? std::wstring() : it->second->VisibleText();
}

}  // namespace

bool FillConfig(IniParser& parser, const std::wstring& base_argument, const std::wstring&) {
  Config& config = Config::Instance();
  Config::Impl* impl = config.GetImpl();
  if (config.IsFreeze()) {
    return false;
  }
  bool faulty = false;
  std::set<std::wstring> changed;
  {
    std::lock_guard<std::recursive_mutex> writer(impl->WriterLock());
    std::shared_ptr<Parameters> copy = CopyCurrentParameters(*impl);
    const std::wstring base = BaseFolder(base_argument);
    if (copy->Records().count(kModules) == 0) {
      const std::wstring modules = Below(base, L"modules");
      SetConfigParam(*copy, kModules, modules, CloudConfigType::Undetermined, true);
      SetConfigParam(*copy, kBaseSection + L"." + kModules, modules, CloudConfigType::Undetermined,
                     true);
    }
    ForEachValue(parser, base, [&](const std::wstring& section, const std::wstring& key, auto read) {
      try {
        const std::wstring value = read();
        if (section == kBaseSection) {
          SetConfigParam(*copy, key, value, CloudConfigType::Undetermined, true);
        }
        SetConfigParam(*copy, section + L"." + key, value, CloudConfigType::Undetermined, true);
      } catch (const Exception&) {
        faulty = true;
      }
    });
    ConfigParamMap params = CollectLoadedParameters(*copy);
    ExpandSections(params);
    ValidateParams(params);
    changed = detail::ApplyConfigParamsLocked(params, copy, false);
  }
  impl->NotifyChanges(changed);
  if (faulty) {
    const std::wstring message = L"Во время заполнения конфигурации произошли ошибки";
    config_log::ErrorMsg(message);
    throw Exception(-1, message, detail::InternalErrorUserMessage());
  }
  return true;
}

void ReadConfigToParams(IniParser& parser, const std::wstring& base_argument,
                        ConfigParamMap& params) {
  const std::wstring base = BaseFolder(base_argument);
  const std::wstring modules = Below(base, L"modules");
  params[kModules] = std::make_tuple(modules, CloudConfigType::String);
  params[kBaseSection + L"." + kModules] = std::make_tuple(modules, CloudConfigType::String);
  ForEachValue(parser, base, [&](const std::wstring& section, const std::wstring& key, auto read) {
    const std::wstring value = read();
    if (section == kBaseSection) {
      params[key] = std::make_tuple(value, CloudConfigType::Undetermined);
    }
    params[section + L"." + key] = std::make_tuple(value, CloudConfigType::Undetermined);
  });
  ExpandSections(params);
}

bool ResetConfig(IniParser& parser, const std::wstring& base, ConfigParamMap& params,
                 ConfigParamMap extra) {
  Config& config = Config::Instance();
  Config::Impl* impl = config.GetImpl();
  bool changed_hash = false;
  std::set<std::wstring> changed;
  {
    std::lock_guard<std::recursive_mutex> writer(impl->WriterLock());
    ReadConfigToParams(parser, base, params);
    for (auto& entry : extra) {
      params[entry.first] = std::move(entry.second);
    }
    auto set = std::make_shared<Parameters>();
    MergeConfigParams(*set, params, true);
    const std::wstring received = TextOf(*set, kReceivedKey);
    const std::wstring desync = TextOf(*set, kDesyncKey);
    // The two keys take the store's texts while the hashes are compared.
    SetConfigParam(*set, kReceivedKey, config.Get<std::wstring>(kReceivedKey, L""),
                   CloudConfigType::String, true);
    SetConfigParam(*set, kDesyncKey, config.Get<std::wstring>(kDesyncKey, L""),
                   CloudConfigType::Number, true);
    ApplyMasterReplicaMode(*set);
    changed_hash = impl->StoredHash() != set->GetHash();
    SetConfigParam(*set, kReceivedKey, received, CloudConfigType::String, true);
    SetConfigParam(*set, kDesyncKey, desync, CloudConfigType::Number, true);
    changed = impl->Install(std::move(set), true);
  }
  impl->NotifyChanges(changed);
  AddAllowedEndPointParams();
  return changed_hash;
}

bool ResetConfig(IniParser& parser, const std::wstring& base, ConfigParamMap& params) {
  return ResetConfig(parser, base, params, ConfigParamMap());
}

void AddAllowedEndPointParams() {
  Config& config = Config::Instance();
  const std::wstring key = L"__VURI_SERVICE_ENDPOINTS__";
  if (config.GetImpl()->GetParameters()->Records().count(key) == 0) {
    return;
  }
  static const wchar_t* const kSuffixes[] = {L"Адрес", L"Аутентификация", L"Логин", L"Пароль"};
  const HashTable endpoints = config.Get<HashTable>(key, HashTable());
  for (const auto& member : endpoints) {
    const std::wstring& endpoint = member.first;
    config.AddToAllowedParameters(endpoint);
    for (const wchar_t* suffix : kSuffixes) {
      config.AddToAllowedParameters(endpoint + L"." + suffix);
    }
  }
  if (config_log::CheckLevel(1)) {
    config_log::Write(1, L"Added allowed cloud endpoint config parameters");
  }
}

std::wstring GetPathForFakeServiceByConfig() {
  const std::wstring modules = Config::Instance().Get<std::wstring>(kModules, L"modules");
  const boost::filesystem::path candidate =
      boost::filesystem::path(modules).parent_path() / "service.vsrv";
  if (filesystem::FileExist(candidate)) {
    return filesystem::PathStr(candidate);
  }
  return modules;
}

}  // namespace vuri
