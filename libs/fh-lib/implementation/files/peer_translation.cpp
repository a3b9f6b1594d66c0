#include "libs/fh-lib/implementation/files/peer_translation.h"

namespace vuri {
namespace farhand {
namespace files {

Messages::FileCopy::FileSendingSession ToPeerMessage(const events::FileSendingSession<Direction::SENDING>& e) {
  return {e.mSessionId, e.mTarget};
}
Messages::FileCopy::FilesList ToPeerMessage(const events::FilesList<Direction::SENDING>& e) {
  return {e.mFiles, e.mTotalSize, e.mSessionId};
}
Messages::FileCopy::FileDataChunk ToPeerMessage(const events::FileDataChunk<Direction::SENDING>& e) {
  return {e.mChunk.mNum, e.mChunk.mData, e.mChunk.mEof, e.mChunk.mLast};
}
Messages::FileCopy::FileDataChunkAck ToPeerMessage(const events::FileDataChunkAck<Direction::SENDING>& e) {
  return {e.mNum};
}
Messages::FileCopy::FileCopyMessage ToPeerMessage(const events::FileCopyMessage<Direction::SENDING>& e) {
  return {e.mMessage};
}

void EmitReceived(EventSystem& system, const Messages::FileCopy::FileSendingSession& m) {
  system.Emit<events::FileSendingSession<Direction::RECEIVING>>(m.mSessionId, m.mTarget);
}
void EmitReceived(EventSystem& system, const Messages::FileCopy::FilesList& m) {
  system.Emit<events::FilesList<Direction::RECEIVING>>(m.mFiles, m.mTotalSize, m.mSessionId);
}
void EmitReceived(EventSystem& system, const Messages::FileCopy::FileDataChunk& m) {
  system.Emit<events::FileDataChunk<Direction::RECEIVING>>(FileDataChunk{m.mFileNumber, m.mData, m.mEof, m.mLastInBlock});
}
void EmitReceived(EventSystem& system, const Messages::FileCopy::FileDataChunkAck& m) {
  system.Emit<events::FileDataChunkAck<Direction::RECEIVING>>(m.mFileNumber);
}
void EmitReceived(EventSystem& system, const Messages::FileCopy::FileCopyMessage& m) {
  system.Emit<events::FileCopyMessage<Direction::RECEIVING>>(m.mCode);
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
