#include "base/config/password_table.h"

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config_log.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

using WideDocument = rapidjson::GenericDocument<rapidjson::UTF32<wchar_t>>;
using WideValue = WideDocument::ValueType;

// The type numbers of the library's self-describing values.
int TypeNumber(const WideValue& value) {
  if (value.IsBool()) return 1;
  if (value.IsInt64() || value.IsUint64()) return 2;
  if (value.IsNumber()) return 3;
  if (value.IsString()) return 4;
  if (value.IsArray()) return 5;
  if (value.IsObject()) return 6;
  return 0;
}

std::wstring Widen(const char* ascii) {
  std::wstring out;
  for (; *ascii != '\0'; ++ascii) {
    out.push_back(static_cast<unsigned char>(*ascii));
  }
  return out;
}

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
  const std::wstring source(trimmed.data(), trimmed.size());
  if (source.find(L'\0') != std::wstring::npos) {
    Add(errors, L"Синтаксическая ошибка разбора: the text contains a NUL character");
    return false;
  }
  WideDocument document;
  // One value from the start; whatever follows it is not examined.
  document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(
      source.c_str());
  if (document.HasParseError()) {
    Add(errors, L"Синтаксическая ошибка разбора: " +
                    Widen(rapidjson::GetParseError_En(document.GetParseError())) + L" (offset " +
                    std::to_wstring(document.GetErrorOffset()) + L")");
    return false;
  }
  bool valid = true;
  PasswordTable table;
  for (const auto& member : document.GetObject()) {
    const std::wstring login(member.name.GetString(), member.name.GetStringLength());
    if (!member.value.IsString()) {
      Add(errors, Format(L"Тип значения пароля [%1%] записи с логином \"%2%\" отличен от типа \"Текст\"",
                         TypeNumber(member.value), login));
      valid = false;
      continue;
    }
    table[login] = std::wstring(member.value.GetString(), member.value.GetStringLength());
  }
  if (valid && result != nullptr) {
    *result = std::move(table);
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
