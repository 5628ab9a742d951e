/*
 * Drives one window's surface from creation through its role, its configure events and its frames
 * to teardown, and passes input on to TWindowEvents. Show gives the surface a role, the first
 * configure lets frames through, and DropRole takes both back. Present only gathers damage in
 * device pixels; Commit copies it to a free buffer and sends it with any new geometry. Scale hints
 * and output changes meet in UpdateScale, which recomputes the geometry. Orphan clears
 * FConnection, which many methods test, so the object can outlive its surface.
 */
#include "platform/backend/wayland/WaylandWindow.h"

#include <algorithm>
#include <climits>

#include "platform/backend/wayland/WaylandConnection.h"
#include "platform/backend/wayland/WaylandSeat.h"
#include "platform/backend/wayland/WaylandTextInput.h"

namespace pickchar {

// Where the headers lack the preferred scale event, the scale comes from the fractional-scale
// object or from the outputs the surface has entered.
const wl_surface_listener TWaylandWindow::SurfaceListener = {
    .enter = &TWaylandWindow::SurfaceEnter,
    .leave = &TWaylandWindow::SurfaceLeave,
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    .preferred_buffer_scale = &TWaylandWindow::PreferredBufferScale,
    .preferred_buffer_transform = &TWaylandWindow::PreferredBufferTransform,
#endif
};
const wp_fractional_scale_v1_listener TWaylandWindow::FractionalListener = {
    .preferred_scale = &TWaylandWindow::PreferredScale,
};
const xdg_surface_listener TWaylandWindow::PopupSurfaceListener = {
    .configure = &TWaylandWindow::PopupSurfaceConfigure,
};
const xdg_popup_listener TWaylandWindow::PopupListener = {
    .configure = &TWaylandWindow::PopupConfigure,
    .popup_done = &TWaylandWindow::PopupDone,
    .repositioned = &TWaylandWindow::PopupRepositioned,
};
const xdg_activation_token_v1_listener TWaylandWindow::ActivationListener = {
    .done = &TWaylandWindow::ActivationDone,
};

// The surface gets no role here, so nothing can appear before Show.
TWaylandWindow::TWaylandWindow(TWaylandConnection& connection, const TNativeWindowParams& params,
                               TWindowEvents& events)
    : FConnection(&connection),
      FEvents(events),
      FScale(connection.Scale()),
      FBackBuffer(WindowDeviceSide(FScale, params.Bounds.Width()), WindowDeviceSide(FScale, params.Bounds.Height())),
      FTitle(params.Title),
      FBounds(params.Bounds),
      FPopup(params.Popup),
      FBuffers(connection.Shm()) {
    FBackBuffer.SetScale(FScale);
    FSurface = wl_compositor_create_surface(connection.Compositor());
    wl_surface_add_listener(FSurface, &SurfaceListener, this);
    if (connection.Viewporter() != nullptr) {
        FViewport = wp_viewporter_get_viewport(connection.Viewporter(), FSurface);
        // A fractional scale is asked for only along with a viewport, since a whole buffer scale
        // cannot in general express the surface size that a fraction leads to.
        if (connection.FractionalScale() != nullptr) {
            FFractional = wp_fractional_scale_manager_v1_get_fractional_scale(connection.FractionalScale(), FSurface);
            wp_fractional_scale_v1_add_listener(FFractional, &FractionalListener, this);
        }
    }
    // Commit gives up when no buffer is free and leaves its damage in place; this call is what
    // tries it again.
    FBuffers.OnReleased = [this] { Commit(); };
    FGeometry = SurfaceGeometry(TSize{FBounds.Width(), FBounds.Height()}, FScale, CompositorScale(),
                                FViewport != nullptr);
    connection.WindowCreated(*this);
}

// A null connection means Orphan has already run and there is nothing left to release.
TWaylandWindow::~TWaylandWindow() {
    if (FConnection == nullptr) return;
    FConnection->WindowDestroyed(*this);
    Orphan();
}

// The role, the viewport and the fractional-scale object go before the surface they belong to.
// DropRole still needs FConnection for the list of windows, so that is cleared last; a second call
// then returns at once.
void TWaylandWindow::Orphan() {
    if (FConnection == nullptr) return;
    DropRole();
    if (FActivationToken != nullptr) xdg_activation_token_v1_destroy(FActivationToken);
    FActivationToken = nullptr;
    if (FFractional != nullptr) wp_fractional_scale_v1_destroy(FFractional);
    if (FViewport != nullptr) wp_viewport_destroy(FViewport);
    FFractional = nullptr;
    FViewport = nullptr;
    FBuffers.Clear();
    wl_surface_destroy(FSurface);
    FSurface = nullptr;
    FConnection = nullptr;
}

// The title is kept even without a toplevel, as Show hands it to the next one.
void TWaylandWindow::SetTitle(const std::string& title) {
    if (title == FTitle) return;
    FTitle = title;
    if (FToplevel != nullptr) FToplevel->SetTitle(FTitle);
}

void TWaylandWindow::SetBounds(const TRect& bounds) {
    if (bounds == FBounds) return;
    const bool moved = bounds.Left != FBounds.Left || bounds.Top != FBounds.Top;
    FBounds = bounds;
    // No commit here: the new size goes out with the next frame, and the pixels for it may not be
    // painted yet.
    ApplyGeometry(false);
    // A popup is placed when it is made: one that moves is made anew.
    if (FPopup && moved && FPopupRole != nullptr) {
        // FShown stays set while DropRole clears FConfigured, so the new popup draws nothing until
        // its own first configure, which then damages the whole buffer.
        DropRole();
        ShowPopup();
    }
}

// --- Scale and geometry -----------------------------------------------------------------

TCompositorScale TWaylandWindow::CompositorScale() const {
    // The most exact hint wins: the fraction, then the preferred whole scale, then the outputs.
    if (FPreferredFraction && FFractional != nullptr) return TCompositorScale::Fraction(*FPreferredFraction);
    if (FPreferredBufferScale) return TCompositorScale::Whole(*FPreferredBufferScale);
    if (FConnection == nullptr) return {};
    // Before the surface has entered an output, the largest scale there is serves as the guess.
    if (FOutputs.empty()) return TCompositorScale::Whole(FConnection->Outputs().LargestScale());
    std::vector<int> scales;
    for (const wl_output* output : FOutputs) scales.push_back(FConnection->Outputs().ScaleOf(output));
    return TCompositorScale::Whole(LargestOutputScale(scales));
}

void TWaylandWindow::UpdateScale() {
    if (FConnection == nullptr) return;
    // A chosen scale overrides the compositor's, which then changes only the size of the surface.
    const TDeviceScale scale = FConnection->ChosenScale().value_or(FollowingScale(CompositorScale()));
    if (scale == FScale) {
        // The compositor's scale alone changed: the same pixels on a
        // surface of another size.
        ApplyGeometry(true);
        return;
    }
    FScale = scale;
    FBackBuffer.SetScale(FScale);
    FClicks.Reset();
    // The back buffer has its new scale and size before ScaleChanged, so a handler that paints at
    // once paints into the right pixels.
    ApplyGeometry(false);
    FEvents.ScaleChanged();
}

// The back buffer is resized whenever its size differs. Pass `commit` as true only when the pixels
// are already right, as when the surface alone changes size; otherwise the new geometry waits in
// FGeometry until Commit finds it unlike FCommittedGeometry.
void TWaylandWindow::ApplyGeometry(bool commit) {
    const TSurfaceGeometry geometry = SurfaceGeometry(TSize{FBounds.Width(), FBounds.Height()}, FScale,
                                                      CompositorScale(), FViewport != nullptr);
    if (geometry.Device != TSize{FBackBuffer.Width(), FBackBuffer.Height()}) {
        FBackBuffer.Resize(geometry.Device.cx, geometry.Device.cy);
    }
    if (geometry == FGeometry) return;
    FGeometry = geometry;
    if (FToplevel != nullptr) FToplevel->SetSize(FGeometry.Surface);
    if (commit) Commit();
}

// --- Showing ----------------------------------------------------------------------------

void TWaylandWindow::Show() {
    // FShown is set before the role is made. A popup that finds no parent therefore counts as
    // shown but has no role, and AwaitsCommit leaves it out.
    if (FShown) return;
    FShown = true;
    FClicks.Reset();
    if (FConnection == nullptr) return;
    // A buffer attached before the first configure is a protocol error, so Commit is held back
    // until Configured sets this again.
    FConfigured = false;
    FBuffers.Clear();
    if (FPopup) {
        ShowPopup();
    } else {
        FToplevel = FConnection->Decorations().Create(FSurface, *this, FTitle, FGeometry.Surface);
    }
    FConnection->WindowShown(*this);
}

void TWaylandWindow::Hide() {
    if (!FShown) return;
    FShown = false;
    // A focus request still waiting for a configure must not come to life at the next Show.
    FFocusWanted = false;
    if (FConnection == nullptr) return;
    DropRole();
}

// The popup's place is its bounds' offset from its parent's, both of which
// the layer keeps in the same screen coordinates; the compositor moves it
// where it fits.
void TWaylandWindow::ShowPopup() {
    TWaylandWindow* parent = FConnection->PopupParent();
    // Without a parent that has an xdg_surface the popup gets no role, and no configure will
    // follow.
    if (parent == nullptr || parent->ToplevelXdgSurface() == nullptr) return;
    FParent = parent;
    const TSurfaceGeometry& within = parent->Geometry();
    // The positioner counts in the parent's surface units, so the parent's scale and geometry
    // convert the offset, not the popup's own. With a parent at scale 2 and two device pixels a
    // unit, 30 logical pixels become 60 device pixels and then 30 units.
    const TPoint offset = within.SurfaceOf(
        TPoint{parent->Scale().Edge(FBounds.Left - parent->Bounds().Left), parent->Scale().Edge(FBounds.Top - parent->Bounds().Top)});
    // The anchor lies within the parent's window; the rest is an offset.
    const TPoint anchor{std::clamp(offset.X, 0, std::max(0, within.Surface.cx - 1)),
                        std::clamp(offset.Y, 0, std::max(0, within.Surface.cy - 1))};
    xdg_positioner* positioner = xdg_wm_base_create_positioner(FConnection->WmBase());
    xdg_positioner_set_size(positioner, FGeometry.Surface.cx, FGeometry.Surface.cy);
    xdg_positioner_set_anchor_rect(positioner, anchor.X, anchor.Y, 1, 1);
    // Together with the gravity below, this puts the popup's top left corner on the anchor, from
    // where it extends right and down.
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    // Anchor and remainder add up to the wanted offset: in a parent 400 units wide, 450 becomes
    // anchor 399 and offset 51, and -20 becomes anchor 0 and offset -20.
    xdg_positioner_set_offset(positioner, offset.X - anchor.X, offset.Y - anchor.Y);
    // A popup that does not fit may be turned over vertically or slid along either axis, but not
    // resized.
    xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
    FPopupSurface = xdg_wm_base_get_xdg_surface(FConnection->WmBase(), FSurface);
    xdg_surface_add_listener(FPopupSurface, &PopupSurfaceListener, this);
    FPopupRole = xdg_surface_get_popup(FPopupSurface, parent->ToplevelXdgSurface(), positioner);
    xdg_popup_add_listener(FPopupRole, &PopupListener, this);
    // The popup has taken over the positioner's values when it was created, so the positioner can
    // go.
    xdg_positioner_destroy(positioner);
    // This commit carries no buffer; it asks for the first configure, and the picture follows once
    // PopupSurfaceConfigure has acknowledged it.
    wl_surface_commit(FSurface);
}

// Unmaps the surface: its popups first, then its role, then its buffer.
void TWaylandWindow::DropRole() {
    // With no role there is nothing to undo, so repeated calls do no harm.
    if (FToplevel == nullptr && FPopupRole == nullptr) return;
    // The protocol wants child popups destroyed before their parent. The loop runs over a copy, so
    // a change to the connection's list meanwhile cannot upset it.
    for (TWaylandWindow* window : std::vector<TWaylandWindow*>(FConnection->Windows())) {
        if (window != this) window->ParentGoing(*this);
    }
    FToplevel.reset();
    // The role object has to go before the xdg_surface it was made from.
    if (FPopupRole != nullptr) xdg_popup_destroy(FPopupRole);
    if (FPopupSurface != nullptr) xdg_surface_destroy(FPopupSurface);
    FPopupRole = nullptr;
    FPopupSurface = nullptr;
    FParent = nullptr;
    // Committing without a buffer empties the surface; a new xdg_surface may not be made from one
    // that still has a buffer.
    wl_surface_attach(FSurface, nullptr, 0, 0);
    wl_surface_commit(FSurface);
    FConfigured = false;
    FMustCommit = false;
    FBuffers.Clear();
    // This comes last, so a FocusOut handler that calls back finds the role and the buffers
    // already cleared away.
    SetActive(false);
}

void TWaylandWindow::ParentGoing(const TWaylandWindow& parent) {
    if (FParent == &parent) DropRole();
}

xdg_surface* TWaylandWindow::ToplevelXdgSurface() const {
    return FToplevel != nullptr ? FToplevel->XdgSurface() : nullptr;
}

// This also holds while the first configure is still outstanding, though Commit would send nothing
// yet.
bool TWaylandWindow::AwaitsCommit() const {
    const bool hasRole = FToplevel != nullptr || FPopupRole != nullptr;
    return FShown && hasRole && (!FConfigured || !FDamage.IsEmpty() || FMustCommit);
}

// --- Configure and commit -------------------------------------------------------------

// A size the compositor asks for becomes the logical size that covers it;
// the form hears of it once the configuration is acknowledged.
TSize TWaylandWindow::Configure(TSize suggested, bool activated) {
    // A zero side leaves the size to the client, and the present surface size asks for no change.
    if (suggested.cx > 0 && suggested.cy > 0 && suggested != FGeometry.Surface) {
        const TSize device = FGeometry.DeviceOf(suggested);
        // For a window at scale 2 on an output of scale 1, 301 units are 301 device pixels, which
        // 151 logical ones cover. 302 units give 151 as well, so going from one to the other
        // reports no resize.
        const TRect logical = FScale.Covering(Rect(0, 0, device.cx, device.cy));
        if (logical.Right != FBounds.Width() || logical.Bottom != FBounds.Height()) {
            FBounds = pickchar::Bounds(FBounds.Left, FBounds.Top, logical.Right, logical.Bottom);
            ApplyGeometry(false);
            FResized = true;
        }
    }
    // Both this and FResized are only noted here; Configured acts on them. The size returned is
    // the one settled on, which may differ from the one suggested.
    FActivated = activated;
    return FGeometry.Surface;
}

void TWaylandWindow::Configured() {
    const bool first = !FConfigured;
    FConfigured = true;
    // An acknowledged configure takes effect with the next commit, so one must go out even when no
    // pixel has changed.
    FMustCommit = true;
    // The surface has no content yet, so the first frame must carry the whole buffer.
    if (first) FDamage = FBackBuffer.Bounds();
    // Resized comes before Commit so that what the form paints in answer can go into this frame.
    // The flag is cleared before the call, so a nested one does not report the size twice.
    if (std::exchange(FResized, false)) FEvents.Resized(FBounds.Width(), FBounds.Height());
    Commit();
    if (const auto activated = std::exchange(FActivated, std::nullopt)) SetActive(*activated);
    // A RequestFocus made before the first configure is carried out now, unless this configure has
    // already made the window active.
    if (first && FFocusWanted && !FActive) Activate();
    FFocusWanted = false;
}

// FActive changes before the event goes out, so a handler sees the new state and a repeated call
// ends here. Popups do not become active.
void TWaylandWindow::SetActive(bool active) {
    if (active == FActive || FPopup) return;
    FActive = active;
    FClicks.Reset();
    if (active) {
        FEvents.FocusIn();
    } else {
        FEvents.FocusOut();
    }
}

// The rectangle is in logical pixels and is cut to the back buffer, so nothing outside it is
// copied. It is sent only when Commit runs.
void TWaylandWindow::Present(const TRect& rect) {
    FDamage = UnionRect(FDamage, IntersectRect(FScale.Edges(rect), FBackBuffer.Bounds()));
}

// One frame: what changed since the last, copied into a free buffer and
// committed with its damage; the buffer scale or the viewport, when they
// changed, in the same commit as the buffer they describe.
void TWaylandWindow::Commit() {
    if (FConnection == nullptr || !FShown || !FConfigured) return;
    const bool newGeometry = FGeometry != FCommittedGeometry;
    // After a change of geometry the earlier frames no longer fit, so the whole buffer is sent.
    if (newGeometry) FDamage = FBackBuffer.Bounds();
    if (FDamage.IsEmpty() && !FMustCommit) return;
    wl_buffer* buffer = nullptr;
    if (!FDamage.IsEmpty()) {
        buffer = FBuffers.Take(FBackBuffer, FDamage);
        // Damage, FMustCommit and FCommittedGeometry are still untouched at this point, so the
        // retry sends the same frame in full.
        if (buffer == nullptr) return;  // again when a buffer is released
    }
    if (newGeometry) {
        // A surface bound at an older version does not know this request, and sending it would be
        // a protocol error.
        if (wl_surface_get_version(FSurface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
            wl_surface_set_buffer_scale(FSurface, FGeometry.BufferScale);
        }
        if (FViewport != nullptr) {
            // A destination of -1, -1 unsets the viewport, and the surface's size follows from the
            // buffer and its scale again.
            if (FGeometry.Viewport)
                wp_viewport_set_destination(FViewport, FGeometry.Surface.cx, FGeometry.Surface.cy);
            else
                wp_viewport_set_destination(FViewport, -1, -1);
        }
        FCommittedGeometry = FGeometry;
    }
    if (buffer != nullptr) {
        wl_surface_attach(FSurface, buffer, 0, 0);
        // FDamage is in buffer pixels, which only damage_buffer takes; the older request counts in
        // surface units, so there the whole surface is marked.
        if (wl_surface_get_version(FSurface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
            wl_surface_damage_buffer(FSurface, FDamage.Left, FDamage.Top, FDamage.Width(), FDamage.Height());
        else
            wl_surface_damage(FSurface, 0, 0, INT32_MAX, INT32_MAX);
    }
    wl_surface_commit(FSurface);
    FDamage = TRect{};
    FMustCommit = false;
}

// --- Focus ------------------------------------------------------------------------------

// A Wayland client cannot take the focus; it asks the compositor through
// xdg-activation, where offered, with the latest input event's serial.
void TWaylandWindow::RequestFocus() {
    if (FPopup || !FShown || FConnection == nullptr || FActive) return;
    // The surface has no content to activate yet; Configured takes the request up.
    if (!FConfigured) {
        FFocusWanted = true;
        return;
    }
    Activate();
}

void TWaylandWindow::Activate() {
    // One token is pending at a time, and without xdg-activation the request comes to nothing.
    if (FConnection->Activation() == nullptr || FActivationToken != nullptr) return;
    FActivationToken = xdg_activation_v1_get_activation_token(FConnection->Activation());
    xdg_activation_token_v1_add_listener(FActivationToken, &ActivationListener, this);
    // A serial of 0 means that no input event has come yet; the token is then requested without
    // one.
    if (TWaylandSeat* seat = FConnection->Seat(); seat != nullptr && seat->LastSerial() != 0) {
        xdg_activation_token_v1_set_serial(FActivationToken, seat->LastSerial(), seat->Seat());
        if (TWaylandWindow* focused = seat->KeyboardWindow()) {
            xdg_activation_token_v1_set_surface(FActivationToken, focused->Surface());
        }
    }
    xdg_activation_token_v1_commit(FActivationToken);
}

void TWaylandWindow::ActivationDone(void* data, xdg_activation_token_v1* token, const char* text) {
    auto* self = static_cast<TWaylandWindow*>(data);
    // The window may have been hidden while the token was on its way; the token is destroyed
    // either way, and clearing the field lets Activate ask again.
    if (self->FConnection != nullptr && self->FShown) {
        xdg_activation_v1_activate(self->FConnection->Activation(), text, self->FSurface);
    }
    xdg_activation_token_v1_destroy(token);
    self->FActivationToken = nullptr;
}

// --- Surface events ---------------------------------------------------------------------

void TWaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<TWaylandWindow*>(data);
    // Only outputs the connection knows are stored, since CompositorScale asks it for their
    // scales.
    if (self->FConnection == nullptr || !self->FConnection->Outputs().Knows(output)) return;
    self->FOutputs.insert(output);
    self->UpdateScale();
}

void TWaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<TWaylandWindow*>(data);
    // With outputs of scale 1 and 2 entered, leaving the second brings the scale back to 1, unless
    // the compositor has sent a preferred scale, which comes first.
    if (self->FOutputs.erase(output) != 0) self->UpdateScale();
}

#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
void TWaylandWindow::PreferredBufferScale(void* data, wl_surface*, int32_t factor) {
    auto* self = static_cast<TWaylandWindow*>(data);
    self->FPreferredBufferScale = std::max(1, factor);
    self->UpdateScale();
}

void TWaylandWindow::PreferredBufferTransform(void*, wl_surface*, uint32_t) {}
#endif

void TWaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* self = static_cast<TWaylandWindow*>(data);
    // Zero is no usable scale, so the last one stays; 180 would mean 1.5.
    if (scale == 0) return;
    self->FPreferredFraction = scale;
    self->UpdateScale();
}

void TWaylandWindow::OutputsChanged() {
    if (FConnection == nullptr) return;
    // Outputs that are gone must leave the set before UpdateScale looks up their scales.
    std::erase_if(FOutputs, [this](const wl_output* o) { return !FConnection->Outputs().Knows(o); });
    UpdateScale();
}

void TWaylandWindow::PopupSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* self = static_cast<TWaylandWindow*>(data);
    // The acknowledgement has to precede the commit that Configured makes, as that commit is what
    // applies it.
    xdg_surface_ack_configure(surface, serial);
    self->Configured();
}

// The place and size the compositor settled on are not taken over: FBounds stays as the layer set
// it.
void TWaylandWindow::PopupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}

// The compositor took the popup down (it dismisses popups on a click
// elsewhere, say): it stays hidden until shown again.
void TWaylandWindow::PopupDone(void* data, xdg_popup*) { static_cast<TWaylandWindow*>(data)->DropRole(); }

void TWaylandWindow::PopupRepositioned(void*, xdg_popup*, uint32_t) {}

// --- Input ------------------------------------------------------------------------------

// The logical pixel whose device cell holds the point, as on X11.
TPoint TWaylandWindow::LogicalAt(double x, double y) const { return FScale.PointAt(FGeometry.DeviceAt(x, y)); }

void TWaylandWindow::PointerEntered(double x, double y, TShiftState shift) {
    // The position is kept because button events bring none of their own.
    FPointer = LogicalAt(x, y);
    // The interface has no enter: the first position tells it.
    FEvents.MouseMove(shift, *FPointer);
}

void TWaylandWindow::PointerMoved(double x, double y, TShiftState shift) {
    FPointer = LogicalAt(x, y);
    FEvents.MouseMove(shift, *FPointer);
}

void TWaylandWindow::PointerLeft() {
    FPointer.reset();
    FEvents.MouseLeave();
}

void TWaylandWindow::ButtonChanged(TMouseButton button, bool pressed, std::uint32_t time, TShiftState shift) {
    // A button without a known pointer position is reported at the origin.
    const TPoint p = FPointer.value_or(TPoint{0, 0});
    if (pressed) {
        const bool doubleClick = FClicks.Press(button, p, time);
        FEvents.MouseDown(button, shift, p, doubleClick);
    } else {
        FEvents.MouseUp(button, shift, p);
    }
}

// The configure's activated state may have done this already, and the second of the two changes
// nothing. Losing the keyboard does not deactivate the window: that comes with a later configure
// or with DropRole.
void TWaylandWindow::KeyboardEntered() { SetActive(true); }

// The keys held now are released to another window.
void TWaylandWindow::KeyboardLeft() { FHeld.FocusLost(); }

// Runs when the form takes a queued key, so it uses the keymap and modifiers stored with the
// event, not the present ones. A key it cannot use returns the default result.
TKeyTranslation TWaylandWindow::TranslateKey(const TNativeKey& native) {
    TKeyTranslation result;
    if (const auto* commit = dynamic_cast<const TWaylandCommit*>(&native); commit != nullptr) {
        result.Kind = TKeyTranslation::TKind::Commit;
        result.Chars = commit->Text;
        return result;
    }
    const auto* key = dynamic_cast<const TWaylandKey*>(&native);
    if (key == nullptr || key->Keymap == nullptr) return result;
    if (!key->Pressed) {
        // A release follows its press: reported only when the press was.
        const std::optional<TWord> vk = FHeld.Released(key->Keycode);
        if (!vk) return result;
        result.Kind = TKeyTranslation::TKind::Up;
        // The key reported is the one recorded at the press, so both match even if the modifiers
        // changed in between.
        result.Key = *vk;
        result.Shift = KeyShiftState(key->Keymap->ShiftOf(key->Mods), result.Key, false);
        return result;
    }
    TWaylandKeymap::TLookup lookup = key->Keymap->Lookup(key->Keycode, key->Mods);
    const TShiftState shift = KeyShiftState(lookup.Shift, lookup.Key, true);
    std::string chars = TypedChars(lookup.Key, shift, lookup.Chars);
    // A key with neither a code nor text is not recorded, so its release goes unreported as well.
    if (lookup.Key == 0 && chars.empty()) return result;
    // The focus epoch goes along because KeyboardLeft may have run between the key's arrival and
    // its translation.
    FHeld.Pressed(key->Keycode, lookup.Key, key->FocusEpoch);
    result.Kind = TKeyTranslation::TKind::Down;
    result.Key = lookup.Key;
    result.Shift = shift;
    result.Chars = std::move(chars);
    return result;
}

// --- Text input ---------------------------------------------------------------------

namespace {

// Gives null when the connection, the seat or its text input is missing; callers then only keep
// the window's own state.
TWaylandTextInput* TextInputOf(TWaylandConnection* connection) {
    TWaylandSeat* seat = connection != nullptr ? connection->Seat() : nullptr;
    return seat != nullptr ? seat->TextInput() : nullptr;
}

}  // namespace

void TWaylandWindow::SetInputMethodEnabled(bool enabled) {
    // Stored first, as Update asks the window whether it wants text input.
    FInputMethodEnabled = enabled;
    if (TWaylandTextInput* input = TextInputOf(FConnection)) input->Update(*this);
}

std::string TWaylandWindow::EndComposition() {
    if (TWaylandTextInput* input = TextInputOf(FConnection)) return input->EndComposition(*this);
    return TakeComposition().Text;
}

void TWaylandWindow::SetCompositionSpot(const TRect& caret) {
    // An unmoved caret needs no new request to the compositor.
    if (FCaret == caret) return;
    FCaret = caret;
    if (TWaylandTextInput* input = TextInputOf(FConnection)) input->Update(*this);
}

std::optional<TRect> TWaylandWindow::CaretOnSurface() const {
    if (!FCaret) return std::nullopt;
    const TPoint topLeft = FGeometry.SurfaceOf({FScale.Edge(FCaret->Left), FScale.Edge(FCaret->Top)});
    const TPoint bottomRight = FGeometry.SurfaceOf({FScale.Edge(FCaret->Right), FScale.Edge(FCaret->Bottom)});
    // Rounding can close a thin caret up: at two device pixels a unit, edges at 11 and 12 both
    // become 6, and the right one is moved to 7.
    return TRect{topLeft.X, topLeft.Y, std::max(bottomRight.X, topLeft.X + 1), std::max(bottomRight.Y, topLeft.Y + 1)};
}

// As the protocol applies it: the composition shown goes, the commit comes
// (queued as a key, so it follows the keys before it), the new
// composition shows.
void TWaylandWindow::TextInputDone(const TTextInputDone& done) {
    // FComposition changes before the event, so a handler that asks for it gets the new value.
    // When no composition comes with `done`, the one shown is left alone.
    if (done.EndsFirst) {
        FComposition = {};
        FEvents.CompositionChanged(FComposition);
    }
    if (!done.Commit.empty()) FEvents.Key(std::make_shared<TWaylandCommit>(done.Commit));
    if (done.Composition) {
        FComposition = *done.Composition;
        FEvents.CompositionChanged(FComposition);
    }
}

}  // namespace pickchar
