#include "base/http/session.h"

#include <map>
#include <stdexcept>

#include "base/methods/context_storage.h"

namespace vuri {

namespace {

using SessionValues = std::map<std::wstring, std::wstring, std::less<>>;

ContextSpecificPtr<SessionValues>& CurrentValues() {
  // Never destroyed: session values may be read and written by code that
  // runs during exit (translation of log messages, for one). The values of
  // other threads are freed when those threads end.
  static ContextSpecificPtr<SessionValues>* values = new ContextSpecificPtr<SessionValues>();
  return *values;
}

}  // namespace

const wchar_t* Session::Get(const wchar_t* key) {
  if (key == nullptr) {
    return nullptr;
  }
  SessionValues* values = CurrentValues().get();
  if (values == nullptr) {
    return nullptr;
  }
  auto it = values->find(std::wstring_view(key));
  return it == values->end() ? nullptr : it->second.c_str();
}

void Session::Set(const std::wstring& key, const std::wstring& value) {
  CurrentValues().GetOrCreate()[key] = value;
}

void Session::Set(const wchar_t* key, const wchar_t* value) {
  if (key == nullptr || value == nullptr) {
    throw std::invalid_argument("Session::Set: the key and the value must not be null");
  }
  Set(std::wstring(key), std::wstring(value));
}

void Session::Reset(const wchar_t* key) {
  if (key == nullptr) {
    return;
  }
  SessionValues* values = CurrentValues().get();
  if (values == nullptr) {
    return;
  }
  auto it = values->find(std::wstring_view(key));
  if (it != values->end()) {
    values->erase(it);
  }
}

}  // namespace vuri
