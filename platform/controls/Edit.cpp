// TEdit's members are split by concern: this file holds its class and
// properties, the text and the selection, editing, the clipboard, the
// input method's composition and the messages; EditInput.cpp the keys and
// the mouse; EditPaint.cpp the geometry, the scrolling and the look.

#include "platform/controls/Edit.h"

#include <algorithm>

#include "platform/controls/EditAccessible.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Sound.h"

namespace pickchar {

namespace {

// Pasted text on one line: each line break (CR LF, CR or LF) a space.
std::string OnOneLine(std::string text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return line;
}

}  // namespace

const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TEdit>("TEdit", &TCustomControl::StaticClassInfo(), [](TClassBuilder<TEdit>& b) {
            b.Creatable()
                .Publish("Align")
                .Publish("Anchors")
                .Boolean("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect, true)
                .Publish("Color")
                .Default(static_cast<std::int64_t>(clWindow))
                .StoredWhen(&TEdit::IsEditColorStored)
                .Publish("DragCursor")
                .Publish("DragMode")
                .Publish("Enabled")
                .Publish("Font")
                .Publish("ImeMode")
                .Integer("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0)
                .Publish("ParentColor")
                .Default(false)
                .Publish("ParentFont")
                .Publish("ParentShowHint")
                .Publish("PopupMenu")
                .Boolean("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false)
                .Publish("ShowHint")
                .Publish("TabOrder")
                .Publish("TabStop")
                .Default(true)
                .Publish("Text")
                .Publish("Visible")
                .Event("OnChange", &TEdit::OnChange, &TEdit::SetOnChange)
                .Publish("OnClick")
                .Publish("OnDblClick")
                .Publish("OnDragDrop")
                .Publish("OnDragOver")
                .Publish("OnEndDrag")
                .Publish("OnEnter")
                .Publish("OnExit")
                .Publish("OnKeyDown")
                .Publish("OnKeyPress")
                .Publish("OnKeyUp")
                .Publish("OnMouseDown")
                .Publish("OnMouseMove")
                .Publish("OnMouseUp")
                .Publish("OnStartDrag");
        });
    return info;
}
const TClassInfo& TEdit::ClassType() const { return StaticClassInfo(); }

TEdit::TEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csOpaque});
    SetParentColor(false);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
}

TEdit::~TEdit() = default;

std::unique_ptr<TAccessible> TEdit::CreateAccessible() { return std::make_unique<TEditAccessible>(*this); }

void TEdit::SetMaxLength(int value) { FMaxLength = std::max(value, 0); }

void TEdit::SetReadOnly(bool value) {
    if (FReadOnly == value) return;
    FReadOnly = value;
    Invalidate();
    AccessibleChanged(TAccessibleChange::acStates);
    // A box that stops taking text stops meeting the input method, and one
    // that starts takes it from the next key on.
    if (TCustomForm* form = GetParentForm(this)) form->UpdateInputMethod();
}

// --- The selection ------------------------------------------------------------

std::size_t TEdit::SelStart() const { return std::min(FAnchor, FCaret); }
std::size_t TEdit::SelLength() const { return std::max(FAnchor, FCaret) - SelStart(); }
std::string TEdit::SelText() const { return Text().substr(SelStart(), SelLength()); }

void TEdit::SetSelStart(std::size_t value) {
    const std::size_t at = Line().StopAtOrBefore(value);
    Select(at, at);
}

void TEdit::SetSelLength(std::size_t value) {
    const std::size_t start = SelStart();
    Select(start, Line().StopAtOrBefore(start + std::min(value, Text().size() - start)));
}

void TEdit::SelectAll() { Select(0, Text().size()); }

void TEdit::Select(std::size_t anchor, std::size_t caret) {
    if (anchor == FAnchor && caret == FCaret) return;
    FAnchor = anchor;
    FCaret = caret;
    ScrollToCaret();
    Invalidate();
    UpdateCompositionSpot();
    AccessibleChanged(TAccessibleChange::acCaret);
}

// Shift moves the caret and keeps the other end; without it nothing stays selected.
void TEdit::MoveCaret(std::size_t caret, bool extend) { Select(extend ? FAnchor : caret, caret); }

// --- Editing ------------------------------------------------------------------

void TEdit::SetSelText(const std::string& value) { ReplaceSelection(value); }

// The box's own change: the caret goes after the new text, which
// CM_TEXTCHANGED takes from here instead of putting it at the start.
void TEdit::ReplaceSelection(const std::string& text) {
    const std::size_t start = SelStart();
    std::string changed = Text();
    changed.replace(start, SelLength(), text);
    const std::size_t caret = start + text.size();
    if (changed == Text()) {
        Select(caret, caret);
        return;
    }
    FAnchor = caret;
    FCaret = caret;
    FEditing = true;
    // OnChange runs in SetText and may free the box.
    const TControlRef<TEdit> self = this;
    SetText(changed);
    if (self == nullptr) return;
    FEditing = false;
    // After the text's own notice, so a screen reader hears the change first.
    AccessibleChanged(TAccessibleChange::acCaret);
}

void TEdit::TypeText(const std::string& text) {
    if (RefusedAsReadOnly()) return;
    std::string fitting = text;
    if (FMaxLength > 0) {
        const std::size_t limit = static_cast<std::size_t>(FMaxLength);
        // Characters are code points; a byte that begins none counts as one.
        const std::size_t kept = TypedCharCount(Text()) - TypedCharCount(SelText());
        const std::size_t room = kept < limit ? limit - kept : 0;
        if (TypedCharCount(text) > room) {
            // Cut between two graphemes, so no accent is left without its letter.
            TEditLine measured;
            measured.Assign(*Font(), text);
            fitting = text.substr(0, measured.StopAtOrBefore(TypedCharsEnd(text, room)));
            MessageBeep(0);
        }
    }
    if (!fitting.empty()) ReplaceSelection(fitting);
}

bool TEdit::RefusedAsReadOnly() {
    if (FReadOnly) MessageBeep(0);
    return FReadOnly;
}

void TEdit::DeleteSelection() {
    if (SelLength() > 0) ReplaceSelection({});
}

void TEdit::DeleteGrapheme(bool forward) {
    if (RefusedAsReadOnly()) return;
    if (SelLength() == 0) FAnchor = forward ? Line().NextStop(FCaret) : Line().PrevStop(FCaret);
    DeleteSelection();
}

void TEdit::ClearSelection() {
    if (RefusedAsReadOnly()) return;
    DeleteSelection();
}

// --- The clipboard --------------------------------------------------------------

void TEdit::CopyToClipboard() {
    if (SelLength() > 0) Backend().SetClipboardText(SelText());
}

void TEdit::CutToClipboard() {
    if (RefusedAsReadOnly()) return;
    CopyToClipboard();
    DeleteSelection();
}

// The answer arrives later: by then the user may have gone elsewhere,
// and a box that no longer has the focus takes nothing. The request is a
// member, so a box freed meanwhile is never called.
void TEdit::PasteFromClipboard() {
    if (RefusedAsReadOnly()) return;
    FPaste = Backend().RequestClipboardText([this](std::optional<std::string> text) { Paste(std::move(text)); });
}

void TEdit::Paste(std::optional<std::string> text) {
    if (!text || text->empty() || !Focused() || FReadOnly) return;
    TypeText(OnOneLine(std::move(*text)));
}

// --- The input method ------------------------------------------------------------

// The composition shows in place of the selection, which it replaces when
// it is committed (as typed characters).
void TEdit::CompositionChanged(const TComposition& composition) {
    if (composition == FComposition) return;
    FComposition = composition;
    FComposition.Cursor = std::min(FComposition.Cursor, FComposition.Text.size());
    ScrollToCaret();
    Invalidate();
    UpdateCompositionSpot();
}

void TEdit::UpdateCompositionSpot() {
    if (!Focused()) return;
    if (TCustomForm* form = GetParentForm(this)) form->SetCompositionSpot(*this, CaretRect());
}

// --- Messages ----------------------------------------------------------------------

void TEdit::Change() {
    if (FOnChange) FOnChange(this);
}

void TEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_CHAR: {
            // KeyPress sees the character's bytes one by one; what it let
            // through is typed as one, unless OnKeyPress freed the box.
            const TControlRef<TEdit> self = this;
            FTyped.clear();
            TCustomControl::WndProc(message);
            if (self != nullptr) TypedChars(std::exchange(FTyped, {}));
            return;
        }
        case WM_IME_COMPOSITION:
            CompositionChanged(TWMImeComposition(message).Composition());
            return;
        case WM_SETFOCUS:
            Invalidate();
            UpdateCompositionSpot();
            return;
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
            FMouseSelecting = false;
            Invalidate();
            TCustomControl::WndProc(message);
            return;
        case CM_TEXTCHANGED: {
            // Text set by the program puts the caret at the start; the
            // box's own edits placed it already, between graphemes.
            FLineValid = false;
            const TEditLine& line = Line();
            const bool edited = std::exchange(FEditing, false);
            if (!edited) {
                FAnchor = 0;
                FCaret = 0;
            }
            auto snap = [&line](std::size_t at) {
                const std::size_t before = line.StopAtOrBefore(at);
                return before == at ? at : line.NextStop(before);
            };
            FAnchor = snap(FAnchor);
            FCaret = snap(FCaret);
            ScrollToCaret();
            UpdateCompositionSpot();
            if (!edited) AccessibleChanged(TAccessibleChange::acCaret);
            TCustomControl::WndProc(message);
            Change();
            return;
        }
        case CM_FONTCHANGED:
            FLineValid = false;
            FCompositionLine.reset();
            ScrollToCaret();
            TCustomControl::WndProc(message);
            return;
        default:
            TCustomControl::WndProc(message);
            return;
    }
}

bool TEdit::IsEditColorStored() const { return !ParentColor() && Color() != clWindow; }

}  // namespace pickchar
