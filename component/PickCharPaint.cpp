// The pick box's look: background, the sunken box with the selected
// description, the caption beside it, and the pressed, disabled and focused
// variants. Paint reads every field afresh; the other parts of the unit only
// change fields and ask for a repaint.

#include <algorithm>
#include <cstdint>

#include "component/PickChar.h"
#include "component/PickCharPaint.h"

namespace pickchar {

namespace {

template <class Adjust>
TColor AdjustChannels(TColor color, Adjust adjust) {
    const TColor rgb = ColorToRGB(color);
    TColor result = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const long long channel = (rgb >> shift) & 0xFF;
        result |= static_cast<TColor>(std::clamp<long long>(adjust(channel), 0, 255)) << shift;
    }
    return result;
}

}  // namespace

TColor LightenColor(TColor color, int amount) {
    return AdjustChannels(color, [amount](long long channel) { return channel + amount; });
}

TColor DarkenColor(TColor color, int amount) {
    return AdjustChannels(color, [amount](long long channel) { return channel - amount; });
}

TRect CenteredBlockRect(TRect rect, const TRect& measured) {
    const auto dx = static_cast<int>((static_cast<long long>(measured.Right) - rect.Right) / 2);
    const auto dy = static_cast<int>((static_cast<long long>(measured.Bottom) - rect.Bottom) / 2);
    InflateRect(rect, dx, dy);
    return rect;
}

TColor FocusBrushColor(TColor color) {
    switch (color) {
        case clBlack:
        case clMaroon:
        case clGreen:
        case clOlive:
        case clNavy:
        case clPurple:
        case clTeal:
        case clBlue:
            return ~color & 0xFFFFFFu;
        default:
            return color;
    }
}

TRect TPickChar::BoxRect() const {
    if (FAlignment == taLeftJustify) return Rect(SatSub(Width(), FBoxWidth), 0, Width(), Height());
    return Rect(0, 0, FBoxWidth, Height());
}

TRect TPickChar::CaptionRect() const {
    if (FAlignment == taLeftJustify) return Rect(0, 0, SatSub(Width(), FBoxWidth), Height());
    return Rect(FBoxWidth, 0, Width(), Height());
}

void TPickChar::DrawCenteredText(TRect rect, const std::string& text, bool singleLine, int offset) {
    TCanvas& canvas = *Canvas();
    if (singleLine) {
        rect.Left = SatAdd(rect.Left, offset);
        rect.Top = SatAdd(rect.Top, offset);
        canvas.DrawText(text, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    // Measured 2 pixels narrower and lower than the rectangle, so the block
    // keeps a pixel of air on each side once centred.
    TRect measured = rect;
    measured.Right = SatSub(measured.Right, 2);
    measured.Bottom = SatSub(measured.Bottom, 2);
    canvas.DrawText(text, measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    rect = CenteredBlockRect(rect, measured);
    rect.Left = SatAdd(rect.Left, offset);
    rect.Top = SatAdd(rect.Top, offset);
    canvas.DrawText(text, rect, DT_WORDBREAK | DT_EXPANDTABS);
}

void TPickChar::Paint() {
    // A box enabled since its last paint may still be marked disabled. In a
    // designer it never becomes pkDisabled, though it looks disabled.
    if (!Enabled() && !ComponentState().Contains(TComponentStateItem::csDesigning)) {
        FPressState = pkDisabled;
    } else if (FPressState == pkDisabled) {
        FPressState = pkIdle;
    }

    TCanvas& canvas = *Canvas();
    TRect box = BoxRect();
    TRect caption = CaptionRect();

    // Background; while pressed the box keeps it, so it looks pushed in.
    // The box and the caption's rectangle cover the control between them
    // (one of them is empty when the box is as wide as the control or
    // wider), so each pixel is filled once.
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas.FillRect(caption);
    if (FPressState != pkPressed) canvas.Brush()->SetColor(FBoxColor);
    canvas.FillRect(box);

    // Bevel: Frame3D leaves `box` as the interior; the inner lines then
    // cover every pixel of its second ring.
    Frame3D(canvas, box, clBtnShadow, clBtnHighlight, FBevelWidth);
    const int l = box.Left;
    const int t = box.Top;
    const int r = box.Right;
    const int b = box.Bottom;
    const int outerLeft = SatSub(l, FBevelWidth);
    canvas.Pen()->SetStyle(TPenStyle::psSolid);
    canvas.Pen()->SetColor(cl3DDkShadow);
    canvas.Polyline({{SatSub(l, 1), b}, {SatSub(l, 1), SatSub(t, 1)}, {r, SatSub(t, 1)}});
    canvas.Pen()->SetColor(clBtnFace);
    canvas.Polyline({{r, SatSub(t, 1)}, {r, b}, {outerLeft, b}});

    // The description: one line, '&' drawn as itself, clipped to the
    // interior (a narrow list can hold a wide description).
    if (Listed(FSelChar) && !Item(FSelChar).empty()) {
        const std::string& description = Item(FSelChar);
        canvas.Font()->Assign(*FBoxFont);
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        if (Enabled()) {
            DrawCenteredText(box, description, true, 0);
        } else {
            canvas.Font()->SetColor(LightenColor(FBoxColor, 128));
            DrawCenteredText(box, description, true, 1);
            canvas.Font()->SetColor(DarkenColor(FBoxColor, 128));
            DrawCenteredText(box, description, true, 0);
        }
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    }

    // The focus outline; the caption is laid out inside it.
    if (Enabled() && Focused()) {
        InflateRect(caption, -1, -1);
        canvas.Brush()->SetColor(FocusBrushColor(Color()));
        canvas.DrawFocusRect(caption);
    }

    if (!Caption().empty()) {
        canvas.Font()->Assign(*Font());
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        if (Enabled()) {
            DrawCenteredText(caption, Caption(), false, 0);
        } else {
            canvas.Font()->SetColor(LightenColor(Color(), 128));
            DrawCenteredText(caption, Caption(), false, 1);
            canvas.Font()->SetColor(DarkenColor(Color(), 128));
            DrawCenteredText(caption, Caption(), false, 0);
        }
    }
}

}  // namespace pickchar
