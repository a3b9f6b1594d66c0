#pragma once

// The connection dialog's creator for the root controller.

#include <memory>

#include "app/far-hand-client/implementation/app/app_context.h"

namespace vuri {
namespace farhand {

// A ConnectionDialogController over `context`; on the logic thread.
std::unique_ptr<IController> MakeConnectionDialogController(AppContext& context);

}  // namespace farhand
}  // namespace vuri
