/*
 * Shows hint text in a native popup window that is created at the first ActivateHint and reused
 * afterwards. ActivateHint measures the text, places the window, paints into its back buffer and
 * then shows and presents it. The window reports its events to TSink, which cancels the hint
 * through the application on a mouse press or a change of scale.
 */
#include "platform/controls/HintWindow.h"

#include "platform/controls/Application.h"

namespace pickchar {

class THintWindow::TSink : public TWindowEvents {
public:
    explicit TSink(THintWindow& hint) : FHint(hint) {}
    void Key(std::shared_ptr<const TNativeKey>) override {}
    void MouseDown(TMouseButton, TShiftState, TPoint, bool) override {
        if (Application != nullptr) Application->CancelHint();
    }
    void MouseUp(TMouseButton, TShiftState, TPoint) override {}
    void MouseMove(TShiftState, TPoint) override {}
    void MouseLeave() override {}
    void FocusIn() override {}
    void FocusOut() override {}
    void CloseRequested() override {}
    // Copies from the back buffer without painting again. FWindow is still null while
    // CreateNativeWindow runs, hence the test.
    void Exposed(const TRect& rect) override {
        if (FHint.FWindow != nullptr) FHint.FWindow->Present(rect);
    }
    void Resized(int, int) override {}
    // Drawn for the old scale; shown again at the next pause.
    void ScaleChanged() override {
        if (Application != nullptr) Application->CancelHint();
    }

private:
    THintWindow& FHint;
};

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner), FSink(std::make_unique<TSink>(*this)) {
    SetColor(clInfoBk);
    Font()->SetColor(clInfoText);
}

// Defined here, where TSink is complete, as its unique_ptr requires. FWindow is declared after
// FSink and so is destroyed first, while the sink it reports to still exists.
THintWindow::~THintWindow() = default;

void THintWindow::ActivateHint(TPoint screenPos, const std::string& text) {
    SetText(text);
    TRect r = Rect(0, 0, 300, 0);
    {
        // The block ends the measuring context before PaintControl attaches the same canvas to the
        // back buffer.
        const TCanvasDC screen(*Canvas());
        Canvas()->Font()->Assign(*Font());
        Canvas()->DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    // Room for the margins Paint leaves, 4 at each side and 2 above and below: text of 100 by 16
    // makes a window of 108 by 20.
    const int w = SatAdd(r.Width(), 8);
    const int h = SatAdd(r.Height(), 4);
    SetBounds(screenPos.X, screenPos.Y, w, h);
    // A hint taller than a window can be shows what fits.
    const TRect bounds = LimitWindowBounds(screenPos.X, screenPos.Y, w, h, Backend().Scale());
    if (FWindow == nullptr) {
        TNativeWindowParams params;
        params.Popup = true;
        params.Bounds = bounds;
        FWindow = Backend().CreateNativeWindow(params, *FSink);
    } else {
        FWindow->SetBounds(bounds);
    }
    const TRect client = Rect(0, 0, bounds.Width(), bounds.Height());
    TDeviceContext target(&FWindow->BackBuffer(), TPoint{0, 0}, client);
    PaintControl(&target);
    FWindow->Show();
    FWindow->Present(client);
}

// Only hides the window; the next ActivateHint moves and shows the same one.
void THintWindow::ReleaseHandle() {
    if (FWindow != nullptr) FWindow->Hide();
}

bool THintWindow::IsShown() const { return FWindow != nullptr && FWindow->IsShown(); }

void THintWindow::Paint() {
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    c.Brush()->SetColor(Color());
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.FillRect(r);
    c.Pen()->SetColor(clBlack);
    c.Polyline({{0, 0}, {r.Right - 1, 0}, {r.Right - 1, r.Bottom - 1}, {0, r.Bottom - 1}, {0, 0}});
    c.Font()->Assign(*Font());
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    TRect text = Rect(4, 2, r.Right - 4, r.Bottom - 2);
    c.DrawText(Text(), text, DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace pickchar
