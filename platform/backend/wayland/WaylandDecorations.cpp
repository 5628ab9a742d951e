/*
 * Gives a surface its window role through one of two TWaylandToplevel implementations and keeps
 * the choice between them in FWay. Create asks Decide first, which settles FWay on its first call
 * and leaves it alone afterwards. Both implementations turn the compositor's configure events into
 * the same sequence: FEvents.Configure with the suggested size and active state, then the
 * acknowledgement, then FEvents.Configured, where the window commits its surface. The
 * acknowledgement has to come before that commit. Reasons for a missing title bar meet in
 * SayNoTitleBar, which prints the first one and drops the rest.
 */
#include "platform/backend/wayland/WaylandDecorations.h"

#include <dirent.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/wayland/WaylandConnection.h"
#include "platform/backend/wayland/WaylandLibraries.h"

namespace pickchar {

namespace {

// glibc's name of the program, as it was started: the app id, as it is the
// class of an X window.
std::string AppId() { return program_invocation_short_name; }

}  // namespace

// --- An xdg_toplevel of our own ---------------------------------------------------------

class TXdgToplevel final : public TWaylandToplevel {
public:
    // Builds the objects from the outside in, as each is made from the one before: xdg_surface,
    // xdg_toplevel, then the decoration. Each listener is set before control returns to the event
    // loop, so no event is missed. The commit comes last and carries no buffer: xdg-shell wants
    // this initial commit answered by a configure before a buffer may be attached.
    TXdgToplevel(TWaylandDecorations& owner, wl_surface* surface, TWaylandToplevelEvents& events,
                 const std::string& title, TSize size)
        : FOwner(owner), FEvents(events) {
        TWaylandConnection& connection = owner.FConnection;
        FXdgSurface = xdg_wm_base_get_xdg_surface(connection.WmBase(), surface);
        xdg_surface_add_listener(FXdgSurface, &SurfaceListener, this);
        FToplevel = xdg_surface_get_toplevel(FXdgSurface);
        xdg_toplevel_add_listener(FToplevel, &ToplevelListener, this);
        xdg_toplevel_set_app_id(FToplevel, AppId().c_str());
        SetTitle(title);
        SetSize(size);
        if (owner.FWay == TWaylandDecorations::TWay::Compositor) {
            FDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(connection.DecorationManager(), FToplevel);
            zxdg_toplevel_decoration_v1_add_listener(FDecoration, &DecorationListener, this);
            zxdg_toplevel_decoration_v1_set_mode(FDecoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        wl_surface_commit(surface);
    }
    // Destroys in the reverse order of creation, which the protocols demand: a decoration may not
    // outlive its toplevel, nor an xdg_surface go before its role object. FDecoration is null
    // unless the compositor draws the title bar.
    ~TXdgToplevel() override {
        if (FDecoration != nullptr) zxdg_toplevel_decoration_v1_destroy(FDecoration);
        xdg_toplevel_destroy(FToplevel);
        xdg_surface_destroy(FXdgSurface);
    }
    TXdgToplevel(const TXdgToplevel&) = delete;
    TXdgToplevel& operator=(const TXdgToplevel&) = delete;

    void SetTitle(const std::string& title) override { xdg_toplevel_set_title(FToplevel, title.c_str()); }
    // Equal minimum and maximum fix the size. Both limits are pending state that takes effect with
    // the surface's next commit, which this method leaves to its caller.
    void SetSize(TSize size) override {
        xdg_toplevel_set_min_size(FToplevel, size.cx, size.cy);
        xdg_toplevel_set_max_size(FToplevel, size.cx, size.cy);
    }
    xdg_surface* XdgSurface() const override { return FXdgSurface; }

private:
    // Ends a configure sequence: the toplevel's own configure has come before and left its values
    // in FSuggested and FActivated. The size that Configure returns is not needed here, since an
    // xdg_surface is acknowledged by serial alone.
    static void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
        auto* self = static_cast<TXdgToplevel*>(data);
        self->FEvents.Configure(self->FSuggested, self->FActivated);
        xdg_surface_ack_configure(surface, serial);
        self->FEvents.Configured();
    }
    static void Configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
        auto* self = static_cast<TXdgToplevel*>(data);
        // Zero leaves that side to the client; a negative value is treated the same, so -1 x 300
        // becomes 0 x 300.
        self->FSuggested = TSize{std::max(0, width), std::max(0, height)};
        // The array lists the states that hold now, so a window is inactive when the entry is
        // absent, and the flag starts from false on each event.
        self->FActivated = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        // The array's size is in bytes: 8 bytes hold two states.
        for (std::size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) self->FActivated = true;
        }
    }
    static void Close(void* data, xdg_toplevel*) { static_cast<TXdgToplevel*>(data)->FEvents.CloseRequested(); }
    // These two events change nothing for a window of fixed size, but need a handler, as
    // libwayland aborts on an event whose listener entry is null.
    static void ConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
    static void Capabilities(void*, xdg_toplevel*, wl_array*) {}
    // The compositor's answer to the mode asked for in the constructor. It may refuse, and then
    // the window stays as it is, without a title bar, and the reason is printed.
    static void DecorationMode(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
        if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE) {
            static_cast<TXdgToplevel*>(data)->FOwner.SayNoTitleBar(
                "the compositor asked this program to draw its own");
        }
    }
    // libwayland keeps the pointer to a listener and does not copy it, so the three tables are
    // static and outlive the proxies.
    static constexpr xdg_surface_listener SurfaceListener = {.configure = &SurfaceConfigure};
    static constexpr xdg_toplevel_listener ToplevelListener = {
        .configure = &Configure,
        .close = &Close,
        .configure_bounds = &ConfigureBounds,
        .wm_capabilities = &Capabilities,
    };
    static constexpr zxdg_toplevel_decoration_v1_listener DecorationListener = {.configure = &DecorationMode};

    TWaylandDecorations& FOwner;
    TWaylandToplevelEvents& FEvents;
    xdg_surface* FXdgSurface = nullptr;
    xdg_toplevel* FToplevel = nullptr;
    zxdg_toplevel_decoration_v1* FDecoration = nullptr;
    // Kept between the toplevel's configure, which sets both values, and the xdg_surface's, which
    // passes them on.
    TSize FSuggested{0, 0};
    bool FActivated = false;
};

// --- A libdecor frame -------------------------------------------------------------------

class TLibdecorToplevel final : public TWaylandToplevel {
public:
    // Here libdecor makes the xdg_surface and the toplevel itself, and its callbacks get this
    // object as their data. The frame is mapped last, so that app id, title and limits are in
    // place before the first configure. The limits are set directly and not through SetSize, which
    // would also commit a frame state.
    TLibdecorToplevel(const TLibdecor& decor, libdecor* context, wl_surface* surface, TWaylandToplevelEvents& events,
                      const std::string& title, TSize size)
        : FDecor(decor), FSurface(surface), FEvents(events) {
        FFrame = FDecor.libdecor_decorate(context, surface, &FrameInterface, this);
        FDecor.libdecor_frame_set_app_id(FFrame, AppId().c_str());
        SetTitle(title);
        FSize = size;
        FDecor.libdecor_frame_set_min_content_size(FFrame, size.cx, size.cy);
        FDecor.libdecor_frame_set_max_content_size(FFrame, size.cx, size.cy);
        FDecor.libdecor_frame_unset_capabilities(FFrame, LIBDECOR_ACTION_RESIZE);
        FDecor.libdecor_frame_map(FFrame);
    }
    ~TLibdecorToplevel() override { FDecor.libdecor_frame_unref(FFrame); }
    TLibdecorToplevel(const TLibdecorToplevel&) = delete;
    TLibdecorToplevel& operator=(const TLibdecorToplevel&) = delete;

    void SetTitle(const std::string& title) override { FDecor.libdecor_frame_set_title(FFrame, title.c_str()); }
    // A change of size needs new limits as well as a new frame state. The same size returns early
    // and spares the frame a commit.
    void SetSize(TSize size) override {
        if (size == FSize) return;
        FSize = size;
        FDecor.libdecor_frame_set_min_content_size(FFrame, size.cx, size.cy);
        FDecor.libdecor_frame_set_max_content_size(FFrame, size.cx, size.cy);
        // The frame's own parts follow the content outside a configure too.
        libdecor_state* state = FDecor.libdecor_state_new(size.cx, size.cy);
        // The null configuration marks a commit that answers no configure event.
        FDecor.libdecor_frame_commit(FFrame, state, nullptr);
        FDecor.libdecor_state_free(state);
    }
    xdg_surface* XdgSurface() const override { return FDecor.libdecor_frame_get_xdg_surface(FFrame); }

private:
    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
        auto* self = static_cast<TLibdecorToplevel*>(data);
        int width = 0;
        int height = 0;
        const TLibdecor& decor = self->FDecor;
        // libdecor reports failure when the compositor suggests no size; 0 x 0 then tells the
        // window to choose, as with a plain xdg_toplevel.
        if (!decor.libdecor_configuration_get_content_size(configuration, frame, &width, &height)) width = height = 0;
        libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
        if (!decor.libdecor_configuration_get_window_state(configuration, &state)) state = LIBDECOR_WINDOW_STATE_NONE;
        // The window has the last word on the size: if 0 x 0 is suggested and it returns 400 x
        // 300, the frame is laid out around a content of 400 x 300.
        const TSize size = self->FEvents.Configure(TSize{std::max(0, width), std::max(0, height)},
                                                   (state & LIBDECOR_WINDOW_STATE_ACTIVE) != 0);
        // Remembered so that a later SetSize with this size does nothing.
        self->FSize = size;
        libdecor_state* content = decor.libdecor_state_new(size.cx, size.cy);
        // Passing the configuration acknowledges it, which must happen before Configured lets the
        // window commit its surface.
        decor.libdecor_frame_commit(frame, content, configuration);
        decor.libdecor_state_free(content);
        self->FEvents.Configured();
    }
    static void Close(libdecor_frame*, void* data) { static_cast<TLibdecorToplevel*>(data)->FEvents.CloseRequested(); }
    // The title bar's parts are subsurfaces synchronised with the window.
    static void Commit(libdecor_frame*, void* data) { wl_surface_commit(static_cast<TLibdecorToplevel*>(data)->FSurface); }
    static void DismissPopup(libdecor_frame*, const char*, void*) {}
    // libdecor takes the interface as a pointer to a mutable one; its
    // reserved entries stay null.
    static inline libdecor_frame_interface FrameInterface = [] {
        libdecor_frame_interface interface{};
        interface.configure = &Configure;
        interface.close = &Close;
        interface.commit = &Commit;
        interface.dismiss_popup = &DismissPopup;
        return interface;
    }();

    const TLibdecor& FDecor;
    wl_surface* FSurface;
    TWaylandToplevelEvents& FEvents;
    libdecor_frame* FFrame = nullptr;
    TSize FSize;
};

// --- The choice -------------------------------------------------------------------------

namespace {

void LibdecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "libdecor: %s\n", message != nullptr ? message : "an error");
    std::fflush(stderr);
}

// Static, as libdecor keeps the pointer it is given for as long as its context lives.
libdecor_interface LibdecorInterface = [] {
    libdecor_interface interface{};
    interface.error = &LibdecorError;
    return interface;
}();

// Whether the folder holds a shared object, which libdecor would take for
// a plugin: without one it falls back on no decorations.
bool HoldsPlugin(const std::string& folder) {
    // A folder that is missing or cannot be read counts as one without a plugin.
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        // The name must end in .so and have something before it: "a.so" counts, while ".so" and
        // "a.so.1" do not.
        if (name.size() > 3 && name.substr(name.size() - 3) == ".so") found = true;
    }
    closedir(dir);
    return found;
}

}  // namespace

// FLibdecor is set only after the library was loaded, so its function table is there to be used
// again.
TWaylandDecorations::~TWaylandDecorations() {
    if (FLibdecor != nullptr) Libdecor()->libdecor_unref(FLibdecor);
}

// An environment variable that is set but empty counts as unset, and the folder fixed at build
// time is used.
std::string TWaylandDecorations::PluginFolder() {
    const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
    return folder != nullptr && *folder != '\0' ? folder : PICKCHAR_LIBDECOR_PLUGIN_DIR;
}

// libdecor is started only where it draws: it loads its plugin and binds a
// registry of its own, which a compositor that decorates makes needless.
void TWaylandDecorations::Decide() {
    // The cheapest test comes first and each failure ends the search. A failed attempt is kept as
    // None and not tried again for later windows.
    if (FWay != TWay::Undecided) return;
    if (FConnection.DecorationManager() != nullptr) {
        FWay = TWay::Compositor;
        return;
    }
    // Looked at before libdecor is loaded, because without a plugin it would start and yet draw
    // nothing.
    const std::string folder = PluginFolder();
    if (!HoldsPlugin(folder)) {
        FWay = TWay::None;
        SayNoTitleBar("the compositor draws none (it offers no xdg-decoration) and libdecor has no plugin to draw "
                      "one in " + folder + " (Debian package libdecor-0-plugin-1-cairo)");
        return;
    }
    std::string error;
    const TLibdecor* decor = Libdecor(&error);
    if (decor == nullptr) {
        FWay = TWay::None;
        SayNoTitleBar("the compositor draws none and libdecor cannot be loaded (" + error + ")");
        return;
    }
    FLibdecor = decor->libdecor_new(FConnection.Display(), &LibdecorInterface);
    FWay = FLibdecor != nullptr ? TWay::Libdecor : TWay::None;
    if (FLibdecor == nullptr) SayNoTitleBar("the compositor draws none and libdecor could not start");
}

// The flag belongs to the connection's decorations, not to a window, so a second window or a later
// refusal by the compositor stays silent.
void TWaylandDecorations::SayNoTitleBar(const std::string& why) {
    if (FSaidNoTitleBar) return;
    FSaidNoTitleBar = true;
    std::fprintf(stderr, "Windows have no title bar: %s.\n", why.c_str());
    std::fflush(stderr);
}

// Compositor and None share TXdgToplevel, which asks for a decoration only in the first case. The
// toplevel keeps references to the events object, and a TXdgToplevel also to this one, so both
// must outlive it.
std::unique_ptr<TWaylandToplevel> TWaylandDecorations::Create(wl_surface* surface, TWaylandToplevelEvents& events,
                                                              const std::string& title, TSize size) {
    Decide();
    if (FWay == TWay::Libdecor) {
        return std::make_unique<TLibdecorToplevel>(*Libdecor(), FLibdecor, surface, events, title, size);
    }
    return std::make_unique<TXdgToplevel>(*this, surface, events, title, size);
}

}  // namespace pickchar
