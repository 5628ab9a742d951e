/*
 * Adds three states to the press handling of TButtonControl. Click toggles, Toggle picks the next
 * state, and SetState stores it, repaints and fires OnClick; changes from code join at SetState,
 * so user and program share one path. Paint works from the state, the alignment and the press, and
 * guards its coordinate sums against overflow for extreme sizes.
 */
#include "platform/controls/CheckBox.h"

#include "platform/controls/ControlAccessible.h"

namespace pickchar {

const TClassInfo& TCheckBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TCheckBox>("TCheckBox", &TButtonControl::StaticClassInfo(), [](TClassBuilder<TCheckBox>& b) {
            // A grayed box reads as Checked = false, so Checked alone could not bring the third
            // state back.
            b.Creatable()
                .Publish("Align")
                .Enum("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, LeftRightNames(), taRightJustify)
                .Boolean("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed, false)
                .Publish("Anchors")
                .Publish("Caption")
                .Boolean("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
                .NotStored()  // State carries it
                .Publish("Color")
                .Publish("DragCursor")
                .Publish("DragMode")
                .Publish("Enabled")
                .Publish("Font")
                .Publish("ParentColor")
                .Publish("ParentFont")
                .Publish("ParentShowHint")
                .Publish("PopupMenu")
                .Publish("ShowHint")
                .Enum("State", &TCheckBox::State, &TCheckBox::SetState, {"cbUnchecked", "cbChecked", "cbGrayed"},
                      TCheckBoxState::cbUnchecked)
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
const TClassInfo& TCheckBox::ClassType() const { return StaticClassInfo(); }

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csOpaque});
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

// A change of state from code fires OnClick too, as the user's toggle does.
void TCheckBox::SetState(TCheckBoxState value) {
    // An unchanged state ends here, so a handler that sets the same state again does not fire
    // OnClick once more.
    if (FState == value) return;
    FState = value;
    Invalidate();
    AccessibleChanged(TAccessibleChange::acStates);
    // The qualified call goes past TCheckBox::Click; a plain Click() would toggle and come back
    // here without end. FState is already new when the handler reads it, and a State read while
    // loading fires nothing.
    if (!ComponentState().Contains(TComponentStateItem::csLoading)) TButtonControl::Click();
}

std::unique_ptr<TAccessible> TCheckBox::CreateAccessible() { return std::make_unique<TCheckBoxAccessible>(*this); }

// False on a grayed box is a change, to unchecked, and fires OnClick, though Checked was false
// before.
void TCheckBox::SetChecked(bool value) { SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }

void TCheckBox::SetAlignment(TLeftRight value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

// With AllowGrayed the order is unchecked, grayed, checked, unchecked; without it, unchecked and
// checked alternate. A box already grayed goes to checked in both cases.
void TCheckBox::Toggle() {
    switch (FState) {
        case TCheckBoxState::cbUnchecked:
            SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
            break;
        case TCheckBoxState::cbChecked:
            SetState(TCheckBoxState::cbUnchecked);
            break;
        case TCheckBoxState::cbGrayed:
            SetState(TCheckBoxState::cbChecked);
            break;
    }
}

// A click (of the mouse, Space or the accelerator) toggles; the state's
// change fires OnClick.
void TCheckBox::Click() { Toggle(); }

void TCheckBox::Paint() {
    TCanvas& c = *Canvas();
    const TRect client = ClientRect();
    c.Brush()->SetColor(Color());
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.FillRect(client);

    // The 13-pixel box, sunken, on the side away from the caption.
    constexpr int boxSize = 13;
    // At the default height of 17 the box starts at (17 - 13) / 2 = 2. The difference is taken in
    // 64 bits and clamped; it goes negative when the control is lower than the box.
    const int boxTop = ClampToInt((static_cast<long long>(client.Height()) - boxSize) / 2);
    // At the default width of 97 the box starts at 0 or at 97 - 13 = 84.
    const int boxLeft = FAlignment == taRightJustify ? 0 : SatSub(client.Right, boxSize);
    TRect box = Bounds(boxLeft, boxTop, boxSize, boxSize);
    c.Brush()->SetColor((Pressed() || !Enabled()) ? clBtnFace : clWindow);
    c.FillRect(box);
    TRect frame = box;
    Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, frame, cl3DDkShadow, cl3DLight, 1);
    if (FState != TCheckBoxState::cbUnchecked) {
        c.Pen()->SetColor(FState == TCheckBoxState::cbGrayed || !Enabled() ? clBtnShadow : clWindowText);
        // A tick of three pixels' thickness.
        for (int i = 0; i < 3; ++i) {
            // For a box at (0, 2) the first pass runs through (3, 7), (5, 9) and (10, 4); the
            // other two each lie one pixel lower.
            c.Polyline({{SatAdd(box.Left, 3), SatAdd(box.Top, 5 + i)},
                        {SatAdd(box.Left, 5), SatAdd(box.Top, 7 + i)},
                        {SatAdd(box.Left, 10), SatAdd(box.Top, 2 + i)}});
        }
    }

    // The caption beside the box, its accelerator underlined.
    TRect text = FAlignment == taRightJustify ? Rect(SatAdd(box.Right, 4), 0, client.Right, client.Bottom)
                                              : Rect(0, 0, SatSub(box.Left, 4), client.Bottom);
    c.Font()->Assign(*Font());
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    // DT_CALCRECT writes the size into the rectangle and draws nothing, so it gets a copy and
    // `text` keeps the caption's left edge.
    TRect measured = text;
    c.DrawText(Caption(), measured, DT_CALCRECT | DT_SINGLELINE);
    const int textTop = ClampToInt((static_cast<long long>(client.Height()) - measured.Height()) / 2);
    TRect drawn = Bounds(text.Left, textTop, measured.Width(), measured.Height());
    if (!Enabled()) c.Font()->SetColor(clGrayText);
    TRect r = drawn;
    c.DrawText(Caption(), r, DT_SINGLELINE);
    if (Focused() && !Caption().empty()) {
        TRect focus = drawn;
        InflateRect(focus, 1, 1);
        // Clipped, because a caption on the left starts at 0 and the grown rectangle at -1.
        focus = IntersectRect(focus, client);
        c.Brush()->SetColor(Color());
        c.DrawFocusRect(focus);
    }
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
}

}  // namespace pickchar
