#pragma once

// The file copy dialog's window, "Передача файлов", in the bottom right
// corner of the work area: the current file with its progress bar, the list
// of received files (only the rows in view are submitted), the
// "Отменить все" button and the four question boxes. GUI thread.

#include <memory>
#include <type_traits>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_model.h"
#include "app/far-hand-client/implementation/views/i_view.h"
#include "app/far-hand-client/implementation/views/message_box.h"
#include "app/far-hand-client/implementation/views/view_draw_context.h"

namespace vuri {
namespace farhand {
namespace files {

class FileCopyDialogView : public IView {
 public:
  FileCopyDialogView(AppContext& context, const FileCopyDialogModel& model);
  ~FileCopyDialogView() override;
  void Draw() override;

 private:
  void Content();
  void DrawList();

  AppContext* mContext;
  const FileCopyDialogModel* mModel;
  std::unique_ptr<ViewDrawContext> mDraw;
  WindowState mWindow;
  std::unique_ptr<IView> mOverwriteBox;
  std::unique_ptr<IView> mCloseBox;
  std::unique_ptr<IView> mCancelAllBox;
  std::unique_ptr<IView> mDiskFullBox;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
