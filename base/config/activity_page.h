// The activity page: the HTML fragments that the service status page embeds
// (a header text and a block of parameters). Pages are provided through a
// factory; the library registers a built-in page that lists the product and
// core versions read from the configuration, and a host may register its own
// page later, which then takes precedence while it is registered.
#pragma once

#include <string>

#include "base/export.h"
#include "base/methods/factory.h"

namespace vuri {
namespace cloud_stat {

class VURI_EXPORT BLActivityPage : public Factory::BaseFactoryObject<BLActivityPage> {
 public:
  ~BLActivityPage() override;

  // HTML for the header area of the status page.
  virtual std::wstring Header() const = 0;
  // HTML for the parameter block of the status page.
  virtual std::wstring Params() const = 0;

  // The version text of `kind` ("ВерсияПродукта" or "ВерсияЯдра") from the
  // configuration: "<number>[-<build>][ от <date>]", read from the keys
  // <kind>.НомерВерсии, .НомерСборки and .ДатаСборки. Empty for any other
  // kind or when no number is configured. Plain text, not HTML.
  std::wstring Version(const std::wstring& kind) const;
};

// The factory of activity pages (a function-local static). The page in use
// is the product of its most recently registered item.
VURI_EXPORT Factory::AbstractFactory& GetBLActivityPageFactory();

// The page in use, or null when none is registered.
VURI_EXPORT BLActivityPage* CurrentBLActivityPage();

}  // namespace cloud_stat
}  // namespace vuri
