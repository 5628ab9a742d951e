#pragma once
// The connection to the Wayland compositor: the registry and the globals
// bound from it (each at the version both sides know), the outputs and the
// seat, the windows by their surfaces, and the dispatch. The display's one
// descriptor joins the layer's own wait (WaitSources) beside the other
// sources, such as the key-repeat timer; no thread reads it.
//
// A lost connection, and a protocol error (after which the compositor
// closes it), end the program with a message and status 3, as a lost X
// connection does: nothing of the layer can run on without it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/wayland/WaylandDecorations.h"
#include "platform/backend/wayland/WaylandOutputs.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandWindow;
class TWaylandSeat;
class TWaylandMessageBox;
class TWaylandBell;
class TWaylandClipboard;

class TWaylandConnection {
public:
    // Takes over a connected display and reads the compositor's globals,
    // outputs and seat (two round trips). The device scale of the windows
    // is `scale` when given, else PICKCHAR_SCALE's, else each window's
    // compositor's (the outputs it is on).
    TWaylandConnection(wl_display* display, std::optional<TDeviceScale> scale);
    ~TWaylandConnection();
    TWaylandConnection(const TWaylandConnection&) = delete;
    TWaylandConnection& operator=(const TWaylandConnection&) = delete;

    // What the compositor lacks of what the backend needs, empty when it
    // has it all.
    std::string Missing() const;

    wl_display* Display() const { return FDisplay; }
    wl_compositor* Compositor() const { return FCompositor; }
    std::uint32_t CompositorVersion() const { return FCompositorVersion; }
    wl_shm* Shm() const { return FShm; }
    xdg_wm_base* WmBase() const { return FWmBase; }
    wp_viewporter* Viewporter() const { return FViewporter; }
    wp_fractional_scale_manager_v1* FractionalScale() const { return FFractionalScale; }
    zxdg_decoration_manager_v1* DecorationManager() const { return FDecorationManager; }
    xdg_activation_v1* Activation() const { return FActivation; }
    TWaylandOutputs& Outputs() { return *FOutputs; }
    TWaylandDecorations& Decorations() { return *FDecorations; }
    TWaylandSeat* Seat() const { return FSeat.get(); }
    TWaylandClipboard& Clipboard() { return *FClipboard; }

    // The scale the program or PICKCHAR_SCALE chose; none when the windows
    // follow the compositor.
    std::optional<TDeviceScale> ChosenScale() const { return FChosenScale; }
    // The scale of the next window: the chosen one, else the largest of
    // the outputs', before the compositor says where the window is.
    TDeviceScale Scale() const;
    TSize ScreenSize() const;

    std::unique_ptr<TWaylandWindow> CreateWindow(const TNativeWindowParams& params, TWindowEvents& events);
    // Our window of a surface, null for any other (a cursor, libdecor's
    // title bar).
    TWaylandWindow* WindowOf(const wl_surface* surface) const;
    const std::vector<TWaylandWindow*>& Windows() const { return FWindowList; }
    // The shown top-level window a popup is placed against: the one under
    // the pointer, else the active one, else the last shown.
    TWaylandWindow* PopupParent() const;

    bool DispatchPending();
    bool Wait(std::optional<std::chrono::milliseconds> timeout);
    // A round trip, then waits (for up to two seconds) until every shown
    // window has been configured and has committed what it presented.
    void Flush();
    void ShowMessage(std::string_view title, std::string_view text);
    void Beep();

    // Called by the windows.
    void WindowCreated(TWaylandWindow& window);
    void WindowDestroyed(TWaylandWindow& window);
    void WindowShown(TWaylandWindow& window);
    // Ends the program if the connection failed; returns otherwise.
    void CheckConnection();

private:
    static void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemove(void* data, wl_registry*, uint32_t name);
    static const wl_registry_listener RegistryListener;
    static void Ping(void*, xdg_wm_base* base, uint32_t serial);
    static const xdg_wm_base_listener WmBaseListener;
    // Sends what is buffered; false when the socket is full for now.
    bool SendBuffered();
    // Reads what has arrived, if anything, and dispatches it.
    void ReadAndDispatch(bool readable);
    // What the windows presented since, each window's in one frame.
    void CommitWindows();
    [[noreturn]] void Fail();
    void OutputChanged(const wl_output* output);
    void ReapMessageBoxes();

    wl_display* FDisplay;
    wl_registry* FRegistry = nullptr;
    wl_compositor* FCompositor = nullptr;
    std::uint32_t FCompositorVersion = 0;
    wl_shm* FShm = nullptr;
    xdg_wm_base* FWmBase = nullptr;
    wp_viewporter* FViewporter = nullptr;
    wp_fractional_scale_manager_v1* FFractionalScale = nullptr;
    zxdg_decoration_manager_v1* FDecorationManager = nullptr;
    xdg_activation_v1* FActivation = nullptr;
    wl_data_device_manager* FDataDeviceManager = nullptr;
    zwp_text_input_manager_v3* FTextInputManager = nullptr;
#ifdef PICKCHAR_HAVE_XDG_SYSTEM_BELL
    xdg_system_bell_v1* FSystemBell = nullptr;
#endif
    std::unique_ptr<TWaylandSeat> FSeat;
    std::uint32_t FSeatName = 0;
    std::unique_ptr<TWaylandOutputs> FOutputs;
    std::unique_ptr<TWaylandDecorations> FDecorations;
    std::optional<TDeviceScale> FChosenScale;
    std::unordered_map<const wl_surface*, TWaylandWindow*> FWindows;
    std::vector<TWaylandWindow*> FWindowList;  // in the order shown last
    std::vector<std::unique_ptr<TWaylandMessageBox>> FMessageBoxes;
    std::unique_ptr<TWaylandBell> FBell;
    std::unique_ptr<TWaylandClipboard> FClipboard;
};

}  // namespace pickchar
