#include "platform/backend/x11/X11MessageBox.h"

#include <algorithm>

#include "platform/graphics/Graphics.h"
#include "platform/backend/x11/X11Connection.h"

namespace pickchar {

TX11MessageBox::TX11MessageBox(TX11Connection& connection, std::string_view title, std::string_view text)
    : FText(text) {
    if (connection.Focused() != nullptr) FReturnFocus = connection.Focused()->Id();
    TRect textRect = Rect(0, 0, TextWidth, 0);
    TRect noteRect = Rect(0, 0, TextWidth, 0);
    {
        TCanvas canvas;
        const TCanvasDC screen(canvas);
        canvas.DrawText(FText, textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        canvas.DrawText(Note, noteRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    FTextHeight = textRect.Height();
    const int width = std::max(textRect.Width(), noteRect.Width()) + 2 * Margin;
    const int height = FTextHeight + Margin + noteRect.Height() + 2 * Margin;
    const TSize screenSize = connection.ScreenSize();
    TNativeWindowParams params;
    params.Title = std::string(title);
    const int left = std::max(0, (screenSize.cx - width) / 2);
    const int top = std::max(0, (screenSize.cy - height) / 2);
    params.Bounds = Rect(left, top, left + width, top + height);
    FWindow = connection.CreateWindow(params, *this);
    XChangeProperty(connection.Dpy(), FWindow->Id(), connection.NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&connection.NET_WM_WINDOW_TYPE_DIALOG), 1);
    Paint();
    FWindow->Show();
    FWindow->RequestFocus();
}

void TX11MessageBox::Paint() {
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
