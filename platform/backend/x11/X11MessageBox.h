/*
 * Declares a message window that receives its own window's events. A key, a mouse press or a close
 * request only sets FDone; the window itself lives until this object is destroyed, so the owner
 * has to watch Done.
 */
#pragma once
// The window of ReportError: the text on the button face, closed by a
// click, a key or the window manager's close.

#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Window.h"

namespace pickchar {

class TX11Connection;

class TX11MessageBox final : public TWindowEvents {
public:
    TX11MessageBox(TX11Connection& connection, std::string_view title, std::string_view text);
    // The window reports its events to this very object by reference, so the object must stay
    // where it was built.
    TX11MessageBox(const TX11MessageBox&) = delete;
    TX11MessageBox& operator=(const TX11MessageBox&) = delete;

    bool Done() const { return FDone; }
    const std::string& Text() const { return FText; }
    TX11Window& Window() { return *FWindow; }
    // An X window id rather than a pointer, so it cannot dangle if that window is destroyed
    // meanwhile; 0 means there was none.
    unsigned long ReturnFocusTo() const { return FReturnFocus; }

    void Key(std::shared_ptr<const TNativeKey> key) override {
        // Only a translation of kind Down closes the box; other kinds leave it open.
        if (FWindow->TranslateKey(*key).Kind == TKeyTranslation::TKind::Down) FDone = true;
    }
    void MouseDown(TMouseButton, TShiftState, TPoint, bool) override { FDone = true; }
    void MouseUp(TMouseButton, TShiftState, TPoint) override {}
    void MouseMove(TShiftState, TPoint) override {}
    void MouseLeave() override {}
    void FocusIn() override {}
    void FocusOut() override {}
    void CloseRequested() override { FDone = true; }
    // The back buffer still holds the picture, so copying the exposed part is enough. A new size
    // or scale needs a full Paint instead.
    void Exposed(const TRect& rect) override { FWindow->Present(rect); }
    void Resized(int, int) override { Paint(); }
    void ScaleChanged() override { Paint(); }

private:
    static constexpr int Margin = 12;
    static constexpr int TextWidth = 360;
    static constexpr const char* Note = "Click or press a key to close this message.";
    void Paint();

    // The wrapped text's height in logical units, measured once in the constructor and not again
    // on a resize.
    int FTextHeight = 0;

    std::string FText;
    std::unique_ptr<TX11Window> FWindow;
    unsigned long FReturnFocus = 0;
    bool FDone = false;
};

}  // namespace pickchar
