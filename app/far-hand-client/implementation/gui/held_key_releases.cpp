#include "app/far-hand-client/implementation/gui/held_key_releases.h"

namespace vuri {
namespace farhand {

bool HeldKeyReleases::Hold(void* window, int key, int scancode, int mods) {
  if (!anyPress_ && later_.empty()) return false;
  later_.push_back(Release{window, key, scancode, mods});
  return true;
}

std::vector<HeldKeyReleases::Release> HeldKeyReleases::TakeDue() {
  std::vector<Release> now;
  now.swap(due_);
  due_.swap(later_);
  anyPress_ = false;
  return now;
}

void HeldKeyReleases::Retarget(void* window, void* replacement) {
  for (std::vector<Release>* list : {&later_, &due_}) {
    for (Release& r : *list) {
      if (r.window == window) r.window = replacement;
    }
  }
}

}  // namespace farhand
}  // namespace vuri
