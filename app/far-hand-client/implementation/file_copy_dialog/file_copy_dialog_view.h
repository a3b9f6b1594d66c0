#pragma once

// The file copy dialog's window, "Передача файлов", in the bottom right
// corner of the work area: the current file with its progress bar, the list
// of received files (only the rows in view are submitted), the
// "Отменить все" button and the four question boxes. GUI thread.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_model.h"
#include "app/far-hand-client/implementation/file_copy_dialog/fitted_names.h"
#include "app/far-hand-client/implementation/views/i_view.h"
#include "app/far-hand-client/implementation/views/message_box.h"
#include "app/far-hand-client/implementation/views/view_draw_context.h"

namespace vuri {
namespace farhand {
namespace files {

class FileCopyDialogView : public IView {
 public:
  // `measure`: the width of a text in the current font; empty for the
  // interface context's own (tests count the measuring with it).
  FileCopyDialogView(AppContext& context, const FileCopyDialogModel& model, FittedNames::Measure measure = {});
  ~FileCopyDialogView() override;
  void Draw() override;

 private:
  void Content();
  void DrawList();
  // `prefix` and the name of `path` (the whole path, or its last element)
  // on one line, the name cut with "…" to the room left in the window; the
  // whole name shows on hover when it was cut. `line` tells the lines apart.
  void NameLine(std::size_t line, const std::string& prefix, const std::string& path, bool lastElement);

  AppContext* mContext;
  const FileCopyDialogModel* mModel;
  std::unique_ptr<ViewDrawContext> mDraw;
  WindowState mWindow;
  FittedNames mNames;
  std::unique_ptr<IView> mOverwriteBox;
  std::unique_ptr<IView> mCloseBox;
  std::unique_ptr<IView> mCancelAllBox;
  std::unique_ptr<IView> mDiskFullBox;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
