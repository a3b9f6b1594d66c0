#pragma once

// File-transfer events and the peer messages of the same name, field for
// field: ToPeerMessage turns a SENDING event into the message that leaves
// on "main"; EmitReceived raises the RECEIVING event of a message that
// arrived. Logic thread (EmitReceived emits directly).

#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "libs/fh-lib/implementation/messages/peer_messages.h"

namespace vuri {
namespace farhand {
namespace files {

Messages::FileCopy::FileSendingSession ToPeerMessage(const events::FileSendingSession<Direction::SENDING>& e);
Messages::FileCopy::FilesList ToPeerMessage(const events::FilesList<Direction::SENDING>& e);
Messages::FileCopy::FileDataChunk ToPeerMessage(const events::FileDataChunk<Direction::SENDING>& e);
Messages::FileCopy::FileDataChunkAck ToPeerMessage(const events::FileDataChunkAck<Direction::SENDING>& e);
Messages::FileCopy::FileCopyMessage ToPeerMessage(const events::FileCopyMessage<Direction::SENDING>& e);

void EmitReceived(EventSystem& system, const Messages::FileCopy::FileSendingSession& m);
void EmitReceived(EventSystem& system, const Messages::FileCopy::FilesList& m);
void EmitReceived(EventSystem& system, const Messages::FileCopy::FileDataChunk& m);
void EmitReceived(EventSystem& system, const Messages::FileCopy::FileDataChunkAck& m);
void EmitReceived(EventSystem& system, const Messages::FileCopy::FileCopyMessage& m);

}  // namespace files
}  // namespace farhand
}  // namespace vuri
