#include "base/config/config.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "base/codecs/exception.h"
#include "base/codecs/hash.h"
#include "base/config/config_log.h"
#include "base/config/config_provider.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

const wchar_t kLastLoadKey[] = L"__кову__актуальность_конфигурации";
const wchar_t kLastWriterKey[] = L"__кову__последний_изменивший";

DateTime UtcNow() { return DateTime(boost::posix_time::microsec_clock::universal_time()); }

// Set while the calling context writes the undescribed-parameter warning.
ContextSpecificPtr<bool>& UndescribedGuard() {
  static ContextSpecificPtr<bool>* guard = new ContextSpecificPtr<bool>();
  return *guard;
}

using Triples = std::set<std::tuple<std::wstring, std::wstring, CloudConfigType>>;

Triples Collect(const Config::Impl::Parameters& parameters) {
  Triples out;
  parameters.Visit([&out](const std::wstring& key, const std::wstring& text, CloudConfigType kind) {
    out.emplace_hint(out.end(), key, text, kind);
  });
  return out;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

}  // namespace

CloudConfigType ToCloudConfigType(int code) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
    case 99: case 100: case 101: case 102: case 103: case 666:
      return static_cast<CloudConfigType>(code);
    default:
      return CloudConfigType::String;
  }
}

std::uint64_t CloudConfigType2Bit(CloudConfigType kind) {
  const int code = static_cast<int>(kind);
  // Kind 4 has no bit, so the bits of kinds 5..9 follow on from kind 3's.
  if (code >= 0 && code <= 3) {
    return std::uint64_t{1} << code;
  }
  if (code >= 5 && code <= 9) {
    return std::uint64_t{1} << (code - 1);
  }
  if (code >= 99 && code <= 103) {
    return std::uint64_t{1} << (code - 90);
  }
  return 0;
}

// ---- Tracking ----

TrackStack::~TrackStack() {
  for (Tracker* tracker : *this) {
    tracker->Release();
  }
}

Tracker::Tracker(TrackStack* stack) : stack_(stack) {
  if (stack_ != nullptr) {
    stack_->insert(this);
  }
}

Tracker::~Tracker() {
  if (stack_ != nullptr) {
    stack_->erase(this);
  }
}

// ---- Parameters ----

Config::Impl::Parameters::Parameters(const Parameters& other) { *this = other; }

Config::Impl::Parameters& Config::Impl::Parameters::operator=(const Parameters& other) {
  if (this != &other) {
    Map copy;
    for (const auto& entry : other.records_) {
      copy.emplace_hint(copy.end(), entry.first, std::make_shared<Data>(*entry.second));
    }
    records_.swap(copy);
  }
  return *this;
}

void Config::Impl::Parameters::Visit(const Visitor& visitor) const {
  for (const auto& entry : records_) {
    visitor(entry.first, entry.second->VisibleText(), entry.second->kind);
  }
}

std::wstring Config::Impl::Parameters::GetHash() const {
  std::wstring hash;
  for (const auto& entry : records_) {
    if (entry.first == kLastLoadKey || entry.first == kLastWriterKey) {
      continue;
    }
    hash = Hash(hash + entry.first + entry.second->VisibleText());
  }
  return hash;
}

// ---- Impl ----

Config::Impl::Impl()
    : time_of_start_(UtcNow()), parameters_(std::make_shared<Parameters>()) {
  ContextSpecificStorage::Instance();
}

Config::Impl::~Impl() {
  // Drops this context's track stack, releasing its trackers.
  if (tracking_.get() != nullptr) {
    tracking_.reset();
  }
}

std::shared_ptr<Config::Impl::Parameters> Config::Impl::GetParameters() const {
  std::shared_ptr<Parameters> current;
  {
    std::lock_guard<std::recursive_mutex> guard(parameters_lock_);
    current = parameters_;
  }
  if (!current) {
    static std::shared_ptr<Parameters> empty = std::make_shared<Parameters>();
    return empty;
  }
  return current;
}

std::shared_ptr<Config::Impl::Parameters> Config::Impl::CopyCurrentParameters() const {
  std::lock_guard<std::recursive_mutex> guard(parameters_lock_);
  return std::make_shared<Parameters>(*GetParameters());
}

std::wstring Config::Impl::StoredHash() const {
  std::lock_guard<std::recursive_mutex> guard(parameters_lock_);
  return hash_;
}

void Config::Impl::Track(const std::wstring& key) const {
  if (TrackStack* stack = tracking_.get()) {
    for (Tracker* tracker : *stack) {
      tracker->Push(key);
    }
  }
}

bool Config::Impl::IsDescribedParameter(const std::wstring& key) const {
  // An unfrozen store describes every key: readers skip the lock.
  if (!frozen_.load()) {
    return true;
  }
  std::lock_guard<std::recursive_mutex> guard(allowed_lock_);
  if (!allowed_parameters_ || !frozen_.load() || allowed_parameters_->count(key) != 0) {
    return true;
  }
  const std::size_t dot = key.rfind(L'.');
  if (dot == std::wstring::npos) {
    return false;
  }
  return allowed_parameters_->count(key.substr(0, dot)) != 0;
}

void Config::Impl::WarnUndescribedParameter(const std::wstring& key) const {
  if (StartsWith(key, L"__кову__") || StartsWith(key, L"__vuri__") || StartsWith(key, L"clusters.") ||
      StartsWith(key, L"Ядро.База данных.Тег")) {
    return;
  }
  bool& guard = UndescribedGuard().GetOrCreate();
  if (guard || IsDescribedParameter(key)) {
    return;
  }
  guard = true;
  try {
    config_log::ErrorMsg(L"Обнаружена попытка обращения к параметру конфигурации \"" + key +
                         L"\", не описанному в метаданных загруженных модулей");
  } catch (...) {
    guard = false;
    throw;
  }
  guard = false;
}

std::shared_ptr<const Config::Impl::Parameters::Data> Config::Impl::Read(
    const std::wstring& key) const {
  Track(key);
  WarnUndescribedParameter(key);
  std::shared_ptr<Parameters> snapshot = GetParameters();
  auto it = snapshot->Records().find(key);
  if (it == snapshot->Records().end()) {
    return nullptr;
  }
  // Shares the snapshot's ownership so the record lives as long as the caller needs it.
  return std::shared_ptr<const Parameters::Data>(snapshot, it->second.get());
}

std::set<std::wstring> Config::Impl::Install(std::shared_ptr<Parameters> parameters,
                                             bool unfreeze) {
  if (!parameters) {
    parameters = std::make_shared<Parameters>();
  }
  if (unfreeze) {
    frozen_.store(false);
  }
  const Triples before = Collect(*GetParameters());
  const Triples after = Collect(*parameters);
  {
    std::lock_guard<std::recursive_mutex> guard(parameters_lock_);
    parameters_ = parameters;
    hash_ = parameters->GetHash();
    // Through the read path: tracked, checked, converted (a text that is no
    // date-time writes the read warning).
    Track(kLastLoadKey);
    WarnUndescribedParameter(kLastLoadKey);
    last_load_ = ReadParameterOr<DateTime>(*parameters, kLastLoadKey, DateTime(1900, 1, 1));
    UpdatePasswordFilters();
  }

  Triples difference;
  std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                std::inserter(difference, difference.end()));
  std::set<std::wstring> changed;
  for (const auto& triple : difference) {
    changed.insert(std::get<0>(triple));
  }

  if (!before.empty()) {
    const auto& records = parameters->Records();
    for (const std::wstring& key : changed) {
      auto it = records.find(key);
      if (it == records.end()) {
        if (config_log::CheckLevel(1)) {
          config_log::Write(1, L"The parameter value \"" + key + L"\" is cleared");
        }
        continue;
      }
      const std::wstring safe =
          MakeSafetyConfigValueImpl(key, it->second->VisibleText(), it->second->kind, L"");
      if (config_log::CheckLevel(3)) {
        config_log::Write(3, L"The parameter value \"" + key + L"\" is changed, new value is \"" + safe +
                                 L"\"");
      }
    }
  }
  return changed;
}

void Config::Impl::SetParameters(std::shared_ptr<Parameters> parameters, bool unfreeze) {
  std::set<std::wstring> changed;
  {
    std::lock_guard<std::recursive_mutex> writer(writer_lock_);
    changed = Install(std::move(parameters), unfreeze);
  }
  NotifyChanges(changed);
}

void Config::Impl::NotifyChanges(const std::set<std::wstring>& changed) {
  if (changed.empty()) {
    return;
  }
  revision_.fetch_add(1);
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::recursive_mutex> guard(subscriptions_lock_);
    for (const auto& entry : subscriptions_) {
      const SubscribeItem& item = *entry.second;
      if (!item.callback) {
        continue;
      }
      Callback callback = item.callback;
      if (item.keys.empty()) {
        calls.emplace_back([callback, &changed] { callback(changed); });
        continue;
      }
      std::set<std::wstring> common;
      std::set_intersection(item.keys.begin(), item.keys.end(), changed.begin(), changed.end(),
                            std::inserter(common, common.end()));
      if (!common.empty()) {
        calls.emplace_back([callback, common] { callback(common); });
      }
    }
  }
  for (const auto& call : calls) {
    try {
      call();
    } catch (...) {
      config_log::ErrorMsg(L"Произошла ошибка во время применения параметров конфигурации");
    }
  }
}

// ---- Config ----

Config& Config::Instance() {
  static Config* instance = new Config();
  return *instance;
}

Config::Config() : impl_(new Impl()) {}

Config::~Config() { delete impl_; }

std::wstring Config::Get(const std::wstring& key) const { return Get<std::wstring>(key, L""); }

std::wstring Config::Get(StringView key) const {
  return Get<std::wstring>(std::wstring(key.data(), key.size()), L"");
}

bool Config::Set(const std::wstring& key, const std::wstring& value) {
  ConfigParamMap params;
  params.emplace(key, std::make_tuple(value, CloudConfigType::Undetermined));
  return FillConfig(params, true);
}

bool Config::IsSet(const std::wstring& key) const {
  return impl_->GetParameters()->Records().count(key) != 0;
}

bool Config::IsEmpty() const { return impl_->GetParameters()->Records().empty(); }

void Config::Visit(Visitor visitor) const {
  std::shared_ptr<Impl::Parameters> snapshot = impl_->GetParameters();
  snapshot->Visit(visitor);
}

void Config::Freeze() { impl_->frozen_.store(true); }

bool Config::IsFreeze() const { return impl_->frozen_.load(); }

void Config::SetAllowedParameters(const std::set<std::wstring>& keys) {
  std::lock_guard<std::recursive_mutex> guard(impl_->allowed_lock_);
  impl_->allowed_parameters_ = keys;
}

void Config::AddToAllowedParameters(const std::wstring& key) {
  std::lock_guard<std::recursive_mutex> guard(impl_->allowed_lock_);
  if (!impl_->allowed_parameters_) {
    impl_->allowed_parameters_.emplace();
  }
  impl_->allowed_parameters_->insert(key);
}

DateTime Config::TimeOfStart() const { return impl_->time_of_start_; }

void Config::InitTimeOfStart() { impl_->time_of_start_ = UtcNow(); }

DateTimeDelta Config::TimeOfAlive() const { return UtcNow() - impl_->time_of_start_; }

DateTime Config::LastLoad() const {
  std::lock_guard<std::recursive_mutex> guard(impl_->parameters_lock_);
  return impl_->last_load_;
}

std::int64_t Config::GetRevision() const { return impl_->revision_.load(); }

void Config::AddCallBack(const std::wstring& id, const std::set<std::wstring>& keys,
                         const Callback& callback) {
  if (!callback) {
    return;
  }
  auto item = std::make_shared<Impl::SubscribeItem>(Impl::SubscribeItem{keys, callback});
  std::lock_guard<std::recursive_mutex> guard(impl_->subscriptions_lock_);
  impl_->subscriptions_[id] = std::move(item);
}

void Config::DelCallBack(const std::wstring& id) {
  std::lock_guard<std::recursive_mutex> guard(impl_->subscriptions_lock_);
  impl_->subscriptions_.erase(id);
}

std::unique_ptr<Tracker> Config::AddTracker() {
  TrackStack* stack = impl_->tracking_.get();
  if (stack == nullptr) {
    stack = new TrackStack();
    impl_->tracking_.reset(stack);
  }
  return std::unique_ptr<Tracker>(new Tracker(stack));
}

}  // namespace vuri
