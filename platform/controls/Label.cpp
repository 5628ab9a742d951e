/*
 * A label that measures its caption and draws it with matching DrawText flags. Changes to the
 * text, font, wrapping or AutoSize lead to AdjustBounds, which resizes the control only when
 * AutoSize is on and loading is over. Loaded catches up on the sizing skipped meanwhile. WndProc
 * reacts to text and font changes and lets the caption's accelerator move the focus to
 * FFocusControl.
 */
#include "platform/controls/Label.h"

#include "platform/controls/ControlAccessible.h"

namespace pickchar {

const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TLabel>("TLabel", &TGraphicControl::StaticClassInfo(), [](TClassBuilder<TLabel>& b) {
            // The defaults given here, such as true for AutoSize and false for WordWrap, match the
            // initialisers of the fields in the class; change both together.
            b.Creatable()
                .Publish("Align")
                .Enum("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, AlignmentNames(), taLeftJustify)
                .Publish("Anchors")
                .Boolean("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true)
                .Publish("Caption")
                .Publish("Color")
                .Publish("DragCursor")
                .Publish("DragMode")
                .Publish("Enabled")
                .Component("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
                .Publish("Font")
                .Publish("ParentColor")
                .Publish("ParentFont")
                .Publish("ParentShowHint")
                .Publish("PopupMenu")
                .Publish("ShowHint")
                .Boolean("Transparent", &TLabel::Transparent, &TLabel::SetTransparent, false)
                .Publish("Visible")
                .Boolean("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false)
                .Publish("OnClick")
                .Publish("OnDblClick")
                .Publish("OnDragDrop")
                .Publish("OnDragOver")
                .Publish("OnEndDrag")
                .Publish("OnMouseDown")
                .Publish("OnMouseMove")
                .Publish("OnMouseUp")
                .Publish("OnStartDrag");
        });
    return info;
}
const TClassInfo& TLabel::ClassType() const { return StaticClassInfo(); }

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 17);
    AdjustBounds();
}

// Switching it off leaves the label at its present size, since AdjustBounds then returns at once.
void TLabel::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    AdjustBounds();
}

// The measured size does not depend on the alignment, so a repaint is enough.
void TLabel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TLabel::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Invalidate();
}

// The repaint is needed as well: with AutoSize off AdjustBounds does nothing, yet the lines break
// differently.
void TLabel::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    AdjustBounds();
    Invalidate();
}

void TLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

// Forgets the control when it is removed, so that a later accelerator does not use a stale
// pointer.
void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
}

// Sizes the label to its text, as one line per CR LF unless WordWrap
// breaks it at the current width. An empty caption keeps the height of one
// line.
void TLabel::AdjustBounds() {
    // While loading, the caption, font and width may still change, so sizing waits for Loaded.
    if (!FAutoSize || ComponentState().Contains(TComponentStateItem::csLoading)) return;
    // Without wrapping, 0x7FFF (32767) serves as a width that ordinary lines stay within.
    TRect r = Rect(0, 0, FWordWrap ? Width() : 0x7FFF, 0);
    {
        const TCanvasDC screen(*Canvas());
        Canvas()->Font()->Assign(*Font());
        const std::string text = Caption().empty() ? std::string(" ") : Caption();
        // The tab and wrapping flags must agree with those in Paint, or the text would not fit the
        // size measured here.
        Canvas()->DrawText(text, r, DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0));
    }
    int left = Left();
    // Keeps the right edge in place: at Left 100, a width going from 65 to 40 gives 100 + 65 - 40
    // = 125, and the edge stays at 165. The sum is made in long long so that it cannot overflow
    // before it is clamped.
    if (FAlignment == taRightJustify) left = ClampToInt(static_cast<long long>(left) + Width() - r.Width());
    SetBounds(left, Top(), r.Width(), r.Height());
}

void TLabel::Paint() {
    TCanvas& c = *Canvas();
    const TRect client = ClientRect();
    if (!FTransparent) {
        c.Brush()->SetColor(Color());
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.FillRect(client);
    }
    // A clear brush keeps the text from filling its own background, which a transparent label
    // relies on.
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Font()->Assign(*Font());
    unsigned flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0);
    // Left is DrawText's own alignment, which no flag names.
    if (FAlignment == taCenter) flags |= DT_CENTER;
    if (FAlignment == taRightJustify) flags |= DT_RIGHT;
    TRect r = client;
    if (Enabled()) {
        c.DrawText(Caption(), r, flags);
    } else {
        DrawDisabledText(c, Caption(), r, flags);
    }
}

void TLabel::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED:
            // The base class handles the change first, then the label measures. Invalidate follows
            // because new text can have the same size as the old.
            TGraphicControl::WndProc(message);
            AdjustBounds();
            Invalidate();
            return;
        case CM_DIALOGCHAR:
            // The message ends here whether or not it matches. Result becomes 1 only when the
            // focus was handed on; otherwise it stays as it came.
            if (FFocusControl != nullptr && Enabled() && IsAccel(TCMDialogChar(message).Char(), Caption()) &&
                FFocusControl->CanFocus()) {
                FFocusControl->SetFocus();
                message.Result = 1;
            }
            return;
        default:
            TGraphicControl::WndProc(message);
            return;
    }
}

std::unique_ptr<TAccessible> TLabel::CreateAccessible() { return std::make_unique<TLabelAccessible>(*this); }

}  // namespace pickchar
