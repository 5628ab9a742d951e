#pragma once
// One top-level X window: its hints, title and bounds, the back buffer put
// on the screen, and the mouse, focus, expose and structure events of it.
// Its keys go to its keyboard.
//
// The one place where geometry crosses between logical and device pixels:
// what the layer gives and gets (bounds, presented and exposed rectangles,
// pointer positions, sizes) is logical; what goes on the wire (position
// and size hints, the window's geometry, XPutImage) is device pixels, the
// connection's scale times as many.

#include <memory>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Keyboard.h"
#include "platform/backend/x11/X11Translations.h"
#include "platform/graphics/Surface.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

class TX11Connection;

class TX11Window final : public TNativeWindow {
public:
    TX11Window(TX11Connection& connection, const TNativeWindowParams& params, TWindowEvents& events);
    ~TX11Window() override;
    TX11Window(const TX11Window&) = delete;
    TX11Window& operator=(const TX11Window&) = delete;

    void SetTitle(const std::string& title) override;
    void SetBounds(const TRect& bounds) override;
    void Show() override;
    void Hide() override;
    bool IsShown() const override { return FShown; }
    void RequestFocus() override;
    TDeviceScale Scale() const override { return FScale; }
    TSurface& BackBuffer() override { return FBackBuffer; }
    void Present(const TRect& rect) override;
    TKeyTranslation TranslateKey(const TNativeKey& key) override { return FKeyboard->Translate(key); }
    void SetInputMethodEnabled(bool enabled) override { FKeyboard->SetInputMethodEnabled(enabled); }
    std::string EndComposition() override { return FKeyboard->EndComposition(); }
    // The caret's bottom left, where text drawn at the spot has its baseline.
    void SetCompositionSpot(const TRect& caret) override {
        FKeyboard->SetCompositionSpot(FScale.Edge(caret.Left), FScale.Edge(caret.Bottom));
    }

    Window Id() const { return FWindow; }
    bool HasFocus() const { return FHasFocus; }
    // Shown, and holding a presented picture until MapNotify comes.
    bool AwaitsMap() const { return FShown && !FMapped && !FPresentOnMap.IsEmpty(); }
    void HandleEvent(XEvent& event);
    // The display's density changed: the same logical geometry at another
    // device scale, a resize on the wire and everything painted again.
    void SetScale(TDeviceScale scale);
    // The connection goes first: the X resources go with it.
    void Orphan();
    // For the input methods the connection opened; nothing for hint windows.
    void CreateInputContext();
    // The server's helper made the window's context, which needs `events`;
    // the helper ended; a key it handed back, text it committed.
    void ServerContextMade(long events, bool made);
    void ServerGone() { FKeyboard->ServerGone(); }
    void KeyHandedBack(const XKeyEvent& key) { FKeyboard->KeyHandedBack(key); }
    void TextCommitted(std::string text) { FKeyboard->TextCommitted(std::move(text)); }
    void TakenLate() { FKeyboard->TakenLate(); }
    void PreeditChanged(const TComposition& composition) { FKeyboard->PreeditChanged(composition); }

private:
    void WriteTitle();
    void WriteNormalHints();
    // The window's position on the wire, in device pixels.
    TPoint DeviceOrigin() const;
    // Brings the back buffer and the window on the wire to FBounds at FScale.
    void ApplyBounds();
    // Puts a device rectangle of the back buffer on the window.
    void PresentDevice(const TRect& device);
    void TryFocus();
    void ButtonChanged(const XButtonEvent& button, bool pressed);
    void PointerMoved(XEvent& event);
    void Exposed(const XExposeEvent& expose);
    void Mapped();
    void FocusChanged(const XFocusChangeEvent& focus);
    void Configured(const XConfigureEvent& configure);

    TX11Connection* FConnection;
    TWindowEvents& FEvents;
    TDeviceScale FScale;
    TSurface FBackBuffer;
    Window FWindow = 0;
    GC FGC = nullptr;                      // with DirectPixels
    cairo_surface_t* FXSurface = nullptr;  // otherwise: cairo converts the pixels
    std::string FTitle;
    TRect FBounds;    // logical
    int FWidth = 1;   // the client area in device pixels
    int FHeight = 1;
    bool FPopup = false;
    bool FShown = false;
    bool FMapped = false;
    bool FFocusPending = false;
    bool FHasFocus = false;
    TClickTracker FClicks;
    TX11ResizeAnswers FResizes;
    // What was presented before the window was mapped, when the server
    // dropped it; shown on MapNotify, for windows (hints) that paint once
    // and ignore Exposed. Device pixels.
    TRect FPresentOnMap;
    // What MapNotify showed (device pixels), and the request that showed
    // it: the Expose events the map caused were queued before that request
    // and ask for no more than it put there.
    TRect FShownOnMap;
    unsigned long FShownOnMapSerial = 0;
    std::unique_ptr<TX11Keyboard> FKeyboard;  // made once the window's id exists
    // What the input contexts want selected beside the window's own events.
    long FContextEvents = 0;
};

}  // namespace pickchar
