#pragma once
// A top-level window's shell role and its title bar. Where the compositor
// decorates windows itself (xdg-decoration, as sway and KDE do), the role
// is an xdg_toplevel of our own that asks it to. Elsewhere (GNOME, weston)
// libdecor gives the window a frame that draws the title bar with the
// caption and a close button, through its plugin. With neither, the window
// still opens, and the program says once why it has no title bar. The
// choice is made once per connection, when the first window is shown.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/backend/wayland/WaylandHeaders.h"

struct libdecor;

namespace pickchar {

class TWaylandConnection;

// What the role reports to its window.
class TWaylandToplevelEvents {
public:
    virtual ~TWaylandToplevelEvents() = default;
    // The compositor configured the window: the size it suggests in surface
    // units (0 for either side the client decides) and whether the window
    // is the active one. Returns the size the window takes, which the role
    // acknowledges.
    virtual TSize Configure(TSize suggested, bool activated) = 0;
    // The configuration is acknowledged: the window commits its surface.
    virtual void Configured() = 0;
    virtual void CloseRequested() = 0;
};

class TWaylandToplevel {
public:
    virtual ~TWaylandToplevel() = default;
    virtual void SetTitle(const std::string& title) = 0;
    // The window takes this size and no other (surface units): its form
    // has a fixed size, which also keeps a tiling compositor from
    // stretching it.
    virtual void SetSize(TSize size) = 0;
    // The xdg_surface that popups of the window name as their parent.
    virtual xdg_surface* XdgSurface() const = 0;
};

class TWaylandDecorations {
public:
    explicit TWaylandDecorations(TWaylandConnection& connection) : FConnection(connection) {}
    ~TWaylandDecorations();
    TWaylandDecorations(const TWaylandDecorations&) = delete;
    TWaylandDecorations& operator=(const TWaylandDecorations&) = delete;

    // Gives the surface its role, committed without a buffer; the first
    // Configure follows.
    std::unique_ptr<TWaylandToplevel> Create(wl_surface* surface, TWaylandToplevelEvents& events,
                                             const std::string& title, TSize size);
    // The folder libdecor loads its plugins from.
    static std::string PluginFolder();

private:
    enum class TWay : std::uint8_t { Undecided, Compositor, Libdecor, None };
    void Decide();
    void SayNoTitleBar(const std::string& why);

    TWaylandConnection& FConnection;
    TWay FWay = TWay::Undecided;
    libdecor* FLibdecor = nullptr;
    bool FSaidNoTitleBar = false;

    friend class TXdgToplevel;
};

}  // namespace pickchar
