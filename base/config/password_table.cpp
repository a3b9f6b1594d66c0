#include "base/config/password_table.h"

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config_log.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

void Add(std::vector<std::wstring>* errors, std::wstring message) {
  if (errors != nullptr) {
    errors->push_back(std::move(message));
  }
}

}  // namespace

bool PasswordMapParse(StringView text, std::vector<std::wstring>* errors, PasswordTable* result) {
  const StringView trimmed = text.trimmed();
  if (trimmed.empty()) {
    return true;
  }
  if (trimmed[0] != L'{') {
    Add(errors, L"Ожидался \"JSON-объект\"");
    return false;
  }
  // One value from the start; whatever follows it is not examined.
  AnyValue value;
  const unsigned long end = value.ReadFrom(trimmed, 0, [errors](const std::wstring& problem) {
    Add(errors, L"Синтаксическая ошибка разбора: " + problem);
  });
  if (end == AnyValue::NPOS) {
    return false;
  }
  bool valid = true;
  const HashTable& table = value.ObjectRef();
  for (const auto& member : table) {
    const AnyValue::ValueType type = member.second.Type();
    if (type != AnyValue::ValueType::Text) {
      Add(errors, Format(L"Тип значения пароля [%1%] записи с логином \"%2%\" отличен от типа \"Текст\"",
                         static_cast<int>(type), member.first));
      valid = false;
    }
  }
  if (valid && result != nullptr) {
    *result = table;
  }
  return valid;
}

bool PasswordMapParse(const std::wstring& text, std::vector<std::wstring>* errors,
                      PasswordTable* result) {
  return PasswordMapParse(StringView(text.data(), text.size()), errors, result);
}

PasswordTable PasswordMapParseOrThrow(StringView text) {
  std::vector<std::wstring> errors;
  PasswordTable table;
  if (!PasswordMapParse(text, &errors, &table)) {
    std::wstring joined;
    for (const std::wstring& error : errors) {
      if (!joined.empty()) joined += L";\n";
      joined += error;
    }
    const std::wstring message = L"Ошибки разрбора строкового значения таблицы паролей:\n" + joined;
    config_log::ErrorMsg(message);
    throw Exception(-1, message, detail::InternalErrorUserMessage());
  }
  return table;
}

PasswordTable PasswordMapParseOrThrow(const std::wstring& text) {
  return PasswordMapParseOrThrow(StringView(text.data(), text.size()));
}

}  // namespace vuri
