#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_controller.h"

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {
namespace files {

namespace {
MessageBoxTexts Texts(const char* yes, const char* no, const char* text) {
  MessageBoxTexts t;
  t.mTitle = "Подтверждение";
  t.mYes = yes;
  t.mNo = no;
  t.mText = text;
  return t;
}
}  // namespace

const MessageBoxTexts kOverwriteTexts = Texts("Да", "Нет", "Вы действительно хотите перезаписать файл(ы)?");
const MessageBoxTexts kCloseTexts =
    Texts("Да", "Нет", "Вы действительно хотите закрыть окно передачи файлов?\n\nПроцесс передачи будет остановлен");
const MessageBoxTexts kCancelAllTexts = Texts("Да", "Нет", "Вы действительно хотите отменить передачу всех файлов?");
const MessageBoxTexts kDiskFullTexts = Texts("Ок", "", "Недостаточно места на диске для сохранения файлов");

FileCopyDialogController::FileCopyDialogController(AppContext& context, IReceivingControl& receiver)
    : mEvents(context.events), mSubscriptions(context.events), mReceiver(receiver) {
  mView = std::make_unique<FileCopyDialogView>(context, mModel);
  mModel.mCancelAllQuestion.mTexts = kCancelAllTexts;
  mModel.mCloseQuestion.mTexts = kCloseTexts;
  mModel.mOverwriteQuestion.mTexts = kOverwriteTexts;
  mModel.mDiskFullQuestion.mTexts = kDiskFullTexts;

  using Sub = EventSubscriptionList;
  Sub& s = mSubscriptions;
  // An answer to a question that no longer stands (answered already, or
  // asked about a transfer that ended) changes nothing.
  s.Connect<events::RequestOverwriteFiles>([this](const auto&) {
    mModel.mOverwriteQuestion.Ask();
    Redraw();
  });
  s.Connect<OverwriteFilesDecision<true>>([this](const auto&) {
    if (!mModel.mOverwriteQuestion.mShow) return;
    mModel.mOverwriteQuestion.mShow = false;
    Redraw();
    mReceiver.AcceptOverwrite();
  });
  s.Connect<OverwriteFilesDecision<false>>([this](const auto&) {
    if (!mModel.mOverwriteQuestion.mShow) return;
    mModel.mOverwriteQuestion.mShow = false;
    EmptyList();
    try {
      mReceiver.ResetReceiving();
    } catch (...) {
      Redraw();
      throw;
    }
    Redraw();
  });
  s.Connect<events::NotEnoughSpace>([this](const auto&) {
    FH_LOG(kInfo, L"Disk is full");
    mModel.mDiskFullQuestion.Ask();
    Redraw();
  });
  s.Connect<DiskIsFullAccept>([this](const auto&) {
    if (!mModel.mDiskFullQuestion.mShow) return;
    mModel.mDiskFullQuestion.mShow = false;
    EmptyList();
    Redraw();
  });
  s.Connect<events::NotifyAddDownloadFilesList>([this](const events::NotifyAddDownloadFilesList& e) {
    mModel.mList.reserve(mModel.mList.size() + e.files.size());
    for (const FileInfo& info : e.files) mModel.mList.push_back(FileProgress{info.mNum, info.mPath, info.mSize, {}});
    Redraw();
  });
  s.Connect<events::NotifyDownloadFinished>([this](const auto&) {
    EmptyList();
    Redraw();
  });
  s.Connect<events::NotifyChunkWritten>(
      [this](const events::NotifyChunkWritten& e) { OnChunkWritten(e.file_number, e.bytes_written); });
  // The cancel-all and close questions: shown on their click, hidden on
  // either answer; "yes" also abandons the transfer and empties the list.
  // They ask about the transfer: one that ended takes them with it.
  auto connect_question = [this, &s](auto clicked, auto no, auto yes, auto& question) {
    s.template Connect<decltype(clicked)>([this, &question](const auto&) {
      question.mAskedByPerson = true;
      question.Ask();
      Redraw();
    });
    s.template Connect<decltype(no)>([this, &question](const auto&) {
      if (!question.mShow) return;
      question.mShow = false;
      Redraw();
    });
    s.template Connect<decltype(yes)>([this, &question](const auto&) {
      if (!question.mShow) return;
      question.mShow = false;
      Redraw();
      mReceiver.ResetReceiving();
      EmptyList();
      Redraw();
    });
  };
  connect_question(CancelAllClickedEvent{}, CancelAllDecision<false>{}, CancelAllDecision<true>{},
                   mModel.mCancelAllQuestion);
  connect_question(CloseClickedEvent{}, CloseDecision<false>{}, CloseDecision<true>{}, mModel.mCloseQuestion);
}

FileCopyDialogController::~FileCopyDialogController() {
  mView.reset();
  mSubscriptions.DisconnectAll();
}

void FileCopyDialogController::Draw() { mView->Draw(); }

void FileCopyDialogController::Redraw() { mEvents.Emit<Events::System::RedrawUiEvent>(); }

void FileCopyDialogController::EmptyList() {
  mModel.mList.clear();
  mModel.mCurrent = 0;
  mModel.mCancelAllQuestion.mShow = false;
  mModel.mCloseQuestion.mShow = false;
}

void FileCopyDialogController::OnChunkWritten(std::uint64_t file, std::uint64_t size) {
  FH_LOG(kTrace, L"Chunk writed %1%, size %2%", file, size);
  auto& list = mModel.mList;
  if (mModel.mCurrent >= list.size() || list[mModel.mCurrent].mNum != file) {
    std::size_t i = 0;
    while (i < list.size() && list[i].mNum != file) ++i;
    if (i == list.size()) {
      Redraw();
      return;
    }
    mModel.mCurrent = i;
  }
  FileProgress& line = list[mModel.mCurrent];
  line.mWritten = line.mWritten.value_or(0) + size;
  Redraw();
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
