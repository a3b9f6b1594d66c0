// The process-wide configuration store: parameters under dotted keys
// ("Ядро.Логирование.Уровень") held in immutable snapshots that every write
// replaces whole, with change subscriptions, a revision counter, a freeze flag,
// the set of described (allowed) parameters and per-context read tracking.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <boost/optional.hpp>

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_delta.h"
#include "base/datetime/time.h"
#include "base/export.h"
#include "base/http/cluster_endpoint.h"
#include "base/methods/context_storage.h"
#include "base/strings/string_view.h"
#include "base/values/hash_table.h"
#include "base/values/opt_array.h"

namespace vuri {

class AnyValue;
class HashTable;
template <class E>
class OptArray;

// The kind of a configuration parameter.
enum class CloudConfigType : std::int32_t {
  String = 0,
  Number = 1,
  Boolean = 2,
  Password = 3,
  Kind4 = 4,
  Kind5 = 5,
  Kind6 = 6,
  DateTime = 7,
  Date = 8,
  Time = 9,
  HashTable = 99,
  StringArray = 100,
  IntegerArray = 101,
  PasswordTable = 102,
  Cluster = 103,
  Undetermined = 666,
};

// The code itself when it is a known kind, otherwise String.
VURI_EXPORT CloudConfigType ToCloudConfigType(int code);
// The kind's bit in a kind mask; 0 for Kind4, Undetermined and unknown codes.
VURI_EXPORT std::uint64_t CloudConfigType2Bit(CloudConfigType kind);

// Parameters as full dotted key -> (value text, kind).
using ConfigParamMap = std::map<std::wstring, std::tuple<std::wstring, CloudConfigType>>;

template <class T>
class Value;
struct PasswordFilter;

// The value with passwords hidden: a password is replaced by "***", and in a
// password table every value after a quoted name and a colon is.
VURI_EXPORT std::wstring MakeSafetyConfigValueImpl(StringView name, StringView value,
                                                   CloudConfigType kind, StringView extra);

class Tracker;

// The live trackers of one store in one execution context. Deleting it
// releases the trackers still in it.
class VURI_EXPORT TrackStack : public std::set<Tracker*> {
 public:
  TrackStack() = default;
  TrackStack(const TrackStack&) = delete;
  TrackStack& operator=(const TrackStack&) = delete;
  ~TrackStack();
};

// Collects the keys read in its execution context while it lives.
class VURI_EXPORT Tracker {
 public:
  explicit Tracker(TrackStack* stack);
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  void Push(const std::wstring& key) { keys_.insert(key); }
  void Release() { stack_ = nullptr; }
  const std::set<std::wstring>& Get() const { return keys_; }

 private:
  TrackStack* stack_;
  std::set<std::wstring> keys_;
};

class VURI_EXPORT Config {
 public:
  class Impl;
  using Visitor =
      std::function<void(const std::wstring& key, const std::wstring& text, CloudConfigType kind)>;
  using Callback = std::function<void(const std::set<std::wstring>&)>;

  // The process-wide store, created on first use and never destroyed.
  static Config& Instance();

  // A store of its own (the loading functions still work on Instance()).
  Config();
  ~Config();
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  // The parameter's text, empty when absent.
  std::wstring Get(const std::wstring& key) const;
  std::wstring Get(StringView key) const;
  std::wstring Get(const wchar_t* key) const { return Get(std::wstring(key)); }
  // Typed reads. T is one of std::wstring, bool, int, long long, double,
  // Time, Date, DateTime and ClusterEndpoint (read from "clusters.<key>").
  // Every read records the key with the calling context's trackers first.
  //
  // The parameter as T; the default when it is absent, or when its text does
  // not convert to T (a warning is logged then, passwords hidden).
  template <class T>
  T Get(const std::wstring& key, const T& default_value) const;
  // The same with an empty optional in place of the default.
  template <class T>
  boost::optional<T> TryGet(const std::wstring& key) const;
  // The parameter as T; Exception "Не задан параметр "<key>"" when absent,
  // "Параметр "<key>" не соответствует запрашиваемому типу данных" when it
  // does not convert.
  template <class T>
  T GetOrThrow(const std::wstring& key) const;
  // The text, or Exception "Не задан параметр "<key>"" when absent.
  std::wstring GetOrThrow(const std::wstring& key) const;
  bool GetBool(const std::wstring& key, bool default_value) const;

  // Live values (base/config/config_value.h): a handle that answers with the
  // parameter's current value and re-reads it only after the store changed.
  template <class T>
  Value<T> GetValue(const std::wstring& key, T default_value) const;
  // The parameter must exist and convert now; later it reads as a
  // default-constructed T when it disappears.
  template <class T>
  Value<T> GetValueOrThrow(const std::wstring& key) const;
  Value<std::wstring> GetStringValue(const std::wstring& key) const;

  // Stores one parameter of undetermined kind in the process-wide store;
  // false when it is frozen.
  bool Set(const std::wstring& key, const std::wstring& value);
  bool IsSet(const std::wstring& key) const;
  bool IsEmpty() const;
  // Every parameter of the current snapshot in key order, no store lock held.
  void Visit(Visitor visitor) const;

  void Freeze();
  bool IsFreeze() const;
  void SetAllowedParameters(const std::set<std::wstring>& keys);
  void AddToAllowedParameters(const std::wstring& key);

  static std::wstring MakeSafetyValue(StringView name, StringView value, CloudConfigType kind);
  // The password filters of the current configuration. A rebuild that
  // changes them publishes a new list; the list returned here stays valid
  // until the calling thread calls PasswordFilters() again or ends, and a
  // replaced list is freed once no thread holds it.
  const std::vector<PasswordFilter>& PasswordFilters() const;

  DateTime TimeOfStart() const;
  void InitTimeOfStart();
  DateTimeDelta TimeOfAlive() const;
  DateTime LastLoad() const;
  std::int64_t GetRevision() const;

  // Subscribes `callback` under `id` to changes of `keys` (all keys when the
  // set is empty), replacing an earlier subscription of that id. Callbacks
  // run on the writing thread after the store's locks are released.
  void AddCallBack(const std::wstring& id, const std::set<std::wstring>& keys,
                   const Callback& callback);
  void DelCallBack(const std::wstring& id);

  // Starts recording the keys read in the calling context.
  std::unique_ptr<Tracker> AddTracker();

  Impl* GetImpl() const { return impl_; }

 private:
  Impl* impl_;
};

// The types a parameter is read as. Reads of the dynamic values need their
// headers (base/values/hash_table.h, base/values/opt_array.h).
#define VURI_CONFIG_READABLE_TYPES(X) \
  X(std::wstring)                     \
  X(bool)                             \
  X(int)                              \
  X(long long)                        \
  X(double)                           \
  X(Time)                             \
  X(Date)                             \
  X(DateTime)                         \
  X(HashTable)                        \
  X(AnyValue)                         \
  X(OptArray<std::wstring>)           \
  X(OptArray<long long>)              \
  X(ClusterEndpoint)

#define VURI_CONFIG_DECLARE_READS(T)                                                         \
  template <>                                                                              \
  VURI_EXPORT T Config::Get<T>(const std::wstring& key, const T& default_value) const;     \
  template <>                                                                              \
  VURI_EXPORT boost::optional<T> Config::TryGet<T>(const std::wstring& key) const;         \
  template <>                                                                              \
  VURI_EXPORT T Config::GetOrThrow<T>(const std::wstring& key) const;                      \
  template <>                                                                              \
  VURI_EXPORT Value<T> Config::GetValue<T>(const std::wstring& key, T default_value) const; \
  template <>                                                                              \
  VURI_EXPORT Value<T> Config::GetValueOrThrow<T>(const std::wstring& key) const;
VURI_CONFIG_READABLE_TYPES(VURI_CONFIG_DECLARE_READS)
#undef VURI_CONFIG_DECLARE_READS

namespace detail {
template <class T>
struct UnreadableConfigType : std::false_type {};
}  // namespace detail

template <class T>
T Config::Get(const std::wstring&, const T&) const {
  static_assert(detail::UnreadableConfigType<T>::value,
                "configuration parameters are read as text, bool, int, long long, double, Time, "
                "Date, DateTime, HashTable, AnyValue, OptArray<std::wstring>, OptArray<long long> "
                "or ClusterEndpoint");
}
template <class T>
boost::optional<T> Config::TryGet(const std::wstring&) const {
  static_assert(detail::UnreadableConfigType<T>::value,
                "configuration parameters are read as text, bool, int, long long, double, Time, "
                "Date, DateTime, HashTable, AnyValue, OptArray<std::wstring>, OptArray<long long> "
                "or ClusterEndpoint");
}
template <class T>
T Config::GetOrThrow(const std::wstring&) const {
  static_assert(detail::UnreadableConfigType<T>::value,
                "configuration parameters are read as text, bool, int, long long, double, Time, "
                "Date, DateTime, HashTable, AnyValue, OptArray<std::wstring>, OptArray<long long> "
                "or ClusterEndpoint");
}
template <class T>
Value<T> Config::GetValue(const std::wstring&, T) const {
  static_assert(detail::UnreadableConfigType<T>::value,
                "live values exist for text, bool, int, long long, double, Time, Date, DateTime, "
                "HashTable, AnyValue, OptArray<std::wstring>, OptArray<long long> and ClusterEndpoint");
}
template <class T>
Value<T> Config::GetValueOrThrow(const std::wstring&) const {
  static_assert(detail::UnreadableConfigType<T>::value,
                "live values exist for text, bool, int, long long, double, Time, Date, DateTime, "
                "HashTable, AnyValue, OptArray<std::wstring>, OptArray<long long> and ClusterEndpoint");
}

class VURI_EXPORT Config::Impl {
 public:
  struct SubscribeItem {
    std::set<std::wstring> keys;
    Callback callback;
  };

  class VURI_EXPORT Parameters {
   public:
    // One parameter: its kind, its text as given and the typed value derived
    // from the text by the kind.
    struct VURI_EXPORT Data {
      // Array parameters hold their elements in order; an absent element is
      // written null in the text ('["a", null]', '[1, null]').
      using TypedValue = std::variant<std::wstring, bool, long long, double, Time, Date, DateTime, HashTable,
                                      AnyValue, OptArray<std::wstring>, OptArray<long long>, ClusterEndpoint>;

      CloudConfigType kind = CloudConfigType::Undetermined;
      std::wstring text;
      TypedValue value;

      // Stores `text` and derives the typed value by the kind, which is set
      // first. An empty text derives nothing. A text that does not fit a
      // definite kind throws Exception "Не удалось распознать значение" (or a
      // warning-marked Exception for the array kinds) and leaves the typed
      // value unchanged. `key` only names the parameter for the password
      // filters that hide the text in the messages.
      void AssignText(const std::wstring& text, const std::wstring& key = std::wstring());

      // The text of the typed value when it holds text, else the text.
      const std::wstring& VisibleText() const {
        const std::wstring* held = std::get_if<std::wstring>(&value);
        return held != nullptr ? *held : text;
      }
    };
    using Map = std::map<std::wstring, std::shared_ptr<Data>>;

    Parameters() = default;
    // A deep copy: the copy shares no record with its source.
    Parameters(const Parameters& other);
    Parameters& operator=(const Parameters& other);

    // Key, visible text and kind of every record, in key order.
    void Visit(const Visitor& visitor) const;
    // The fold of the library hash over key and text of every record except
    // the service keys of the last load and the last writer.
    std::wstring GetHash() const;

    Map& Records() { return records_; }
    const Map& Records() const { return records_; }

   private:
    Map records_;
  };

  Impl();
  ~Impl();

  std::shared_ptr<Parameters> GetParameters() const;
  // A private copy of the current snapshot for a writer.
  std::shared_ptr<Parameters> CopyCurrentParameters() const;
  // Installs a new snapshot, logs the changed keys and notifies subscribers.
  void SetParameters(std::shared_ptr<Parameters> parameters, bool unfreeze);
  void NotifyChanges(const std::set<std::wstring>& changed);
  std::wstring StoredHash() const;

  // The revision counter, for live values that compare it on every read.
  const std::atomic<std::int64_t>& Revision() const { return revision_; }

  // Snapshot readers of the typed reads (defined in typed_reads.cpp for the
  // readable types): the value, or empty when absent or (after the mismatch
  // warning) not convertible; the value or the default; the value or an
  // exception.
  template <class T>
  static boost::optional<T> ReadParameter(const Parameters& snapshot, const std::wstring& key);
  template <class T>
  static T ReadParameterOr(const Parameters& snapshot, const std::wstring& key, const T& def);
  template <class T>
  static T ReadParameterOrThrow(const Parameters& snapshot, const std::wstring& key);

  // Rebuilds the password filters from the current configuration: the
  // configured list, or the two default filters.
  void UpdatePasswordFilters();
  // Reads the list configured under
  // "Управление облаком.Параметризация.СкрытиеПаролей" into `filters`; false
  // (the error logged when an element is broken) when none is usable.
  bool LoadPasswordFilters(std::vector<PasswordFilter>& filters);
  // The current list, shared: hiding reads it while a writer rebuilds.
  std::shared_ptr<const std::vector<PasswordFilter>> CurrentPasswordFilters() const;

  // Writers hold this from their working copy to the installation, so that
  // concurrent writers never drop each other's changes. Recursive: a
  // subscriber may write again from inside a notification.
  std::recursive_mutex& WriterLock() { return writer_lock_; }

  // The read path: tracking, the undescribed-parameter check and the
  // snapshot. Returns null when the key is absent.
  std::shared_ptr<const Parameters::Data> Read(const std::wstring& key) const;
  void Track(const std::wstring& key) const;
  void WarnUndescribedParameter(const std::wstring& key) const;
  bool IsDescribedParameter(const std::wstring& key) const;

  // Installs the snapshot, logs the changed keys and returns them without
  // notifying anyone; the caller holds WriterLock() and calls NotifyChanges
  // after releasing it.
  std::set<std::wstring> Install(std::shared_ptr<Parameters> parameters, bool unfreeze);

 private:
  friend class Config;

  std::map<std::wstring, std::shared_ptr<SubscribeItem>> subscriptions_;
  std::atomic<std::int64_t> revision_{0};
  DateTime time_of_start_;
  std::shared_ptr<Parameters> parameters_;
  boost::optional<std::set<std::wstring>> allowed_parameters_;
  DateTime last_load_;
  std::wstring hash_;
  mutable std::recursive_mutex allowed_lock_;
  mutable std::recursive_mutex parameters_lock_;
  mutable std::recursive_mutex subscriptions_lock_;
  std::recursive_mutex writer_lock_;
  // The current filter list; replaced whole, never changed in place.
  mutable std::mutex filters_lock_;
  std::shared_ptr<const std::vector<PasswordFilter>> filters_;
  std::atomic<bool> frozen_{false};
  mutable ContextSpecificPtr<TrackStack> tracking_;
};

// Merges `params` into the process-wide store (an existing key is replaced
// when `overwrite`); false when the store is frozen.
VURI_EXPORT bool FillConfig(ConfigParamMap& params, bool overwrite);

}  // namespace vuri
