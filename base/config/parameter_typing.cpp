// Typing of a parameter's text by its kind when the parameter is stored.
#include <cwchar>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config.h"
#include "base/config/config_log.h"
#include "base/config/password_table.h"
#include "base/config/value_conversion.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

using Data = Config::Impl::Parameters::Data;

[[noreturn]] void Unrecognised() {
  const std::wstring message = L"Не удалось распознать значение";
  config_log::ErrorMsg(message);
  throw Exception(-1, message, detail::InternalErrorUserMessage());
}

// The kind's warning first, then the error.
[[noreturn]] void Mismatch(const wchar_t* warning, const std::wstring& safe_text) {
  config_log::WarningMsg(Format(warning, safe_text));
  Unrecognised();
}

[[noreturn]] void NotAnArray(const std::wstring& safe_text) {
  const std::wstring message = L"Задано значение \"" + safe_text + L"\" не соответствующее массиву.";
  config_log::WarningMsg(message);
  Exception error(-1, message, detail::InternalErrorUserMessage());
  error.SetType(Exception::kWarning);
  throw error;
}

// Stores the conversion's result when it succeeded.
template <class T>
bool TryAs(const std::wstring& text, Data::TypedValue& value) {
  bool ok = false;
  T converted = Convert<T>(text, ok);
  if (ok) {
    value = std::move(converted);
  }
  return ok;
}

// A number: double with a full stop, else a whole number.
bool TryNumber(const std::wstring& text, Data::TypedValue& value) {
  if (text.find(L'.') != std::wstring::npos) {
    double number = 0.0;
    if (std::swscanf(text.c_str(), L"%lf", &number) != 0) {
      value = number;
      return true;
    }
  }
  return TryAs<long long>(text, value);
}

// A password table: the table of its logins and passwords.
bool TryPasswordTable(const std::wstring& text, Data::TypedValue& value) {
  PasswordTable table;
  if (!PasswordMapParse(text, nullptr, &table)) return false;
  value = std::move(table);
  return true;
}

void TypeUndetermined(const std::wstring& text, Data::TypedValue& value) {
  if (TryAs<OptArray<std::wstring>>(text, value) || TryAs<OptArray<long long>>(text, value) ||
      TryAs<bool>(text, value) || TryAs<DateTime>(text, value) || TryAs<Date>(text, value) ||
      TryAs<Time>(text, value) || TryNumber(text, value) || TryAs<ClusterEndpoint>(text, value) ||
      TryPasswordTable(text, value)) {
    return;
  }
  value = text;
}

}  // namespace

void Data::AssignText(const std::wstring& new_text, const std::wstring& key) {
  text = new_text;
  if (text.empty()) {
    return;
  }
  // Messages name the text only as the password filters let it be shown.
  auto safe = [&] { return MakeSafetyConfigValueImpl(key, text, kind, L""); };
  switch (kind) {
    case CloudConfigType::String:
    case CloudConfigType::Password:
    case CloudConfigType::Kind5:
    case CloudConfigType::Kind6:
      value = text;
      return;
    case CloudConfigType::Number:
      if (!TryNumber(text, value)) Unrecognised();
      return;
    case CloudConfigType::Boolean:
      if (!TryAs<bool>(text, value)) Unrecognised();
      return;
    case CloudConfigType::DateTime:
      if (!TryAs<DateTime>(text, value)) Unrecognised();
      return;
    case CloudConfigType::Date:
      if (!TryAs<Date>(text, value)) Unrecognised();
      return;
    case CloudConfigType::Time:
      if (!TryAs<Time>(text, value)) Unrecognised();
      return;
    case CloudConfigType::HashTable:
      // Any one dynamic value, not only an object.
      if (!TryAs<AnyValue>(text, value)) {
        Mismatch(L"Задано значение \"%1%\" не соответствующее ожидаемой хэш-таблице.", safe());
      }
      return;
    case CloudConfigType::StringArray:
      if (!TryAs<OptArray<std::wstring>>(text, value)) NotAnArray(safe());
      return;
    case CloudConfigType::IntegerArray:
      if (!TryAs<OptArray<long long>>(text, value)) NotAnArray(safe());
      return;
    case CloudConfigType::PasswordTable:
      if (!TryPasswordTable(text, value)) {
        Mismatch(L"Задано значение \"%1%\" не соответствующее ожидаемой таблице паролей.", safe());
      }
      return;
    case CloudConfigType::Cluster:
      if (!TryAs<ClusterEndpoint>(text, value)) {
        Mismatch(L"Задано значение \"%1%\" не соответствующее описанию кластера.", safe());
      }
      return;
    case CloudConfigType::Undetermined:
      TypeUndetermined(text, value);
      return;
    default:
      Unrecognised();
  }
}

}  // namespace vuri
