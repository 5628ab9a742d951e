/*
 * Draws the push button and decides which clicks and keys trigger it. Mouse, Space and accelerator
 * clicks come through the base classes, Enter and Esc through CM_DIALOGKEY, and they all end in
 * Click, which sets the form's ModalResult before OnClick fires. Active answers both whether Enter
 * clicks this button and whether it wears the dark frame, so keyboard and painting agree. It
 * depends on the dialog code that the focused control reports.
 */
#include "platform/controls/Button.h"

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/Form.h"

namespace pickchar {

namespace {

// Asks by message instead of by class. A default and an ordinary TButton each set one of the two
// flags (GetDlgCode), and a control of another class that sets either counts as well.
bool IsPushButton(TWinControl& control) {
    return (control.Perform(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

const TClassInfo& TButton::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TButton>("TButton", &TButtonControl::StaticClassInfo(), [](TClassBuilder<TButton>& b) {
            b.Creatable()
                .Publish("Align")
                .Publish("Anchors")
                .Boolean("Cancel", &TButton::Cancel, &TButton::SetCancel, false)
                .Publish("Caption")
                .Boolean("Default", &TButton::Default, &TButton::SetDefault, false)
                .Publish("DragCursor")
                .Publish("DragMode")
                .Publish("Enabled")
                .Publish("Font")
                .Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, mrNone)
                .Publish("ParentFont")
                .Publish("ParentShowHint")
                .Publish("PopupMenu")
                .Publish("ShowHint")
                .Publish("TabOrder")
                .Publish("TabStop")
                .Default(true)
                .Publish("Visible")
                .Publish("OnClick")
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
const TClassInfo& TButton::ClassType() const { return StaticClassInfo(); }

// Two quick clicks are two clicks, not one and a double click.
TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    // With csDoubleClicks taken out, TControl::WndProc turns the second press into a plain one,
    // which can click again. csOpaque fits Paint, which fills the whole client area.
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csOpaque} -
                    TControlStyle{TControlStyleItem::csDoubleClicks});
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::SetDefault(bool value) {
    if (FDefault == value) return;
    FDefault = value;
    Invalidate();
    AccessibleChanged(TAccessibleChange::acStates);
}

// With a default OK button and the focus on a Cancel button, Cancel is active and OK is not; with
// the focus in an edit box, OK is active again. Without a form or a focused control, FDefault
// alone decides.
bool TButton::Active() const {
    const TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
    if (focused != nullptr && IsPushButton(*focused)) return focused == this;
    return FDefault;
}

std::int64_t TButton::GetDlgCode() const { return DLGC_BUTTON | (FDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON); }

// The form's result first, so OnClick may take it back (SetModalResult(mrNone)).
void TButton::Click() {
    if (FModalResult != mrNone) {
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    }
    TButtonControl::Click();
}

// A press that leaves the button looks released, and pressed again when
// it comes back; only a release inside clicks.
void TButton::MouseMove(TShiftState Shift, int X, int Y) {
    TButtonControl::MouseMove(Shift, X, Y);
    // Only a left press that holds the capture follows the mouse, so moves do not disturb a press
    // by Space. At the default 75 by 25, X = 80 raises the button and X = 40 pushes it in again.
    if (MouseCapture() && ControlState().Contains(TControlStateItem::csLButtonDown)) {
        SetPressed(ClientRect().Contains(TPoint{X, Y}));
    }
}

void TButton::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_DIALOGKEY: {
            const TCMDialogKey key(message);
            const bool clicks = (key.Key() == VK_RETURN && Active()) || (key.Key() == VK_ESCAPE && FCancel);
            if (clicks && key.Shift().Empty() && CanFocus()) {
                Click();
                // The message belongs to the caller, so the result can be set even when OnClick
                // has freed the button.
                message.Result = 1;
                return;
            }
            TButtonControl::WndProc(message);
            return;
        }
        case CM_FOCUSCHANGED:
            // Whether Enter clicks the default button follows the focus.
            if (FDefault) Invalidate();
            TButtonControl::WndProc(message);
            return;
        default:
            TButtonControl::WndProc(message);
            return;
    }
}

void TButton::Paint() {
    TCanvas& c = *Canvas();
    TRect frame = ClientRect();
    c.Brush()->SetColor(clBtnFace);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.FillRect(frame);

    // The frame: dark round the button Enter clicks, then raised, or flat
    // in the shadow's colour while pressed.
    if (Active()) Frame3D(c, frame, cl3DDkShadow, cl3DDkShadow, 1);
    if (Pressed()) {
        Frame3D(c, frame, clBtnShadow, clBtnShadow, 1);
    } else {
        Frame3D(c, frame, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(c, frame, cl3DLight, clBtnShadow, 1);
    }

    // The caption in the middle, its accelerator underlined, a pixel down
    // and right while pressed.
    c.Font()->Assign(*Font());
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    // Taken anew from the client area instead of from `frame`, so the caption stays centred
    // whether or not the dark ring is drawn.
    TRect text = ClientRect();
    if (Pressed()) OffsetRect(text, 1, 1);
    constexpr unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (Enabled()) {
        c.DrawText(Caption(), text, flags);
    } else {
        DrawDisabledText(c, Caption(), text, flags);
    }

    if (Focused()) {
        TRect focus = ClientRect();
        // Four pixels in clears the frame, which is at most three rings of one pixel: 75 by 25
        // gives a focus rectangle from (4, 4) to (71, 21).
        InflateRect(focus, -4, -4);
        c.Brush()->SetColor(clBtnFace);
        c.DrawFocusRect(focus);
    }
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
}

std::unique_ptr<TAccessible> TButton::CreateAccessible() { return std::make_unique<TButtonAccessible>(*this); }

}  // namespace pickchar
