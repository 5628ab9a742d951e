/*
 * Measures a message and its note, sizes a window to fit them, and paints both into that window's
 * back buffer. The sizes are worked out once in the constructor, before there is a window; Params
 * and Paint both rely on them. Open must come before anything that reaches the window, since the
 * event handlers use it without a check.
 */
#include "platform/backend/MessageBox.h"

#include <algorithm>

#include "platform/graphics/Graphics.h"

namespace pickchar {

TMessageBox::TMessageBox(std::string_view text) : FText(text) {
    TRect textRect = Rect(0, 0, TextWidth, 0);
    TRect noteRect = Rect(0, 0, TextWidth, 0);
    {
        // DT_CALCRECT only measures, growing the rectangles from zero height; nothing is drawn.
        TCanvas canvas;
        const TCanvasDC screen(canvas);
        canvas.DrawText(FText, textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        canvas.DrawText(Note, noteRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    FTextHeight = textRect.Height();
    // Margins surround the box and one more separates text from note: heights of 40 and 16 give 40
    // + 12 + 16 + 24 = 92.
    FSize = TSize{std::max(textRect.Width(), noteRect.Width()) + 2 * Margin,
                  FTextHeight + Margin + noteRect.Height() + 2 * Margin};
}

TNativeWindowParams TMessageBox::Params(std::string_view title, TSize screen) const {
    TNativeWindowParams params;
    params.Title = std::string(title);
    // A box larger than the screen starts at 0, keeping its top left corner visible.
    const int left = std::max(0, (screen.cx - FSize.cx) / 2);
    const int top = std::max(0, (screen.cy - FSize.cy) / 2);
    params.Bounds = Rect(left, top, left + FSize.cx, top + FSize.cy);
    return params;
}

void TMessageBox::Open(std::unique_ptr<TNativeWindow> window) {
    FWindow = std::move(window);
    // Painted before it is shown, so the first exposure has finished content to present.
    Paint();
    FWindow->Show();
    FWindow->RequestFocus();
}

void TMessageBox::Paint() {
    TSurface& surface = FWindow->BackBuffer();
    const TRect bounds = surface.LogicalBounds();
    TDeviceContext dc(&surface, TPoint{0, 0}, bounds);
    TCanvas canvas;
    const TCanvasDC attached(canvas, &dc);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(bounds);
    canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    canvas.Font()->SetColor(clBtnText);
    TRect textRect = Rect(Margin, Margin, bounds.Right - Margin, Margin + FTextHeight);
    canvas.DrawText(FText, textRect, DT_WORDBREAK | DT_NOPREFIX);
    canvas.Font()->SetColor(clGrayText);
    TRect noteRect = Rect(Margin, textRect.Bottom + Margin, bounds.Right - Margin, bounds.Bottom - Margin);
    canvas.DrawText(Note, noteRect, DT_WORDBREAK | DT_NOPREFIX);
    FWindow->Present(bounds);
}

}  // namespace pickchar
