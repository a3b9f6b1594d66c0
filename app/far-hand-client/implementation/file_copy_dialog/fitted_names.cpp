#include "app/far-hand-client/implementation/file_copy_dialog/fitted_names.h"

#include "app/far-hand-client/implementation/views/text_lines.h"

namespace vuri {
namespace farhand {
namespace files {

const FittedNames::Fitted& FittedNames::Get(std::size_t line, const std::string& path, bool lastElement,
                                            float room) {
  Kept& kept = mKept[line];
  kept.asked = true;
  if (kept.filled && kept.room == room && kept.lastElement == lastElement && kept.path == path) {
    return kept.fitted;
  }
  std::size_t start = 0;
  if (lastElement) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut != std::string::npos) start = cut + 1;
  }
  const std::string name = path.substr(start);
  kept.path = path;
  kept.lastElement = lastElement;
  kept.room = room;
  kept.fitted.shown = FitToWidth(name, room, mMeasure);
  kept.fitted.cut = kept.fitted.shown != name;
  kept.filled = true;
  return kept.fitted;
}

void FittedNames::Sweep() {
  for (auto it = mKept.begin(); it != mKept.end();) {
    if (it->second.asked) {
      it->second.asked = false;
      ++it;
    } else {
      it = mKept.erase(it);
    }
  }
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
