/*
 * Builds and runs message boxes. The dialog is laid out by measurement first: the text is wrapped
 * and sized, then the button captions, and the form, label and buttons are placed from those
 * numbers. MessageDlg shows the form modally and destroys it, while CreateMessageDialog hands it
 * to the caller unshown. One language setting, shared by all dialogs here, picks between the
 * Japanese and English texts while a dialog is being built, so a change reaches only dialogs
 * created afterwards.
 */
#include "platform/controls/Dialogs.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/controls/Application.h"
#include "platform/controls/ControlAccessible.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {

namespace {

// The dialog's measures: the margin round its contents, the space between
// the text and the buttons and between buttons, and a button's least size.
constexpr int Margin = 12;
constexpr int TextToButtons = 14;
constexpr int ButtonGap = 6;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonPadding = 16;  // beside the widest caption

// Enum values serve as row numbers in ButtonTexts, so a new button needs its row at the matching
// position and a higher count here.
constexpr std::size_t ButtonCount = 10;

struct TButtonText {
    const char* Name;
    const char* English;
    const char* Japanese;
    TModalResult Result;
};
// By TMsgDlgBtn.
constexpr std::array<TButtonText, ButtonCount> ButtonTexts = {{
    {"Yes", "&Yes", "はい(&Y)", mrYes},
    {"No", "&No", "いいえ(&N)", mrNo},
    {"OK", "OK", "OK", mrOk},
    {"Cancel", "Cancel", "キャンセル", mrCancel},
    {"Abort", "&Abort", "中止(&A)", mrAbort},
    {"Retry", "&Retry", "再試行(&R)", mrRetry},
    {"Ignore", "&Ignore", "無視(&I)", mrIgnore},
    {"All", "&All", "すべて(&A)", mrAll},
    {"NoToAll", "N&o to All", "すべていいえ(&O)", mrNoToAll},
    {"YesToAll", "Yes to &All", "すべてはい(&L)", mrYesToAll},
}};

struct TTitle {
    const char* English;
    const char* Japanese;
};
// By TMsgDlgType, but mtCustom.
constexpr std::array<TTitle, 4> Titles = {{
    {"Warning", "警告"},
    {"Error", "エラー"},
    {"Information", "情報"},
    {"Confirm", "確認"},
}};

// Starts as the user's locale on first use and stays until InitMsgDlgTexts overwrites it. Any
// language but Japanese gets the English texts.
TLanguageId& DialogLanguage() {
    static TLanguageId language = UserLocale().PrimaryLanguage;
    return language;
}

bool Japanese() { return DialogLanguage() == LANG_JAPANESE; }

std::string Title(TMsgDlgType type) {
    // mtCustom has no row in Titles, so it must be handled before the lookup. It shows the
    // application's title, or the program's short name when that is empty.
    if (type == mtCustom) return Application->Title().empty() ? program_invocation_short_name : Application->Title();
    const TTitle& title = Titles[static_cast<std::size_t>(type)];
    return Japanese() ? title.Japanese : title.English;
}

// The label shows every character of the message, an '&' too.
std::string WithoutAccelerators(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        shown += c;
        // "A & B" becomes "A && B", which is drawn with a single '&' instead of underlining the
        // next character.
        if (c == '&') shown += '&';
    }
    return shown;
}

// The answer need not be in the set: for No and Cancel alone it is mbRetry, which matches no
// button, so none becomes the default.
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons) {
    if (buttons.Contains(mbOK)) return mbOK;
    if (buttons.Contains(mbYes)) return mbYes;
    return mbRetry;
}

// With OK alone, the same button is both default and cancel.
TMsgDlgBtn CancelButton(TMsgDlgButtons buttons) {
    if (buttons.Contains(mbCancel)) return mbCancel;
    if (buttons.Contains(mbNo)) return mbNo;
    return mbOK;
}

// The message's text, wrapped; a word too long for a line (a path, an
// address) is broken rather than widening the dialog past the screen.
constexpr unsigned MessageFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_EDITCONTROL;

class TMessageText : public TLabel {
public:
    using TLabel::TLabel;

protected:
    void Paint() override {
        TCanvas& c = *Canvas();
        c.Font()->Assign(*Font());
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        TRect r = ClientRect();
        // The flags must match those used for measuring, or lines could break differently and
        // overrun the label's bounds.
        c.DrawText(Caption(), r, MessageFormat);
    }
};

// A message window: a screen reader reads it whole as it appears.
class TMessageFormAccessible : public TFormAccessible {
public:
    using TFormAccessible::TFormAccessible;
    TAccessibleRole Role() const override { return TAccessibleRole::arAlert; }
};

class TMessageForm : public TForm {
public:
    using TForm::TForm;

protected:
    std::unique_ptr<TAccessible> CreateAccessible() override {
        return std::make_unique<TMessageFormAccessible>(*this);
    }
};

}  // namespace

void InitMsgDlgTexts(const TLocaleInfo& locale) { DialogLanguage() = locale.PrimaryLanguage; }

// The caller receives the form and must see to its release; until the return, the unique_ptr frees
// it if a step throws.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    // At least one button is needed to answer the dialog, and the row width below counts on it.
    if (Buttons.Empty()) Buttons = TMsgDlgButtons{mbOK};
    auto form = std::make_unique<TMessageForm>(Application);
    form->SetCaption(Title(DlgType));
    TCanvas measure;
    measure.Font()->Assign(*form->Font());

    // The text, wrapped at half the screen's width.
    const std::string shown = WithoutAccelerators(Msg);
    const TSize screen = Backend().ScreenSize();
    TRect textRect = Rect(0, 0, std::max(ButtonWidth, screen.cx / 2), 0);
    // The width passed in is the wrapping limit; the call replaces the rectangle with the size the
    // text really takes.
    measure.DrawText(shown, textRect, DT_CALCRECT | MessageFormat);

    // The buttons, all as wide as the widest caption needs.
    std::vector<TMsgDlgBtn> buttons;
    int buttonWidth = ButtonWidth;
    for (std::size_t i = 0; i < ButtonCount; ++i) {
        const auto b = static_cast<TMsgDlgBtn>(i);
        if (!Buttons.Contains(b)) continue;
        buttons.push_back(b);
        const TButtonText& text = ButtonTexts[i];
        TRect caption = Rect(0, 0, 0, 0);
        measure.DrawText(Japanese() ? text.Japanese : text.English, caption, DT_CALCRECT | DT_SINGLELINE);
        // The padding is the total for both sides: a caption 70 wide gives 86, while one of 59 or
        // less keeps 75.
        buttonWidth = std::max(buttonWidth, caption.Width() + ButtonPadding);
    }
    const int count = static_cast<int>(buttons.size());
    // Two buttons of 75 make a row of 156. With text 200 by 32, the width is 224, the buttons
    // start at 58 and the height is 95.
    const int rowWidth = count * buttonWidth + (count - 1) * ButtonGap;
    const int width = std::max(textRect.Width(), rowWidth) + 2 * Margin;
    const int buttonTop = Margin + textRect.Height() + (textRect.Height() > 0 ? TextToButtons : 0);
    const int height = buttonTop + ButtonHeight + Margin;
    // A dialog larger than the screen is pinned to the top left corner, not given a negative
    // position.
    form->SetBounds(std::max(0, (screen.cx - width) / 2), std::max(0, (screen.cy - height) / 2), width, height);

    auto* label = new TMessageText(form.get());
    label->SetName("Message");
    label->SetParent(form.get());
    // Switched off before the caption is set, so the label keeps the measured bounds.
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetCaption(shown);
    label->SetBounds(Margin, Margin, textRect.Width(), textRect.Height());

    const TMsgDlgBtn defaultButton = DefaultButton(Buttons);
    const TMsgDlgBtn cancelButton = CancelButton(Buttons);
    // Centres the row: in the example above the buttons start at 34 and 115.
    int left = (width - rowWidth) / 2;
    for (const TMsgDlgBtn b : buttons) {
        const TButtonText& text = ButtonTexts[static_cast<std::size_t>(b)];
        auto* button = new TButton(form.get());
        button->SetName(text.Name);
        button->SetParent(form.get());
        button->SetCaption(Japanese() ? text.Japanese : text.English);
        button->SetModalResult(text.Result);
        button->SetBounds(left, buttonTop, buttonWidth, ButtonHeight);
        button->SetDefault(b == defaultButton);
        button->SetCancel(b == cancelButton);
        if (b == defaultButton) form->SetActiveControl(button);
        left += buttonWidth + ButtonGap;
    }
    return form.release();
}

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx) {
    const std::unique_ptr<TForm> form(CreateMessageDialog(Msg, DlgType, Buttons));
    form->SetHelpContext(HelpCtx);
    return form->ShowModal();
}

}  // namespace pickchar
