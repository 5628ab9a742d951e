#pragma once
// The window of ReportError, which every backend with a screen shows the
// same way: the text on the button face with a note under it, closed by a
// click, a key or the window manager's close. The backend makes the native
// window from the parameters given, with whatever its window system needs
// for a dialog, and hands it over.

#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"

namespace pickchar {

class TMessageBox : public TWindowEvents {
public:
    explicit TMessageBox(std::string_view text);
    TMessageBox(const TMessageBox&) = delete;
    TMessageBox& operator=(const TMessageBox&) = delete;

    // The window to make: titled, sized for the text, centred on a screen
    // of the given logical size.
    TNativeWindowParams Params(std::string_view title, TSize screen) const;
    // Paints the window made from Params, shows it and asks for the focus.
    void Open(std::unique_ptr<TNativeWindow> window);

    bool Done() const { return FDone; }
    const std::string& Text() const { return FText; }
    TNativeWindow& Window() { return *FWindow; }

    void Key(std::shared_ptr<const TNativeKey> key) override {
        if (FWindow->TranslateKey(*key).Kind == TKeyTranslation::TKind::Down) FDone = true;
    }
    void MouseDown(TMouseButton, TShiftState, TPoint, bool) override { FDone = true; }
    void MouseUp(TMouseButton, TShiftState, TPoint) override {}
    void MouseMove(TShiftState, TPoint) override {}
    void MouseLeave() override {}
    void FocusIn() override {}
    void FocusOut() override {}
    void CloseRequested() override { FDone = true; }
    void Exposed(const TRect& rect) override { FWindow->Present(rect); }
    void Resized(int, int) override { Paint(); }
    void ScaleChanged() override { Paint(); }

private:
    static constexpr int Margin = 12;
    static constexpr int TextWidth = 360;
    static constexpr const char* Note = "Click or press a key to close this message.";
    void Paint();

    std::string FText;
    int FTextHeight = 0;
    TSize FSize;
    std::unique_ptr<TNativeWindow> FWindow;
    bool FDone = false;
};

}  // namespace pickchar
