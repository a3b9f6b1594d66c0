#pragma once

// vuri::INamedCallback: the base of callback objects that a method is handed
// under a name for a local call. Callbacks are never carried by remote calls:
// the object serialisation refuses to read them and writes nothing for them.
//
// Threads: one callback object is used by one thread at a time.

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT INamedCallback {
 public:
  virtual ~INamedCallback();

  // Runs the callback; what it does is the implementing class's own.
  virtual void Invoke() = 0;

  const std::wstring& Name() const noexcept { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  // The characters are copied before the old name goes, so a view into the
  // present name is safe.
  void SetName(StringView name);

 protected:
  INamedCallback() = default;
  INamedCallback(const INamedCallback&) = default;
  INamedCallback& operator=(const INamedCallback&) = default;

 private:
  std::wstring name_;
};

}  // namespace vuri
