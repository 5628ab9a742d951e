// TEdit's keys and mouse: moving the caret and selecting, the keys that
// delete and those of the clipboard, typed characters, and selecting with
// the pointer. The edit box's other members are in Edit.cpp and
// EditPaint.cpp.

#include "platform/controls/Edit.h"

namespace pickchar {

namespace {

// The control characters that Ctrl and a letter type.
constexpr unsigned char CtrlA = 0x01;
constexpr unsigned char CtrlC = 0x03;
constexpr unsigned char CtrlV = 0x16;
constexpr unsigned char CtrlX = 0x18;
constexpr unsigned char Backspace = 0x08;

}  // namespace

// The keys that move the caret or delete, after OnKeyDown has had them
// (and has not freed the box). Up and Down move as Left and Right do, as a
// box of one line has no other lines to go to.
void TEdit::KeyDown(TWord& Key, TShiftState Shift) {
    const TControlRef<TEdit> self = this;
    TCustomControl::KeyDown(Key, Shift);
    if (self == nullptr || Key == 0 || Shift.Contains(ssAlt)) return;
    const bool extend = Shift.Contains(ssShift);
    const bool byWord = Shift.Contains(ssCtrl);
    const TEditLine& line = Line();
    switch (Key) {
        case VK_LEFT:
        case VK_UP:
            // Without Shift a selection collapses to its start first.
            if (!extend && !byWord && SelLength() > 0) {
                MoveCaret(SelStart(), false);
            } else {
                MoveCaret(byWord ? line.PrevWordStart(FCaret) : line.PrevStop(FCaret), extend);
            }
            break;
        case VK_RIGHT:
        case VK_DOWN:
            if (!extend && !byWord && SelLength() > 0) {
                MoveCaret(SelStart() + SelLength(), false);
            } else {
                MoveCaret(byWord ? line.NextWordStart(FCaret) : line.NextStop(FCaret), extend);
            }
            break;
        case VK_HOME:
            MoveCaret(0, extend);
            break;
        case VK_END:
            MoveCaret(Text().size(), extend);
            break;
        case VK_DELETE:
            if (extend) {
                CutToClipboard();
            } else {
                DeleteGrapheme(true);
            }
            break;
        case VK_INSERT:
            if (byWord) {
                CopyToClipboard();
            } else if (extend) {
                PasteFromClipboard();
            }
            break;
        default:
            break;
    }
}

// OnKeyPress sees each byte and may change or drop it; WndProc types what
// it let through once the whole character has passed.
void TEdit::KeyPress(TChar& Key) {
    const TControlRef<TEdit> self = this;
    TCustomControl::KeyPress(Key);
    if (self != nullptr && Key != 0) FTyped.push_back(static_cast<char>(Key));
}

// A control character is a command (Ctrl+A, C, V, X and Backspace, which
// Ctrl+H types too) or nothing; anything else is text.
void TEdit::TypedChars(const std::string& typed) {
    if (typed.empty()) return;
    const auto first = static_cast<unsigned char>(typed[0]);
    if (typed.size() > 1 || (first >= 0x20 && first != 0x7F)) {
        TypeText(typed);
        return;
    }
    switch (first) {
        case CtrlA:
            SelectAll();
            break;
        case CtrlC:
            CopyToClipboard();
            break;
        case CtrlV:
            PasteFromClipboard();
            break;
        case CtrlX:
            CutToClipboard();
            break;
        case Backspace:
            DeleteGrapheme(false);
            break;
        default:
            break;
    }
}

// Entered by the keyboard, the box selects its whole text, so typing
// replaces it; a press of the mouse places the caret itself.
void TEdit::DoEnter() {
    TCustomControl::DoEnter();
    if (FAutoSelect && !ControlState().Contains(TControlStateItem::csLButtonDown)) SelectAll();
}

// A press places the caret (Shift extends the selection to it) and
// selecting follows the pointer until the release; the second press of a
// double click selects the word under the pointer.
void TEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TControlRef<TEdit> self = this;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (self == nullptr || Button != TMouseButton::mbLeft) return;
    if (!Focused() && CanFocus()) SetFocus();
    const std::size_t at = IndexAt(X);
    if (Shift.Contains(ssDouble)) {
        FMouseSelecting = false;
        // The grapheme under the pointer, not the nearest caret stop.
        const std::size_t under = TextX(at) > TextXAt(X) && at > 0 ? Line().PrevStop(at) : at;
        const auto [start, end] = Line().WordAt(under);
        Select(start, end);
        return;
    }
    FMouseSelecting = true;
    MoveCaret(at, Shift.Contains(ssShift));
}

void TEdit::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (FMouseSelecting && Shift.Contains(ssLeft)) MoveCaret(IndexAt(X), true);
}

void TEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) FMouseSelecting = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

}  // namespace pickchar
