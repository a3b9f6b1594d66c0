#pragma once

// The controller of the file copy dialog: follows the receiving side
// through events (files announced, blocks written, download finished, not
// enough space, overwrite question), keeps the dialog's model, and carries
// out the user's answers on the receiving side. Logic thread, except Draw
// and the two window-button events, which run on the GUI thread while it
// draws (under the application mutex).

#include <cstdint>
#include <memory>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_model.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_view.h"

namespace vuri {
namespace farhand {
namespace files {

// The texts of the four boxes.
extern const MessageBoxTexts kOverwriteTexts;
extern const MessageBoxTexts kCloseTexts;
extern const MessageBoxTexts kCancelAllTexts;
extern const MessageBoxTexts kDiskFullTexts;

class FileCopyDialogController : public IController {
 public:
  FileCopyDialogController(AppContext& context, IReceivingControl& receiver);
  ~FileCopyDialogController() override;
  void Draw() override;

  // So many more bytes of file `file` were written.
  void OnChunkWritten(std::uint64_t file, std::uint64_t size);
  const FileCopyDialogModel& Model() const { return mModel; }

 private:
  void Redraw();
  // The transfer ended or was abandoned: no files, and no question about it.
  void EmptyList();

  EventSystem& mEvents;
  EventSubscriptionList mSubscriptions;
  IReceivingControl& mReceiver;
  FileCopyDialogModel mModel;
  std::unique_ptr<FileCopyDialogView> mView;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
