#pragma once
// The connection to the X display: error handlers, the atoms, the windows
// by their ids, and the event dispatch that routes each X event to the
// window it belongs to, or to the clipboard.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Keyboard.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

class TX11Window;
class TX11MessageBox;
class TX11Clipboard;

class TX11Connection {
public:
    // Takes over an open display; from then on a lost connection ends the
    // program with status 3. The device scale of its windows is `scale`
    // when given, else the one FindDeviceScale chooses for the display.
    TX11Connection(Display* display, std::optional<TDeviceScale> scale);
    ~TX11Connection();
    TX11Connection(const TX11Connection&) = delete;
    TX11Connection& operator=(const TX11Connection&) = delete;

    Display* Dpy() const { return FDisplay; }
    int Screen() const { return FScreen; }
    TDeviceScale Scale() const { return FScale; }
    // The logical pixels that fit on the screen.
    TSize ScreenSize() const;
    std::unique_ptr<TX11Window> CreateWindow(const TNativeWindowParams& params, TWindowEvents& events);
    bool DispatchPending();
    bool Wait(std::optional<std::chrono::milliseconds> timeout);
    // Syncs, and waits for up to two seconds for shown windows whose map
    // the server has not reported yet, so what they presented reaches it.
    void Flush();
    void ShowMessage(std::string_view title, std::string_view text);

    Atom WM_PROTOCOLS = 0;
    Atom WM_DELETE_WINDOW = 0;
    Atom UTF8_STRING = 0;
    Atom NET_WM_NAME = 0;
    Atom NET_WM_WINDOW_TYPE = 0;
    Atom NET_WM_WINDOW_TYPE_NORMAL = 0;
    Atom NET_WM_WINDOW_TYPE_TOOLTIP = 0;
    Atom NET_WM_WINDOW_TYPE_DIALOG = 0;
    Atom XIM_SERVERS = 0;
    Atom CLIPBOARD = 0;
    Atom TARGETS = 0;
    Atom MULTIPLE = 0;
    Atom TIMESTAMP = 0;
    Atom TEXT = 0;
    Atom INCR = 0;
    Atom ATOM_PAIR = 0;
    Atom PICKCHAR_CLIPBOARD = 0;  // the property the clipboard's owners answer on

    // The program's side of the CLIPBOARD selection, for the connection's
    // life.
    TX11Clipboard& Clipboard() { return *FClipboard; }

    TX11InputMethod& InputMethod() { return FInputMethod; }
    // The window that holds the X focus, if one of ours does.
    TX11Window* Focused() const { return FFocused; }
    // The back buffer's pixels are the default visual's own, so XPutImage
    // shows them unchanged.
    bool DirectPixels() const { return FDirectPixels; }

    // Called by the windows.
    void FocusTaken(TX11Window& window) { FFocused = &window; }
    void FocusLost(TX11Window& window);
    void WindowDestroyed(TX11Window& window);

private:
    bool CheckDirectPixels() const;
    // Property changes on the root: RESOURCE_MANAGER, XIM_SERVERS.
    void WatchRoot();
    // RESOURCE_MANAGER changed on the root: read now, or when the last read
    // is old enough (ReadResourcesIfDue), so a burst of notices costs a read
    // or two.
    void ResourcesChanged();
    void ReadResourcesIfDue();
    // Xft.dpi as the property says now: every window to its scale.
    void ReadResources();
    std::string ResourceManagerText();
    void Dispatch(XEvent& event);
    void ReapMessageBoxes();
    // The input method server's window: its end is the server's.
    void WatchServer(Window server);
    TX11Window* WindowOf(Window id) const;

    Display* FDisplay;
    int FScreen;
    TDeviceScale FScale;
    // The scale comes from the display's Xft.dpi (or its default), not from
    // the program or PICKCHAR_SCALE, so it follows the display's changes.
    bool FScaleFollowsDisplay = false;
    // When RESOURCE_MANAGER was last read, and whether a notice came since.
    std::chrono::steady_clock::time_point FResourcesRead{};
    bool FResourcesPending = false;
    // The scale warning said last, so a value is said once however often
    // the property is written.
    std::string FScaleWarning;
    TX11InputMethod FInputMethod;
    Window FServerWindow = 0;
    bool FDirectPixels = false;
    std::unordered_map<Window, TX11Window*> FWindows;
    TX11Window* FFocused = nullptr;
    std::vector<std::unique_ptr<TX11MessageBox>> FMessageBoxes;
    std::unique_ptr<TX11Clipboard> FClipboard;
};

}  // namespace pickchar
