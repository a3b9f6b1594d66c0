#pragma once

// The connection dialog's state: written by ConnectionDialogController on
// the logic thread, read by ConnectionDialogView on the main thread. The
// application mutex keeps the two apart; the state has no lock of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/gui/gui_context.h"
#include "app/far-hand-client/implementation/views/message_box.h"
#include "libs/devices-generic/codecs/image_decoder.h"

namespace vuri {
namespace farhand {

// One user's card: the signed-in user's or the operator's.
struct UserInfo {
  std::string mCaption;
  std::string mFullName;
  std::string mDetails;
  std::string mCompanyName;
  std::optional<ImageInfo> mPicture;
  // Made on the main thread when the card is first drawn.
  std::unique_ptr<Texture> mTexture;
};

struct ConnectionDialogModel {
  std::optional<std::string> mLocalId;
  std::string mStatusText;
  std::string mVersionText;
  bool mIsConnected = false;
  bool mIsIncorrectGuid = false;
  MessageBoxState mCloseBox;
  MessageBoxState mDisconnectBox;
  MessageBoxState mAuthBox;
  std::optional<UserInfo> mSelfUser;
  std::optional<UserInfo> mRemoteUser;
  bool mStartedWithConnection = false;
  // Text the user copied, waiting for the main thread to put it on the
  // clipboard (the clipboard belongs to the window's thread).
  std::optional<std::string> mClipboardText;
};

// The question texts of the dialog, built at program start.
const MessageBoxTexts& CloseQuestionTexts();
const MessageBoxTexts& DisconnectQuestionTexts();
const MessageBoxTexts& ConsentQuestionTexts();

// The status line for a network status value.
const char* NetworkStatusText(std::uint32_t status);
// " (MM:SS)" for the whole seconds of `seconds`.
std::string FormatCountdown(float seconds);
// The code as shown: a space after every second character; "..." for none.
std::string FormatLocalId(const std::optional<std::string>& id);
// The shown code as one line when it is no wider than `width` (as `measure`
// gives it), else as two lines broken between its groups, the break chosen for
// the narrowest wider line; trailing spaces are dropped. Empty when even two
// lines do not fit.
std::vector<std::string> BreakShownCode(const std::string& shown, float width,
                                        const std::function<float(const std::string&)>& measure);

}  // namespace farhand
}  // namespace vuri
