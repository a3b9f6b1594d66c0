#pragma once

// The frame the client runs in. Create takes the system-information
// snapshot and builds the GUI context; Exec creates the event system, the
// closure queue, the coroutine context, the root controller and the logic
// thread, turns the main thread into the window loop and tears everything
// down again, in reverse order, once the logic thread has ended or the window
// was asked to close.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/gui/gui_context.h"
#include "app/far-hand-client/implementation/informers/info_data.h"

namespace vuri {
namespace farhand {

struct ApplicationConfiguration {
  // true: the window loop sleeps until a window event ("waiting");
  // false: it never sleeps ("polling").
  bool wait_events = true;
};

struct ApplicationCreateInfo {
  Version version{};
  std::optional<std::wstring> revision;
  GUIContextCreateInfo gui;
  ApplicationConfiguration configuration;
};

// Chooses and builds the GUI context back-end.
class GuiContextBuilder {
 public:
  using Creator = std::function<std::unique_ptr<GUIContext>(const GUIContextCreateInfo&, const GUIContextBackend&)>;

  GuiContextBuilder(const GUIContextCreateInfo& info, const informers::InfoDataStorage& storage,
                    Creator creator = &CreateGuiContextGLFWOpenGL2)
      : info_(info), storage_(storage), creator_(std::move(creator)) {}

  // The first candidate that builds, after the forced rendering type and the
  // adapter list have narrowed them; empty when none does.
  std::unique_ptr<GUIContext> Create(std::vector<GUIContextBackend> candidates);

 private:
  const GUIContextCreateInfo& info_;
  const informers::InfoDataStorage& storage_;
  Creator creator_;
};

class Application {
 public:
  using MakeControllerFunctionType = std::function<std::unique_ptr<IController>(
      EventSystem&, SafeQueue&, GUIContext&, informers::InfoDataStorage&, CoContext&)>;

  // Empty when no GUI context could be built (the reason is logged).
  static std::unique_ptr<Application> Create(ApplicationCreateInfo&& info, MakeControllerFunctionType factory);

  // The factory builds a TController from the run's objects and then `extra`
  // (held by reference).
  template <class TController, class... Extra>
  static std::unique_ptr<Application> Create(ApplicationCreateInfo&& info, Extra&... extra) {
    return Create(std::move(info),
                  [&extra...](EventSystem& events, SafeQueue& queue, GUIContext& gui,
                              informers::InfoDataStorage& storage, CoContext& co) -> std::unique_ptr<IController> {
                    return std::make_unique<TController>(events, queue, gui, storage, co, extra...);
                  });
  }

  Application(const ApplicationConfiguration& configuration, std::unique_ptr<GUIContext> gui,
              informers::InfoDataStorage&& storage, MakeControllerFunctionType factory);
  ~Application();

  // Runs once, on the main thread: 0 after a normal end, 1 when no root
  // controller could be made. Lets no exception out.
  std::int32_t Exec();

 private:
  std::int32_t Run();

  ApplicationConfiguration configuration_;
  std::unique_ptr<GUIContext> gui_;
  MakeControllerFunctionType factory_;
  informers::InfoDataStorage storage_;
};

}  // namespace farhand
}  // namespace vuri
