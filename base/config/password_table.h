// Password tables: a JSON object that maps logins to passwords, the value of
// parameters of the password-table kind.
#pragma once

#include <string>
#include <vector>

#include "base/export.h"
#include "base/strings/string_view.h"
#include "base/values/hash_table.h"

namespace vuri {

// Login -> password (text values).
using PasswordTable = HashTable;

// True when `text` is a valid password table: blank (an empty table), or a
// JSON object whose every member is a string; whatever follows the object is
// not examined. Every problem found is appended to `errors` when given; `result` is filled only when the whole table is
// valid and left alone for a blank text. Never throws for bad input.
VURI_EXPORT bool PasswordMapParse(StringView text, std::vector<std::wstring>* errors,
                                  PasswordTable* result);
VURI_EXPORT bool PasswordMapParse(const std::wstring& text, std::vector<std::wstring>* errors,
                                  PasswordTable* result);

// The table, or Exception "Ошибки разрбора строкового значения таблицы
// паролей:\n" followed by the problems joined by ";\n".
VURI_EXPORT PasswordTable PasswordMapParseOrThrow(StringView text);
VURI_EXPORT PasswordTable PasswordMapParseOrThrow(const std::wstring& text);

}  // namespace vuri
