#include "base/config/config_apply.h"

#include <cwctype>
#include <locale>
#include <mutex>

#include "base/codecs/exception.h"
#include "base/codecs/hash.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config_log.h"
#include "base/config/param_pairs.h"
#include "base/config/password_table.h"
#include "base/config/value_conversion.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

using Parameters = Config::Impl::Parameters;

const wchar_t kApplyLastLoadKey[] = L"__кову__актуальность_конфигурации";
const wchar_t kApplyLastWriterKey[] = L"__кову__последний_изменивший";
const std::wstring kModeKey = L"РежимМастерРеплика";

std::wstring Joined(const std::vector<std::wstring>& lines) {
  std::wstring out;
  for (const std::wstring& line : lines) {
    if (!out.empty()) out += L";\n";
    out += line;
  }
  return out;
}

bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

std::wstring TrimmedBlanks(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The text of a compound parameter to split, or nothing.
boost::optional<std::wstring> CompoundPart(const std::wstring& text) {
  if (text.find(L'=') == std::wstring::npos || text.back() == L'=') {
    return boost::none;
  }
  bool is_table = false;
  Convert<HashTable>(TrimmedBlanks(text), is_table);
  if (is_table) {
    return boost::none;
  }
  const std::size_t prefix = text.find(L": ");
  std::wstring part = prefix == std::wstring::npos ? text : text.substr(prefix + 2);
  const RegExp& pair = ParamPairPattern();
  std::size_t position = 0;
  while (true) {
    RegExp::MatchResult match;
    const StringView rest(part.data() + position, part.size() - position);
    if (!pair.Search(rest, match, RegExp::MATCH_CONTINUOUS) || match.PositionOf(0) != 0 ||
        match.LengthOf(0) == 0) {
      return boost::none;
    }
    position += static_cast<std::size_t>(match.LengthOf(0));
    while (position < part.size() && IsBlank(part[position])) ++position;
    if (position >= part.size()) {
      return part;
    }
  }
}

std::wstring LowerCase(const std::wstring& text) {
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
  std::wstring out = text;
  ctype.tolower(&out[0], &out[0] + out.size());
  return out;
}

void LogMergeError(const std::wstring& message) { config_log::ErrorMsg(message); }

}  // namespace

std::shared_ptr<Parameters> CopyCurrentParameters(const Config::Impl& impl) {
  return impl.CopyCurrentParameters();
}

void SetConfigParam(Parameters& set, const std::wstring& key, const std::wstring& text,
                    CloudConfigType kind, bool overwrite) {
  auto& records = set.Records();
  auto it = records.find(key);
  if (it != records.end() && !overwrite) {
    return;
  }
  auto record = std::make_shared<Parameters::Data>();
  record->kind = kind;
  record->AssignText(text, key);
  if (it == records.end()) {
    records.emplace(key, std::move(record));
  } else {
    *it->second = std::move(*record);
  }
}

void MergeConfigParams(Parameters& set, const ConfigParamMap& params, bool overwrite) {
  for (const auto& entry : params) {
    const std::wstring& key = entry.first;
    const std::wstring& text = std::get<0>(entry.second);
    const CloudConfigType kind = std::get<1>(entry.second);
    try {
      try {
        SetConfigParam(set, key, text, kind, overwrite);
      } catch (const Exception& error) {
        try {
          LogMergeError(L"Не удалось разобрать значение параметра конфигурации \"" + key +
                        L"\", равное \"" + MakeSafetyConfigValueImpl(key, text, kind, L"") +
                        L"\" со следующим сообщением об ошибке: " + error.ErrorMessage());
        } catch (const Exception& inner) {
          LogMergeError(L"Вызвано исключение при обновлении объекта \"Config\": " +
                        inner.ErrorMessage());
          return;
        }
      }
    } catch (...) {
      LogMergeError(L"Вызвано исключение при обновлении объекта \"Config\".");
      return;
    }
  }
}

void ApplyMasterReplicaMode(Parameters& copy) {
  auto& records = copy.Records();
  auto mode_record = records.find(kModeKey);
  if (mode_record == records.end()) {
    return;
  }
  const std::wstring mode = LowerCase(mode_record->second->VisibleText());
  if (mode == L"auto" || mode == L"master") {
    return;
  }
  if (mode == L"replica") {
    if (records.count(L"БазаДанных") != 0) {
      SetConfigParam(copy, L"БазаДанных", L"", CloudConfigType::Undetermined, true);
    }
    if (records.count(L"Ядро.База данных.Базы") != 0) {
      SetConfigParam(copy, L"Ядро.База данных.Базы", L"{}", CloudConfigType::Undetermined, true);
    }
    return;
  }
  config_log::ErrorMsg(L"Передан неподдерживаемый режим работы с базой данных мастер/реплика: " +
                       mode + L". Будет использоваться режим \"auto\"");
}

std::set<std::wstring> detail::ApplyConfigParamsLocked(const ConfigParamMap& params,
                                                       std::shared_ptr<Parameters>& copy,
                                                       bool overwrite) {
  std::shared_ptr<Parameters> taken = std::move(copy);
  copy.reset();
  MergeConfigParams(*taken, params, overwrite);
  ApplyMasterReplicaMode(*taken);
  return Config::Instance().GetImpl()->Install(std::move(taken), false);
}

void ApplyConfigParams(const ConfigParamMap& params, std::shared_ptr<Parameters>& copy,
                       bool overwrite) {
  Config::Impl* impl = Config::Instance().GetImpl();
  std::set<std::wstring> changed;
  {
    std::lock_guard<std::recursive_mutex> writer(impl->WriterLock());
    changed = detail::ApplyConfigParamsLocked(params, copy, overwrite);
  }
  impl->NotifyChanges(changed);
}

void ExpandSections(ConfigParamMap& params) {
  ConfigParamMap expanded;
  for (const auto& entry : params) {
    const std::wstring& key = entry.first;
    const std::wstring& text = std::get<0>(entry.second);
    const CloudConfigType kind = std::get<1>(entry.second);
    if (key.find(L"Базовая конфигурация.") != std::wstring::npos ||
        (kind != CloudConfigType::String && kind != CloudConfigType::Undetermined)) {
      continue;
    }
    boost::optional<std::wstring> part;
    try {
      part = CompoundPart(text);
    } catch (...) {
      config_log::ErrorMsg(
          L"Exception occured while determining the need of \"" + key +
          L"\" parameter expansion, parameter value: " +
          MakeSafetyConfigValueImpl(key, text, kind, L"") + L"\nParameter will not be expanded");
      continue;
    }
    if (!part) {
      continue;
    }
    std::vector<std::wstring> pairs;
    SplitParamStr(pairs, *part);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (!pairs[i + 1].empty()) {
        expanded[key + L"." + pairs[i]] = std::make_tuple(pairs[i + 1], CloudConfigType::String);
      }
    }
  }
  for (auto& entry : expanded) {
    params.insert(std::move(entry));  // an entry already in the map wins
  }
}

void ValidateParams(const ConfigParamMap& params) {
  std::vector<std::wstring> messages;
  for (const auto& entry : params) {
    const std::wstring& text = std::get<0>(entry.second);
    const CloudConfigType kind = std::get<1>(entry.second);
    std::vector<std::wstring> errors;
    if (kind == CloudConfigType::Cluster) {
      if (!ClusterEndpoint::Parse(StringView(text.data(), text.size()), &errors, nullptr)) {
        messages.push_back(Format(L"Ошибки разбора описания кластера в параметре \"%1%\":\n%2%",
                                  entry.first, Joined(errors)));
      }
    } else if (kind == CloudConfigType::PasswordTable) {
      if (!PasswordMapParse(text, &errors, nullptr)) {
        messages.push_back(
            Format(L"Ошибки разбора значения таблицы паролей в параметре \"%1%\":\n%2%",
                   entry.first, Joined(errors)));
      }
    }
  }
  if (!messages.empty()) {
    const std::wstring message =
        L"В параметрах конфигурации обнаружены ошибки:\n" + Joined(messages);
    config_log::ErrorMsg(message);
    throw Exception(-1, message, detail::InternalErrorUserMessage());
  }
}

void ReloadConfig(const ConfigParamMap& params, bool overwrite) {
  Config::Impl* impl = Config::Instance().GetImpl();
  std::set<std::wstring> changed;
  {
    std::lock_guard<std::recursive_mutex> writer(impl->WriterLock());
    std::shared_ptr<Parameters> copy = CopyCurrentParameters(*impl);
    changed = detail::ApplyConfigParamsLocked(params, copy, overwrite);
  }
  impl->NotifyChanges(changed);
}

bool IsSameConfig(const ConfigParamMap& params) {
  std::wstring hash;
  for (const auto& entry : params) {
    if (entry.first == kApplyLastLoadKey || entry.first == kApplyLastWriterKey) {
      continue;
    }
    hash = Hash(hash + entry.first + std::get<0>(entry.second));
  }
  return hash == Config::Instance().GetImpl()->StoredHash();
}

bool FillConfig(ConfigParamMap& params, bool overwrite) {
  Config::Impl* impl = Config::Instance().GetImpl();
  if (Config::Instance().IsFreeze()) {
    return false;
  }
  std::set<std::wstring> changed;
  {
    std::lock_guard<std::recursive_mutex> writer(impl->WriterLock());
    std::shared_ptr<Parameters> copy = CopyCurrentParameters(*impl);
    ExpandSections(params);
    ValidateParams(params);
    changed = detail::ApplyConfigParamsLocked(params, copy, overwrite);
  }
  impl->NotifyChanges(changed);
  return true;
}

}  // namespace vuri
