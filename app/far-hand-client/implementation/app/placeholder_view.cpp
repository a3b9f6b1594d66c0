#include "app/far-hand-client/implementation/app/placeholder_view.h"

#include <imgui.h>

#include "app/far-hand-client/implementation/app/version.h"

namespace vuri {
namespace farhand {

void PlaceholderView::Draw() {
  static_cast<void>(context_);
  ImGui::SetNextWindowPos(ImVec2(40, 40), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(360, 120), ImGuiCond_FirstUseEver);
  ImGui::Begin("FarhandClient");
  ImGui::Text("FarhandClient %s", VersionToString(kClientVersion).c_str());
  ImGui::End();
}

}  // namespace farhand
}  // namespace vuri
