#pragma once

namespace vuri {
namespace farhand {

// Something drawn once per frame on the GUI thread under the application
// mutex. A view reads its controller's state and never changes it: user
// actions leave as queued events.
class IView {
 public:
  virtual ~IView() = default;
  virtual void Draw() = 0;
};

}  // namespace farhand
}  // namespace vuri
