#pragma once

// vuri::HttpHeaders: the headers of an HTTP message in the order they were
// added; names compare without regard to ASCII case. A plain value: used by
// one thread at a time.

#include <string>
#include <utility>
#include <vector>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT HttpHeaders {
 public:
  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<std::pair<std::wstring, std::wstring>> headers) : headers_(headers) {}

  // Appends a header; an earlier header of the same name stays first.
  void Add(std::wstring name, std::wstring value) { headers_.emplace_back(std::move(name), std::move(value)); }

  // The value of the first header named `name`, or none. The view lives as
  // long as the headers are not changed.
  boost::optional<StringView> TryGet(const StringView& name) const;
  // TryGet of "Content-Type".
  boost::optional<StringView> ContentType() const { return TryGet(L"Content-Type"); }

  size_t Size() const noexcept { return headers_.size(); }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
};

}  // namespace vuri
