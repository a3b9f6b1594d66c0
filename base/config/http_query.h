// Splitting the query part of an HTTP GET request into names and values.
#pragma once

#include <map>
#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// Adds the name=value pairs of `query` (without its leading question mark)
// to `params`. Pairs are separated by "&"; the first "=" of a pair ends the
// name, and a pair without one is a name with an empty value. A later pair
// replaces an earlier one of the same name, and entries that the query does
// not name stay. Nothing is decoded or trimmed.
VURI_EXPORT void ParseHttpGetQuery(const StringView& query, std::map<std::wstring, std::wstring>& params);
VURI_EXPORT void ParseHttpGetQuery(const std::wstring& query, std::map<std::wstring, std::wstring>& params);

}  // namespace vuri
