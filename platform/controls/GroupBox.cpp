#include "platform/controls/GroupBox.h"

#include "platform/controls/ControlAccessible.h"

namespace pickchar {

namespace {

// Where the caption starts, from the frame's left edge.
constexpr int CaptionIndent = 8;

}  // namespace

const TClassInfo& TGroupBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TGroupBox>("TGroupBox", &TCustomControl::StaticClassInfo(), [](TClassBuilder<TGroupBox>& b) {
            b.Creatable()
                .Publish("Align")
                .Publish("Anchors")
                .Publish("Caption")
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
                .Publish("TabOrder")
                .Publish("TabStop")
                .Publish("Visible")
                .Publish("OnClick")
                .Publish("OnDblClick")
                .Publish("OnDragDrop")
                .Publish("OnDragOver")
                .Publish("OnEndDrag")
                .Publish("OnEnter")
                .Publish("OnExit")
                .Publish("OnMouseDown")
                .Publish("OnMouseMove")
                .Publish("OnMouseUp")
                .Publish("OnResize")
                .Publish("OnStartDrag");
        });
    return info;
}
const TClassInfo& TGroupBox::ClassType() const { return StaticClassInfo(); }

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csOpaque});
    SetBounds(0, 0, 185, 105);
}

int TGroupBox::CaptionHeight() const {
    TCanvas measure;
    measure.Font()->Assign(*Font());
    return measure.TextHeight("0");
}

// Inside the frame's two rings and below the caption.
void TGroupBox::AdjustClientRect(TRect& rect) const {
    rect.Top = SatAdd(rect.Top, CaptionHeight());
    InflateRect(rect, -2, -2);
}

void TGroupBox::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_DIALOGCHAR:
            // With nothing inside that takes the focus, the character goes
            // on as if it were no accelerator, as a label's without a
            // control to focus does.
            if (IsAccel(TCMDialogChar(message).Char(), Caption()) && CanFocus()) {
                if (TWinControl* first = FindNextControl(nullptr, true, true, false)) {
                    first->SetFocus();
                    message.Result = 1;
                    return;
                }
            }
            TCustomControl::WndProc(message);
            return;
        case CM_FONTCHANGED:
            TCustomControl::WndProc(message);
            Realign();  // the caption's height moves the inside
            return;
        default:
            TCustomControl::WndProc(message);
            return;
    }
}

void TGroupBox::Paint() {
    TCanvas& c = *Canvas();
    const TRect client = ClientRect();
    c.Brush()->SetColor(Color());
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.FillRect(client);

    // The etched frame, its top edge through the middle of the caption.
    c.Font()->Assign(*Font());
    const int textHeight = c.TextHeight("0");
    TRect frame = Rect(0, textHeight / 2 - 1, client.Right, client.Bottom);
    Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, frame, clBtnHighlight, clBtnShadow, 1);

    // The caption over the frame, on the background's colour.
    if (Caption().empty()) return;
    TRect text = Rect(CaptionIndent, 0, client.Right, textHeight);
    c.DrawText(Caption(), text, DT_CALCRECT | DT_SINGLELINE);
    if (!Enabled()) c.Font()->SetColor(clGrayText);
    c.DrawText(Caption(), text, DT_SINGLELINE);
}

std::unique_ptr<TAccessible> TGroupBox::CreateAccessible() { return std::make_unique<TGroupBoxAccessible>(*this); }

}  // namespace pickchar
