#include "base/config/activity_page.h"

#include "base/config/config.h"
#include "base/config/report_markup.h"

namespace vuri {
namespace cloud_stat {

BLActivityPage::~BLActivityPage() = default;

std::wstring BLActivityPage::Version(const std::wstring& kind) const {
  if (kind != L"ВерсияПродукта" && kind != L"ВерсияЯдра") {
    return std::wstring();
  }
  const Config& config = Config::Instance();
  std::wstring text = config.Get<std::wstring>(kind + L".НомерВерсии", std::wstring());
  if (text.empty()) {
    return text;
  }
  const std::wstring build = config.Get<std::wstring>(kind + L".НомерСборки", std::wstring());
  if (!build.empty()) {
    text += L"-" + build;
  }
  const std::wstring date = config.Get<std::wstring>(kind + L".ДатаСборки", std::wstring());
  if (!date.empty()) {
    text += L" от " + date;
  }
  return text;
}

Factory::AbstractFactory& GetBLActivityPageFactory() {
  static Factory::AbstractFactory factory;
  return factory;
}

BLActivityPage* CurrentBLActivityPage() {
  return Factory::GetInstance<BLActivityPage>(GetBLActivityPageFactory());
}

namespace {

// The built-in page: no header, and the configured versions as parameters.
// The versions come from configuration files, so they are escaped before
// they become part of the page.
class LoopbackBLPage final : public BLActivityPage {
 public:
  std::wstring Header() const override { return std::wstring(); }

  std::wstring Params() const override {
    std::wstring block;
    const std::wstring product = Version(L"ВерсияПродукта");
    if (!product.empty()) {
      block += L"• Версия продукта: " + report_markup::EscapeHtmlText(product) + L"<br>";
    }
    const std::wstring core = Version(L"ВерсияЯдра");
    if (!core.empty()) {
      block += L"• Версия ядра: " + report_markup::EscapeHtmlText(core) + L"<br>";
    }
    return block;
  }
};

// Registered while the library loads, unregistered at process exit.
Factory::TemplateItem<BLActivityPage, LoopbackBLPage, true> loopback_page_item(
    GetBLActivityPageFactory());

}  // namespace
}  // namespace cloud_stat
}  // namespace vuri
