// libkovu-viz300 is assembled from the area folders under base/; this unit
// anchors the shared library target and reports, once, what the library had
// to do without when it loaded.

#include <locale.h>

#include <string>

#include "base/codecs/encoding.h"
#include "base/log/error_log.h"
#include "base/strings/char_class.h"

namespace vuri {
namespace detail {

// Called by the logger once, the first time it is used, so that the notices
// reach the error log rather than the standard error of a program that may
// not show it. Never throws.
void WriteLoadNotices() noexcept {
  try {
    std::string notice;
    if (locale_t probe = OpenCharacterLocale("ru_RU.UTF-8", &notice)) ::freelocale(probe);
    if (!notice.empty()) ErrorMsg(DecodeString(notice, Encoding::UTF8));
  } catch (...) {
  }
}

}  // namespace detail
}  // namespace vuri
