#include "base/config/http_query.h"

namespace vuri {

void ParseHttpGetQuery(const StringView& query, std::map<std::wstring, std::wstring>& params) {
  const std::size_t size = query.size();
  std::size_t start = 0;
  while (start < size) {
    std::size_t end = start;
    while (end < size && query[end] != L'&') {
      ++end;
    }
    std::size_t equals = start;
    while (equals < end && query[equals] != L'=') {
      ++equals;
    }
    std::wstring name(query.data() + start, equals - start);
    std::wstring value = equals < end ? std::wstring(query.data() + equals + 1, end - equals - 1)
                                      : std::wstring();
    params[std::move(name)] = std::move(value);
    start = end + 1;
  }
}

void ParseHttpGetQuery(const std::wstring& query, std::map<std::wstring, std::wstring>& params) {
  ParseHttpGetQuery(StringView(query), params);
}

}  // namespace vuri
