#pragma once

#include <string>

#include "base/export.h"

namespace vuri {

// Named text values of the current call context. With the default
// per-context storage a call context is a thread: each thread sees only the
// values it stored itself, and they are freed when the thread ends.
class VURI_EXPORT Session {
 public:
  Session() = delete;

  // The value stored under |key| in the current call context, or null when the
  // key is absent (or |key| is null). The text stays valid until the key is
  // set again or reset in the same context, or the context ends.
  static const wchar_t* Get(const wchar_t* key);

  // Stores |value| under |key| in the current call context, replacing an
  // earlier value; the context's value set is created when it has none.
  // The pointer form throws std::invalid_argument for a null key or value.
  static void Set(const std::wstring& key, const std::wstring& value);
  static void Set(const wchar_t* key, const wchar_t* value);

  // Removes |key| from the current call context; nothing happens when it is
  // absent.
  static void Reset(const wchar_t* key);
};

}  // namespace vuri
