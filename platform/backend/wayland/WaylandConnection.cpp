/*
 * Holds the program's end of one Wayland connection: it binds the compositor's globals, passes
 * them to the seat and the clipboard, keeps the lists of windows, and moves requests and events
 * through libwayland's buffers. Global fills the fields during the constructor's round trips, in
 * whatever order the compositor announces things. Afterwards DispatchPending and Wait drive
 * everything: each commits the windows, sends, reads when the descriptor is ready, runs the
 * handlers, and lastly drops finished message boxes. A failed flush, read or dispatch ends in
 * Fail, which does not return, so the code after such a check can count on a live connection.
 */
#include "platform/backend/wayland/WaylandConnection.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/DeviceScale.h"
#include "platform/backend/MessageBox.h"
#include "platform/backend/WaitSources.h"
#include "platform/backend/wayland/WaylandBell.h"
#include "platform/backend/wayland/WaylandClipboard.h"
#include "platform/backend/wayland/WaylandSeat.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/backend/wayland/WaylandWindow.h"

namespace pickchar {

// The window of ReportError on Wayland: a second toplevel.
class TWaylandMessageBox final : public TMessageBox {
public:
    TWaylandMessageBox(TWaylandConnection& connection, std::string_view title, std::string_view text)
        : TMessageBox(text) {
        // Opened in the body because the window takes this object as its event receiver, so the
        // base must already be constructed.
        Open(connection.CreateWindow(Params(title, connection.ScreenSize()), *this));
    }
};

namespace {

// What libwayland logs of a protocol error: the compositor's text, which
// the report of the error then gives with the object it concerns.
std::string& LastLogged() {
    static std::string text;
    return text;
}

// A line longer than 1023 characters is cut, as vsnprintf keeps the last byte of the array for the
// terminator.
void LogHandler(const char* format, va_list arguments) {
    std::array<char, 1024> line{};
    std::vsnprintf(line.data(), line.size(), format, arguments);
    // Fail puts a full stop right after this text, so the trailing newlines have to go.
    std::string text = line.data();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Each line replaces the one before, so Fail sees only the latest.
    LastLogged() = text;
}

// The globals the backend binds, at most at the version it knows.
constexpr std::uint32_t KnownCompositorVersion =
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    6;
#else
    4;
#endif
// Raising one of these versions lets the compositor send the events that version adds, also on
// objects made from the global. libwayland aborts on an event whose listener entry is null, so the
// handlers must come first.
constexpr std::uint32_t KnownSeatVersion = 5;
constexpr std::uint32_t KnownWmBaseVersion = 5;

// Binds at the lower of the two versions: offered 9 and known 5 gives 5, offered 3 and known 5
// gives 3. Asking for more than was offered is a protocol error. T has to match the interface,
// since the cast is unchecked.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t known) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, known)));
}

}  // namespace

const wl_registry_listener TWaylandConnection::RegistryListener = {
    .global = &TWaylandConnection::Global,
    .global_remove = &TWaylandConnection::GlobalRemove,
};

const xdg_wm_base_listener TWaylandConnection::WmBaseListener = {
    .ping = &TWaylandConnection::Ping,
};

// The outputs and the clipboard are made before the round trips because Global calls into both as
// the globals arrive.
TWaylandConnection::TWaylandConnection(wl_display* display, std::optional<TDeviceScale> scale)
    : FDisplay(display),
      FOutputs(std::make_unique<TWaylandOutputs>()),
      FDecorations(std::make_unique<TWaylandDecorations>(*this)),
      FClipboard(std::make_unique<TWaylandClipboard>()) {
    wl_log_set_handler_client(LogHandler);
    const TScaleChoice choice = ChooseDeviceScale(scale, nullptr);
    // Stays empty when the choice came from the display; Scale then follows the outputs.
    if (!choice.FromDisplay()) FChosenScale = choice.Scale;
    FOutputs->OnChanged = [this](const wl_output* output) { OutputChanged(output); };
    FRegistry = wl_display_get_registry(FDisplay);
    wl_registry_add_listener(FRegistry, &RegistryListener, this);
    // The globals, then what the outputs and the seat say about themselves.
    if (wl_display_roundtrip(FDisplay) < 0 || wl_display_roundtrip(FDisplay) < 0) CheckConnection();
    // Global attached the pair as each half arrived; this repeats it with the final state, where
    // either may still be null.
    FClipboard->Attach(FDataDeviceManager, FSeat.get());
}

TWaylandConnection::~TWaylandConnection() {
    // The boxes go first, while the window lists and the seat that WindowDestroyed touches still
    // exist.
    FMessageBoxes.clear();
    // Windows that outlive the backend keep working as inert objects.
    for (TWaylandWindow* window : std::vector<TWaylandWindow*>(FWindowList)) window->Orphan();
    FWindows.clear();
    FWindowList.clear();
    FBell.reset();
    // The clipboard keeps a bare pointer to the seat, so it must go before the seat does.
    FClipboard.reset();
    FSeat.reset();
    // Before the display they live on.
    FDecorations.reset();
    FOutputs.reset();
    // The managers outlive the seat and the clipboard, which were handed them. The optional ones
    // are null when the compositor did not announce them.
    if (FTextInputManager != nullptr) zwp_text_input_manager_v3_destroy(FTextInputManager);
    if (FActivation != nullptr) xdg_activation_v1_destroy(FActivation);
    if (FDataDeviceManager != nullptr) wl_data_device_manager_destroy(FDataDeviceManager);
    if (FDecorationManager != nullptr) zxdg_decoration_manager_v1_destroy(FDecorationManager);
    if (FFractionalScale != nullptr) wp_fractional_scale_manager_v1_destroy(FFractionalScale);
    if (FViewporter != nullptr) wp_viewporter_destroy(FViewporter);
#ifdef PICKCHAR_HAVE_XDG_SYSTEM_BELL
    if (FSystemBell != nullptr) xdg_system_bell_v1_destroy(FSystemBell);
#endif
    if (FWmBase != nullptr) xdg_wm_base_destroy(FWmBase);
    if (FShm != nullptr) wl_shm_destroy(FShm);
    if (FCompositor != nullptr) wl_compositor_destroy(FCompositor);
    wl_registry_destroy(FRegistry);
    // The destroy requests above are only buffered; this sends them before the socket closes.
    wl_display_flush(FDisplay);
    wl_display_disconnect(FDisplay);
}

// Names the first lacking global only: without both wl_shm and xdg_wm_base it returns "wl_shm".
// The other globals are optional and are left out here.
std::string TWaylandConnection::Missing() const {
    if (FCompositor == nullptr) return "wl_compositor";
    if (FShm == nullptr) return "wl_shm";
    if (FWmBase == nullptr) return "xdg_wm_base (the xdg-shell protocol)";
    return {};
}

// The null checks make the first global of each kind win, while each output is added. Since the
// order is open, the branches of the seat and of its managers both do the joining: a data device
// manager that comes first is attached with a null seat, and attached again once the seat arrives.
void TWaylandConnection::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                uint32_t version) {
    auto* self = static_cast<TWaylandConnection*>(data);
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name && self->FCompositor == nullptr) {
        self->FCompositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, KnownCompositorVersion);
        // Must be the same minimum as in Bind, because the proxy is used by this version.
        self->FCompositorVersion = std::min(version, KnownCompositorVersion);
    } else if (which == wl_shm_interface.name && self->FShm == nullptr) {
        self->FShm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (which == xdg_wm_base_interface.name && self->FWmBase == nullptr) {
        self->FWmBase = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, KnownWmBaseVersion);
        xdg_wm_base_add_listener(self->FWmBase, &WmBaseListener, self);
    } else if (which == wl_output_interface.name) {
        self->FOutputs->Add(registry, name, version);
    } else if (which == wl_seat_interface.name && self->FSeat == nullptr) {
        // The first seat is the program's; desktops have one.
        const std::uint32_t bound = std::min(version, KnownSeatVersion);
        self->FSeat = std::make_unique<TWaylandSeat>(
            *self, Bind<wl_seat>(registry, name, wl_seat_interface, version, KnownSeatVersion), bound);
        // GlobalRemove is told only the number, so it is kept to recognise the seat.
        self->FSeatName = name;
        self->FClipboard->Attach(self->FDataDeviceManager, self->FSeat.get());
        self->FSeat->AttachTextInput(self->FTextInputManager);
    } else if (which == wp_viewporter_interface.name && self->FViewporter == nullptr) {
        self->FViewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (which == wp_fractional_scale_manager_v1_interface.name && self->FFractionalScale == nullptr) {
        self->FFractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (which == zxdg_decoration_manager_v1_interface.name && self->FDecorationManager == nullptr) {
        self->FDecorationManager =
            Bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (which == wl_data_device_manager_interface.name && self->FDataDeviceManager == nullptr) {
        self->FDataDeviceManager =
            Bind<wl_data_device_manager>(registry, name, wl_data_device_manager_interface, version, 3);
        self->FClipboard->Attach(self->FDataDeviceManager, self->FSeat.get());
    } else if (which == zwp_text_input_manager_v3_interface.name && self->FTextInputManager == nullptr) {
        self->FTextInputManager =
            Bind<zwp_text_input_manager_v3>(registry, name, zwp_text_input_manager_v3_interface, version, 1);
        if (self->FSeat != nullptr) self->FSeat->AttachTextInput(self->FTextInputManager);
    } else if (which == xdg_activation_v1_interface.name && self->FActivation == nullptr) {
        self->FActivation = Bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, version, 1);
#ifdef PICKCHAR_HAVE_XDG_SYSTEM_BELL
    } else if (which == xdg_system_bell_v1_interface.name && self->FSystemBell == nullptr) {
        self->FSystemBell = Bind<xdg_system_bell_v1>(registry, name, xdg_system_bell_v1_interface, version, 1);
#endif
    }
}

void TWaylandConnection::GlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* self = static_cast<TWaylandConnection*>(data);
    if (name == self->FSeatName && self->FSeat != nullptr) {
        // Detached before the reset, or the clipboard would be left pointing at a destroyed seat.
        // With FSeat null again, Global accepts a seat announced later.
        self->FClipboard->Attach(self->FDataDeviceManager, nullptr);
        self->FSeat.reset();
        self->FSeatName = 0;
        return;
    }
    // Any other number is passed on, including one that belongs to no output; the other globals
    // stay bound.
    self->FOutputs->Remove(name);
}

// The pong is only buffered here; it leaves with the next flush, such as the one Wait makes after
// dispatching.
void TWaylandConnection::Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

TDeviceScale TWaylandConnection::Scale() const {
    return FChosenScale.value_or(FollowingScale(TCompositorScale::Whole(FOutputs->LargestScale())));
}

TSize TWaylandConnection::ScreenSize() const { return FOutputs->LargestLogicalSize(); }

// The caller owns the window. The connection holds bare pointers only, which the window itself
// enters and removes through WindowCreated and WindowDestroyed.
std::unique_ptr<TWaylandWindow> TWaylandConnection::CreateWindow(const TNativeWindowParams& params,
                                                                 TWindowEvents& events) {
    return std::make_unique<TWaylandWindow>(*this, params, events);
}

// A new window joins at the back before it has been shown, which is one reason PopupParent checks
// IsShown.
void TWaylandConnection::WindowCreated(TWaylandWindow& window) {
    FWindows.emplace(window.Surface(), &window);
    FWindowList.push_back(&window);
}

// The surface is the key of the map, so this must be called while Surface() still returns the one
// given at creation.
void TWaylandConnection::WindowDestroyed(TWaylandWindow& window) {
    FWindows.erase(window.Surface());
    std::erase(FWindowList, &window);
    if (FSeat != nullptr) FSeat->WindowGone(window);
}

// Moves the window to the back: with A, B, C in the list, showing A gives B, C, A.
void TWaylandConnection::WindowShown(TWaylandWindow& window) {
    std::erase(FWindowList, &window);
    FWindowList.push_back(&window);
}

TWaylandWindow* TWaylandConnection::WindowOf(const wl_surface* surface) const {
    const auto found = FWindows.find(surface);
    return found != FWindows.end() ? found->second : nullptr;
}

TWaylandWindow* TWaylandConnection::PopupParent() const {
    // Popups, hidden windows and windows without a toplevel xdg_surface are passed over at each of
    // the three steps.
    const auto placeable = [](const TWaylandWindow* w) {
        return w != nullptr && !w->Popup() && w->IsShown() && w->ToplevelXdgSurface() != nullptr;
    };
    if (FSeat != nullptr && placeable(FSeat->PointerWindow())) return FSeat->PointerWindow();
    for (TWaylandWindow* w : FWindowList) {
        if (placeable(w) && w->Active()) return w;
    }
    // Backwards, for the last shown: with A, B, C in the list, none active and C hidden, the
    // answer is B.
    for (auto it = FWindowList.rbegin(); it != FWindowList.rend(); ++it) {
        if (placeable(*it)) return *it;
    }
    return nullptr;
}

void TWaylandConnection::OutputChanged(const wl_output*) {
    // Walks a copy and looks each window up again, since a window's reaction may destroy or
    // reorder others. A pointer no longer in the list is skipped, not followed.
    for (TWaylandWindow* window : std::vector<TWaylandWindow*>(FWindowList)) {
        if (std::find(FWindowList.begin(), FWindowList.end(), window) != FWindowList.end()) window->OutputsChanged();
    }
}

// --- The dispatch -----------------------------------------------------------------------

void TWaylandConnection::CheckConnection() {
    if (wl_display_get_error(FDisplay) != 0) Fail();
}

// Nothing of the layer may run now: its destructors would talk to a
// connection that is gone.
void TWaylandConnection::Fail() {
    const int error = wl_display_get_error(FDisplay);
    std::string message;
    // EPROTO means the compositor reported a protocol error, whose object and code libwayland has
    // kept; other values only tell how the connection ended.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(FDisplay, &interface, &id);
        // libwayland's text reads "interface@id: error code: text".
        std::string text = LastLogged();
        // Keeps what follows the code: "wl_surface@7: error 3: bad size" becomes "bad size". The
        // search starts at "error " to pass the colon after the object. If either part is absent,
        // the text stays whole.
        if (const auto colon = text.find(": ", text.find("error ")); colon != std::string::npos) text.erase(0, colon + 2);
        message = WaylandProtocolErrorMessage(interface != nullptr ? interface->name : "", id, code, text);
    } else {
        message = "The connection to the Wayland compositor was lost";
        // These three say no more than that the connection closed, so only other errors add their
        // description.
        if (error != 0 && error != EPIPE && error != ECONNRESET) message += std::string(" (") + std::strerror(error) + ")";
    }
    std::fprintf(stderr, "%s.\n", message.c_str());
    // _Exit does not write out the stdio buffers, so all output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(3);
}

bool TWaylandConnection::SendBuffered() {
    if (wl_display_flush(FDisplay) >= 0) return true;
    // The socket is full and the rest stays buffered; Wait then also polls for room to write.
    if (errno == EAGAIN) return false;
    // The compositor closed the connection. What it sent before, such as
    // the report of a protocol error, is still to be read.
    if (errno == EPIPE) {
        // prepare_read refuses while events are queued, so they are dispatched until it succeeds.
        while (wl_display_prepare_read(FDisplay) != 0) {
            if (wl_display_dispatch_pending(FDisplay) < 0) Fail();
        }
        // The results are ignored, as Fail follows either way and takes the error these calls may
        // have recorded.
        wl_display_read_events(FDisplay);
        wl_display_dispatch_pending(FDisplay);
    }
    Fail();
}

// A successful prepare_read must be matched by read_events or cancel_read, which is why the
// unreadable case cancels. Reading only queues the events; the handlers run in the last dispatch,
// which also runs when nothing was read.
void TWaylandConnection::ReadAndDispatch(bool readable) {
    while (wl_display_prepare_read(FDisplay) != 0) {
        if (wl_display_dispatch_pending(FDisplay) < 0) Fail();
    }
    if (readable) {
        if (wl_display_read_events(FDisplay) < 0) Fail();
    } else {
        wl_display_cancel_read(FDisplay);
    }
    if (wl_display_dispatch_pending(FDisplay) < 0) Fail();
}

// Walks the list itself, not a copy, so Commit must not create, destroy or show a window.
void TWaylandConnection::CommitWindows() {
    for (TWaylandWindow* window : FWindowList) window->Commit();
}

// Polls with a zero timeout and looks at the display alone, not at the other wait sources. True
// means that events were dispatched or the descriptor was readable.
bool TWaylandConnection::DispatchPending() {
    CommitWindows();
    const int queued = wl_display_dispatch_pending(FDisplay);
    if (queued < 0) Fail();
    SendBuffered();
    pollfd fd{wl_display_get_fd(FDisplay), POLLIN, 0};
    // A hang-up counts as readable, so that the read meets the end of the connection and reports
    // it.
    const bool readable = poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    const int before = queued;
    if (readable) ReadAndDispatch(true);
    ReapMessageBoxes();
    return before > 0 || readable;
}

// The events already read are dispatched and what is buffered is sent
// before the wait; the display is read only after it, so a wait source
// that makes a round trip (libdecor starting from an action's handler)
// finds no read of ours under way.
bool TWaylandConnection::Wait(std::optional<std::chrono::milliseconds> timeout) {
    CommitWindows();
    // Events already queued do not make the descriptor readable, so they are dispatched before
    // sleeping; otherwise they could wait until the compositor sends something more.
    while (wl_display_prepare_read(FDisplay) != 0) {
        if (wl_display_dispatch_pending(FDisplay) < 0) Fail();
    }
    const bool sent = SendBuffered();
    wl_display_cancel_read(FDisplay);
    int ms = -1;
    // Clamped before the cast to int: -5 ms becomes 0, and 3,000,000,000 ms becomes INT_MAX. No
    // timeout keeps -1, which waits without limit.
    if (timeout) ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, INT_MAX));
    // POLLOUT is asked for only when something is left to send. A socket is writable most of the
    // time, so asking always would end the wait at once.
    pollfd fd{wl_display_get_fd(FDisplay), static_cast<short>(POLLIN | (sent ? 0 : POLLOUT)), 0};
    if (!WaitWithSources({&fd, 1}, ms)) return false;
    // A hang-up is read as an end of the connection, which ends the program.
    ReadAndDispatch((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0);
    // The handlers just run may have made requests, such as a pong, which would otherwise stay
    // buffered until the next turn.
    SendBuffered();
    ReapMessageBoxes();
    return true;
}

void TWaylandConnection::Flush() {
    CommitWindows();
    if (wl_display_roundtrip(FDisplay) < 0) Fail();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto waiting = [this] {
        return std::any_of(FWindowList.begin(), FWindowList.end(), [](const TWaylandWindow* w) { return w->AwaitsCommit(); });
    };
    // Each Wait starts by committing, so a window configured in one turn commits in the next. The
    // time left shrinks as it goes: after 1400 ms, Wait gets at most 600. Less than a whole
    // millisecond truncates to 0 and ends the loop.
    while (waiting()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Wait(left)) break;
    }
    // Returns once the compositor has processed the commits made in the loop.
    if (wl_display_roundtrip(FDisplay) < 0) Fail();
}

void TWaylandConnection::ShowMessage(std::string_view title, std::string_view text) {
    // A refused message is dropped without a word to the caller.
    if (!TMessageBox::MayOpen(FMessageBoxes, text)) return;
    FMessageBoxes.push_back(std::make_unique<TWaylandMessageBox>(*this, title, text));
    SendBuffered();
}

// Runs after the dispatch, so that a box is not destroyed inside its own event handler.
void TWaylandConnection::ReapMessageBoxes() {
    std::erase_if(FMessageBoxes, [](const std::unique_ptr<TWaylandMessageBox>& box) { return box->Done(); });
}

void TWaylandConnection::Beep() {
#ifdef PICKCHAR_HAVE_XDG_SYSTEM_BELL
    if (FSystemBell != nullptr) {
        TWaylandWindow* focused = FSeat != nullptr ? FSeat->KeyboardWindow() : nullptr;
        // The protocol allows a null surface, so the bell can ring with no window focused.
        xdg_system_bell_v1_ring(FSystemBell, focused != nullptr ? focused->Surface() : nullptr);
        SendBuffered();
        return;
    }
    const char* lacking = "the compositor has no system bell (xdg_system_bell_v1)";
#else
    const char* lacking = "Wayland has no bell of its own (and this build's wayland-protocols no xdg_system_bell_v1)";
#endif
    // Made at the first beep that needs it. The reason in lacking is passed on only when this bell
    // cannot ring either.
    if (FBell == nullptr) FBell = std::make_unique<TWaylandBell>();
    if (!FBell->Ring()) FBell->SayCannotRing(lacking);
}

}  // namespace pickchar
