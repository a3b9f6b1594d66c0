#pragma once

// vuri::BlobInfo: the value of file fields (code 19). A placeholder: its
// members are kept, copied and compared, but no text or stream form of the
// field value carries them. Text and byte output are the word "BLOB".

#include <ostream>
#include <string>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/strings/destringify.h"

namespace vuri {

struct VURI_EXPORT BlobInfo {
  std::wstring name;
  std::wstring path;
  boost::optional<long long> size;
  std::wstring content_type;
  std::wstring description;

  bool operator==(const BlobInfo& o) const {
    return name == o.name && path == o.path && size == o.size && content_type == o.content_type &&
           description == o.description;
  }
  bool operator!=(const BlobInfo& o) const { return !(*this == o); }
};

// The text is not read: every text gives the empty value.
template <>
struct DeStringify<BlobInfo> {
  static BlobInfo FromString(const StringView&) { return BlobInfo(); }
};

inline std::ostream& operator<<(std::ostream& out, const BlobInfo&) { return out << "BLOB"; }

}  // namespace vuri
