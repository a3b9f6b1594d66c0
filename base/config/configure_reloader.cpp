#include "base/config/configure_reloader.h"

#include <exception>

#include "base/config/config.h"
#include "base/config/config_log.h"
#include "base/datetime/uuid.h"

namespace vuri {
namespace {

void LogKeys(const std::set<std::wstring>& keys, const wchar_t* with_keys, const wchar_t* all_keys) {
  if (!config_log::CheckLevel(1)) {
    return;
  }
  if (keys.empty()) {
    config_log::Write(1, all_keys);
    return;
  }
  std::wstring text = with_keys;
  for (const std::wstring& key : keys) {
    text += key;
    text += L'\n';
  }
  config_log::Write(1, text);
}

}  // namespace

ConfigureReloader::ConfigureReloader() : id_(UUIDToStringWithHyphen(GenerateUUIDMt19937())) {}

ConfigureReloader::~ConfigureReloader() {
  silent_ = true;
  try {
    Unsubscribe();
  } catch (...) {
    std::terminate();
  }
}

void ConfigureReloader::Subscribe() { AddSubscription(); }

void ConfigureReloader::Subscribe(const std::set<std::wstring>& keys) {
  if (&keys != &keys_) {
    keys_ = keys;
  }
  AddSubscription();
}

void ConfigureReloader::Update(const std::set<std::wstring>& keys) {
  bool added = false;
  for (const std::wstring& key : keys) {
    added = keys_.insert(key).second || added;
  }
  if (added) {
    AddSubscription();
  }
}

void ConfigureReloader::AddSubscription() {
  Config::Instance().AddCallBack(id_, keys_,
                                 [this](const std::set<std::wstring>& changed) { Reload(changed); });
  subscribed_ = true;
  if (silent_) {
    return;
  }
  LogKeys(keys_, L"#### Tracking changes of following configuration parameters:\n",
          L"#### Tracking changes of all configurations paramteres");
}

void ConfigureReloader::Unsubscribe() {
  if (!subscribed_) {
    return;
  }
  Config::Instance().DelCallBack(id_);
  subscribed_ = false;
  if (silent_) {
    return;
  }
  LogKeys(keys_, L"#### Turning off tracking changes of following configuration parameters:\n",
          L"#### Turning off tracking changes of all configurations paramteres");
}

}  // namespace vuri
