#pragma once
// The message dialog: MessageDlg and the modal form it shows, its button
// captions and titles in the user's language.

#include <cstdint>
#include <string>

#include "platform/core/Export.h"
#include "platform/core/Locale.h"
#include "platform/controls/Control.h"
#include "platform/controls/ModalResult.h"

namespace pickchar {

class TForm;

// What the message is; it gives the dialog's title.
enum class TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
constexpr TMsgDlgType mtWarning = TMsgDlgType::mtWarning;
constexpr TMsgDlgType mtError = TMsgDlgType::mtError;
constexpr TMsgDlgType mtInformation = TMsgDlgType::mtInformation;
constexpr TMsgDlgType mtConfirmation = TMsgDlgType::mtConfirmation;
constexpr TMsgDlgType mtCustom = TMsgDlgType::mtCustom;  // titled with the application's title

enum class TMsgDlgBtn : std::uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll };
constexpr TMsgDlgBtn mbYes = TMsgDlgBtn::mbYes;
constexpr TMsgDlgBtn mbNo = TMsgDlgBtn::mbNo;
constexpr TMsgDlgBtn mbOK = TMsgDlgBtn::mbOK;
constexpr TMsgDlgBtn mbCancel = TMsgDlgBtn::mbCancel;
constexpr TMsgDlgBtn mbAbort = TMsgDlgBtn::mbAbort;
constexpr TMsgDlgBtn mbRetry = TMsgDlgBtn::mbRetry;
constexpr TMsgDlgBtn mbIgnore = TMsgDlgBtn::mbIgnore;
constexpr TMsgDlgBtn mbAll = TMsgDlgBtn::mbAll;
constexpr TMsgDlgBtn mbNoToAll = TMsgDlgBtn::mbNoToAll;
constexpr TMsgDlgBtn mbYesToAll = TMsgDlgBtn::mbYesToAll;
using TMsgDlgButtons = TSet<TMsgDlgBtn, std::uint16_t>;
constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Makes the dialog without showing it, owned by the application: the text
// as the label named Message (wrapped at half the screen's width, every
// character shown as it is, '&' too), and the buttons, in the order above,
// named Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll and
// YesToAll, in a row below it; an empty set gives an OK button. The
// default button (Enter) is OK, else Yes, else Retry; the cancel button
// (Esc) is Cancel, else No, else OK. Each button's ModalResult is its own
// (mrYes for Yes, ...).
PICKCHAR_API TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// Shows the dialog modally, in the middle of the screen, and returns the
// ModalResult of the button chosen, or mrCancel when its window is closed.
// Raises as ShowModal does (on the headless backend, when nothing posted
// could end it).
PICKCHAR_API TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                     THelpContext HelpCtx = 0);

// The dialogs' language: Japanese when the messages locale's primary
// language is Japanese, English otherwise, as the pick box's messages. It
// comes from the user's locale at the first dialog, or from `locale` once
// this is called.
PICKCHAR_API void InitMsgDlgTexts(const TLocaleInfo& locale);

}  // namespace pickchar
