// Base of the objects that follow changes of a set of configuration keys.
#pragma once

#include <set>
#include <string>

#include "base/export.h"

namespace vuri {

class VURI_EXPORT ConfigureReloader {
 public:
  ConfigureReloader();
  virtual ~ConfigureReloader();
  ConfigureReloader(const ConfigureReloader&) = delete;
  ConfigureReloader& operator=(const ConfigureReloader&) = delete;

  // Subscribes the tracked keys (all keys when none are tracked).
  void Subscribe();
  // Tracks a copy of `keys` instead, then subscribes.
  void Subscribe(const std::set<std::wstring>& keys);
  // Adds keys; subscribes again when one of them was new.
  void Update(const std::set<std::wstring>& keys);
  void AddSubscription();
  void Unsubscribe();

  // A silent reloader writes no log lines when it subscribes or
  // unsubscribes: logging sets it on its own level holder so that it never
  // logs about itself.
  void SetSilent(bool silent) { silent_ = silent; }
  bool IsSilent() const { return silent_; }
  bool IsSubscribed() const { return subscribed_; }
  const std::wstring& Id() const { return id_; }

  // Called on the writing thread with the changed keys that are tracked (all
  // changed keys when none are tracked).
  virtual void Reload(const std::set<std::wstring>& changed) = 0;

 protected:
  std::set<std::wstring> keys_;

 private:
  bool subscribed_ = false;
  std::wstring id_;
  bool silent_ = false;
};

}  // namespace vuri
