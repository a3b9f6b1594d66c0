#include "base/config/service_data_bus.h"

#include "base/codecs/exception.h"
#include "base/log/error_log.h"

namespace vuri {

ContextSpecificPtr<ServiceDataBus<BL, true>> ServiceDataBus<BL, true>::mInstance;

ServiceDataBus<BL, true>::ServiceDataBus() = default;

ServiceDataBus<BL, true>::~ServiceDataBus() = default;

ServiceDataBus<BL, true>& ServiceDataBus<BL, true>::Instance() { return mInstance.GetOrCreate(); }

void ServiceDataBus<BL, true>::Erase(const std::wstring& key) {
  Guard guard(lock_);
  entries_.erase(key);
}

void ServiceDataBus<BL, true>::Erase(const RegExp& pattern) {
  Guard guard(lock_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (pattern.Matches(it->first)) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void ServiceDataBus<BL, true>::Clear() {
  Guard guard(lock_);
  entries_.clear();
}

void ServiceDataBus<BL, true>::ThrowTypeMismatch() {
  static const wchar_t kMessage[] = L"Ошибка приведения типов!";
  ErrorMsg(kMessage);
  throw Exception(-1, kMessage);
}

}  // namespace vuri
