#pragma once

// Stands in the connection dialog's place: one window with the client's
// name and version.

#include "app/far-hand-client/implementation/app/app_context.h"

namespace vuri {
namespace farhand {

class PlaceholderView final : public IController {
 public:
  explicit PlaceholderView(AppContext& context) : context_(context) {}
  void Draw() override;

 private:
  AppContext& context_;
};

}  // namespace farhand
}  // namespace vuri
