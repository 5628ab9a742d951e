/*
 * Paints a framed container with a one-line caption and describes its properties to the class
 * registry. The two bevel fields drive both drawing and layout: Paint draws a ring for each bevel
 * that is not bvNone, and AdjustClientRect takes one pixel per side for the same rings, so the two
 * must agree. The bevel setters therefore repaint and lay out the children again.
 */
#include "platform/controls/Panel.h"

#include "platform/controls/ControlAccessible.h"

namespace pickchar {

namespace {

// In the order of TBevelCut's values; a new bevel needs its name at the same position.
std::vector<std::string> BevelNames() { return {"bvNone", "bvLowered", "bvRaised", "bvSpace"}; }

// One bevel ring inside `rect`, which shrinks by it.
void DrawBevel(TCanvas& c, TRect& rect, TBevelCut bevel, TColor face) {
    // bvNone leaves `rect` as it is, while bvSpace still uses up a pixel on each side, though its
    // ring matches the fill.
    switch (bevel) {
        case bvNone:
            return;
        case bvLowered:
            Frame3D(c, rect, clBtnShadow, clBtnHighlight, 1);
            return;
        case bvRaised:
            Frame3D(c, rect, clBtnHighlight, clBtnShadow, 1);
            return;
        case bvSpace:
            Frame3D(c, rect, face, face, 1);
            return;
    }
}

}  // namespace

const TClassInfo& TPanel::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TPanel>("TPanel", &TCustomControl::StaticClassInfo(), [](TClassBuilder<TPanel>& b) {
            // The defaults for Alignment and the bevels repeat the field initialisers in the
            // class; change them together.
            b.Creatable()
                .Publish("Align")
                .Enum("Alignment", &TPanel::Alignment, &TPanel::SetAlignment, AlignmentNames(), taCenter)
                .Publish("Anchors")
                .Enum("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, BevelNames(), bvNone)
                .Enum("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, BevelNames(), bvRaised)
                .Publish("Caption")
                .Publish("Color")
                .Default(static_cast<std::int64_t>(clBtnFace))
                .StoredWhen(&TPanel::IsPanelColorStored)
                .Publish("DragCursor")
                .Publish("DragMode")
                .Publish("Enabled")
                .Publish("Font")
                .Publish("ParentColor")
                .Default(false)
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
const TClassInfo& TPanel::ClassType() const { return StaticClassInfo(); }

// In the button face's colour whatever its parent's, as panels are.
TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // Paint covers the whole client rectangle, rings and fill together, as csOpaque promises.
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csOpaque});
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut value) {
    if (FBevelOuter == value) return;
    FBevelOuter = value;
    Invalidate();
    // Going from bvRaised to bvNone, say, gives aligned children one more pixel on each side.
    Realign();
}

void TPanel::SetBevelInner(TBevelCut value) {
    if (FBevelInner == value) return;
    FBevelInner = value;
    Invalidate();
    Realign();
}

void TPanel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    // Only the caption moves, so the children need no new layout.
    Invalidate();
}

void TPanel::AdjustClientRect(TRect& rect) const {
    // With the default bevels the inset is 1 + 0 = 1, so a 185 by 41 area leaves 183 by 39.
    const int inset = (FBevelOuter != bvNone ? 1 : 0) + (FBevelInner != bvNone ? 1 : 0);
    InflateRect(rect, -inset, -inset);
}

void TPanel::Paint() {
    TCanvas& c = *Canvas();
    // Each DrawBevel call shrinks `inside`, so the outer ring must come first; the fill and the
    // caption get what remains.
    TRect inside = ClientRect();
    DrawBevel(c, inside, FBevelOuter, Color());
    DrawBevel(c, inside, FBevelInner, Color());
    c.Brush()->SetColor(Color());
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.FillRect(inside);

    // The caption on one line, in the middle of the height, inside the bevels.
    c.Font()->Assign(*Font());
    // After Assign, which would overwrite the grey; the panel's own font keeps its colour.
    if (!Enabled()) c.Font()->SetColor(clGrayText);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    // taLeftJustify adds no flag, since DT_LEFT is zero.
    if (FAlignment == taCenter) flags |= DT_CENTER;
    if (FAlignment == taRightJustify) flags |= DT_RIGHT;
    c.DrawText(Caption(), inside, flags);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
}

std::unique_ptr<TAccessible> TPanel::CreateAccessible() { return std::make_unique<TPanelAccessible>(*this); }

}  // namespace pickchar
