#pragma once
// One window on a Wayland surface: a toplevel (its role and title bar from
// WaylandDecorations) or, for a hint, a popup placed against a toplevel of
// the program; the back buffer put on the surface through shared-memory
// buffers, damage and all; its scale; and the input the seat routes to it.
//
// The one place where geometry crosses between logical pixels and the
// compositor's: what the layer gives and gets (bounds, presented
// rectangles, pointer positions, sizes) is logical; the buffer is device
// pixels, and the surface's own coordinates are the compositor's units
// (TSurfaceGeometry). A form's Left and Top cannot place a Wayland window:
// the compositor places toplevels, and they stay what the form says.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/backend/Backend.h"
#include "platform/backend/KeyTranslations.h"
#include "platform/backend/wayland/WaylandBuffers.h"
#include "platform/backend/wayland/WaylandDecorations.h"
#include "platform/backend/wayland/WaylandKeyboard.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/graphics/Surface.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandConnection;

class TWaylandWindow final : public TNativeWindow, private TWaylandToplevelEvents {
public:
    TWaylandWindow(TWaylandConnection& connection, const TNativeWindowParams& params, TWindowEvents& events);
    ~TWaylandWindow() override;
    TWaylandWindow(const TWaylandWindow&) = delete;
    TWaylandWindow& operator=(const TWaylandWindow&) = delete;

    TDeviceScale Scale() const override { return FScale; }
    void SetTitle(const std::string& title) override;
    void SetBounds(const TRect& bounds) override;
    void Show() override;
    void Hide() override;
    bool IsShown() const override { return FShown; }
    void RequestFocus() override;
    TSurface& BackBuffer() override { return FBackBuffer; }
    void Present(const TRect& rect) override;
    TKeyTranslation TranslateKey(const TNativeKey& key) override;
    // Text input (WaylandTextInput) while the form enables it; keys come
    // straight from the keyboard otherwise.
    void SetInputMethodEnabled(bool enabled) override;
    std::string EndComposition() override;
    void SetCompositionSpot(const TRect& caret) override;

    wl_surface* Surface() const { return FSurface; }
    bool Popup() const { return FPopup; }
    bool Active() const { return FActive; }
    const TRect& Bounds() const { return FBounds; }
    const TSurfaceGeometry& Geometry() const { return FGeometry; }
    // Shown as a toplevel: the parent a popup names.
    xdg_surface* ToplevelXdgSurface() const;
    // Shown and not yet configured, or holding a frame it could not commit.
    bool AwaitsCommit() const;
    // Commits the damage gathered since the last frame, if the surface may.
    // Present only gathers: the connection commits before it reads or
    // waits, so that all one paint presented goes in one frame.
    void Commit();

    // From the seat.
    void PointerEntered(double x, double y, TShiftState shift);
    void PointerMoved(double x, double y, TShiftState shift);
    void PointerLeft();
    void ButtonChanged(TMouseButton button, bool pressed, std::uint32_t time, TShiftState shift);
    void KeyboardEntered();
    void KeyboardLeft();
    std::uint64_t FocusEpoch() const { return FHeld.Epoch(); }
    void KeyArrived(std::shared_ptr<const TWaylandKey> key) { FEvents.Key(std::move(key)); }

    // From the seat's text input.
    bool TextInputWanted() const { return FInputMethodEnabled && !FPopup; }
    // The caret the form last gave, in the surface's coordinates.
    std::optional<TRect> CaretOnSurface() const;
    // What the form was told is composed.
    const TComposition& Composition() const { return FComposition; }
    TComposition TakeComposition() { return std::exchange(FComposition, {}); }
    void TextInputDone(const TTextInputDone& done);

    // An output's scale changed or an output went away.
    void OutputsChanged();
    // The parent of this popup is going: the popup goes first.
    void ParentGoing(const TWaylandWindow& parent);
    // The connection goes first: the Wayland objects go with it.
    void Orphan();

private:
    TSize Configure(TSize suggested, bool activated) override;
    void SetActive(bool active);
    void Configured() override;
    void CloseRequested() override { FEvents.CloseRequested(); }

    static void SurfaceEnter(void* data, wl_surface*, wl_output* output);
    static void SurfaceLeave(void* data, wl_surface*, wl_output* output);
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    static void PreferredBufferScale(void* data, wl_surface*, int32_t factor);
    static void PreferredBufferTransform(void*, wl_surface*, uint32_t);
#endif
    static const wl_surface_listener SurfaceListener;
    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale);
    static const wp_fractional_scale_v1_listener FractionalListener;
    static void PopupSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static const xdg_surface_listener PopupSurfaceListener;
    static void PopupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t);
    static void PopupDone(void* data, xdg_popup*);
    static void PopupRepositioned(void*, xdg_popup*, uint32_t);
    static const xdg_popup_listener PopupListener;
    static void ActivationDone(void* data, xdg_activation_token_v1* token, const char* text);
    static const xdg_activation_token_v1_listener ActivationListener;

    // The compositor's scale of the surface, from what it said last.
    TCompositorScale CompositorScale() const;
    // Brings the device scale, the back buffer and the surface's geometry
    // up to date; tells the form when the device scale changed.
    void UpdateScale();
    // The geometry for the bounds and scale; `commit` shows the back buffer
    // at once, as it stands (not when the form paints it anew).
    void ApplyGeometry(bool commit);
    void ShowPopup();
    void DropRole();
    void Activate();
    TPoint LogicalAt(double x, double y) const;

    TWaylandConnection* FConnection;
    TWindowEvents& FEvents;
    TDeviceScale FScale;
    TSurface FBackBuffer;
    std::string FTitle;
    TRect FBounds;  // logical
    bool FPopup = false;
    bool FShown = false;
    bool FActive = false;
    bool FFocusWanted = false;

    wl_surface* FSurface = nullptr;
    wp_viewport* FViewport = nullptr;
    wp_fractional_scale_v1* FFractional = nullptr;
    std::unique_ptr<TWaylandToplevel> FToplevel;
    xdg_surface* FPopupSurface = nullptr;
    xdg_popup* FPopupRole = nullptr;
    TWaylandWindow* FParent = nullptr;  // of a popup shown
    xdg_activation_token_v1* FActivationToken = nullptr;

    // The outputs the surface is on, and what the compositor prefers.
    std::set<const wl_output*> FOutputs;
    std::optional<int> FPreferredBufferScale;
    std::optional<std::uint32_t> FPreferredFraction;
    TSurfaceGeometry FGeometry;
    TSurfaceGeometry FCommittedGeometry;  // what the compositor was told
    bool FConfigured = false;
    bool FMustCommit = false;  // a configure was acknowledged
    bool FResized = false;     // by the compositor, to be told on Configured
    std::optional<bool> FActivated;  // by the compositor, to be told on Configured
    TRect FDamage;             // device pixels presented since the last frame
    TWaylandBuffers FBuffers;

    TClickTracker FClicks;
    std::optional<TPoint> FPointer;  // logical, while the pointer is in
    THeldKeys FHeld;

    bool FInputMethodEnabled = false;
    std::optional<TRect> FCaret;  // logical
    TComposition FComposition;
};

}  // namespace pickchar
