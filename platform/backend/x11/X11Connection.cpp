#include "platform/backend/x11/X11Connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/backend/DeviceScale.h"
#include "platform/backend/WaitSources.h"
#include "platform/backend/x11/X11Clipboard.h"
#include "platform/backend/x11/X11ErrorTrap.h"
#include "platform/backend/x11/X11MessageBox.h"
#include "platform/backend/x11/X11Window.h"

namespace pickchar {

namespace {

// The least time between two reads of RESOURCE_MANAGER.
constexpr std::chrono::milliseconds ResourcesReadInterval(200);

int OnIOError(Display*) {
    std::fputs("The connection to the X server was lost.\n", stderr);
    std::fflush(nullptr);
    // Nothing of the layer may run now: its destructors would talk to the
    // server that is gone.
    std::_Exit(3);
}

int OnXError(Display* display, XErrorEvent* error) {
    std::array<char, 256> text{};
    XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
    std::fprintf(stderr, "X error: %s (request %u.%u, resource 0x%lx)\n", text.data(),
                 static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                 error->resourceid);
    std::fflush(stderr);
    return 0;
}

}  // namespace

TX11Connection::TX11Connection(Display* display, std::optional<TDeviceScale> scale)
    : FDisplay(display), FScreen(XDefaultScreen(display)), FInputMethod(display) {
    XSetIOErrorHandler(OnIOError);
    XSetErrorHandler(OnXError);
    // The resources as the server sent them with the connection: no round
    // trip, and what every desktop program reads at its start.
    const TScaleChoice choice = ChooseDeviceScale(scale, XResourceManagerString(FDisplay));
    FScale = choice.Scale;
    FScaleFollowsDisplay = choice.FromDisplay();
    FScaleWarning = choice.Warning;
    // A desktop that changes its density rewrites RESOURCE_MANAGER on the
    // root.
    if (FScaleFollowsDisplay) WatchRoot();
    // One round trip for all of them.
    std::array<char*, 17> names{const_cast<char*>("WM_PROTOCOLS"),
                               const_cast<char*>("WM_DELETE_WINDOW"),
                               const_cast<char*>("UTF8_STRING"),
                               const_cast<char*>("_NET_WM_NAME"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE_TOOLTIP"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE_DIALOG"),
                               const_cast<char*>("XIM_SERVERS"),
                               const_cast<char*>("CLIPBOARD"),
                               const_cast<char*>("TARGETS"),
                               const_cast<char*>("MULTIPLE"),
                               const_cast<char*>("TIMESTAMP"),
                               const_cast<char*>("TEXT"),
                               const_cast<char*>("INCR"),
                               const_cast<char*>("ATOM_PAIR"),
                               const_cast<char*>("_PICKCHAR_CLIPBOARD")};
    std::array<Atom, 17> atoms{};
    XInternAtoms(FDisplay, names.data(), static_cast<int>(names.size()), False, atoms.data());
    WM_PROTOCOLS = atoms[0];
    WM_DELETE_WINDOW = atoms[1];
    UTF8_STRING = atoms[2];
    NET_WM_NAME = atoms[3];
    NET_WM_WINDOW_TYPE = atoms[4];
    NET_WM_WINDOW_TYPE_NORMAL = atoms[5];
    NET_WM_WINDOW_TYPE_TOOLTIP = atoms[6];
    NET_WM_WINDOW_TYPE_DIALOG = atoms[7];
    XIM_SERVERS = atoms[8];
    CLIPBOARD = atoms[9];
    TARGETS = atoms[10];
    MULTIPLE = atoms[11];
    TIMESTAMP = atoms[12];
    TEXT = atoms[13];
    INCR = atoms[14];
    ATOM_PAIR = atoms[15];
    PICKCHAR_CLIPBOARD = atoms[16];
    FClipboard = std::make_unique<TX11Clipboard>(*this);
    FDirectPixels = CheckDirectPixels();
    // The server's method, through its helper.
    TX11InputMethodLink& server = FInputMethod.Server();
    FInputMethod.OnServerStarted = [this] {
        for (auto& [id, window] : FWindows) window->CreateInputContext();
        // A server that starts lists itself in this property of the root.
        WatchRoot();
    };
    server.OnOpened = [this](Window serverWindow) { WatchServer(serverWindow); };
    server.OnContextMade = [this](Window id, long events, bool made) {
        if (TX11Window* window = WindowOf(id)) window->ServerContextMade(events, made);
    };
    server.OnCommit = [this](Window id, std::string text) {
        if (TX11Window* window = WindowOf(id)) window->TextCommitted(std::move(text));
    };
    server.OnHandedBack = [this](const XKeyEvent& key) {
        if (TX11Window* window = WindowOf(key.window)) window->KeyHandedBack(key);
    };
    server.OnPreedit = [this](Window id, const TComposition& composition) {
        if (TX11Window* window = WindowOf(id)) window->PreeditChanged(composition);
    };
    server.OnTakenLate = [this](Window id) {
        if (TX11Window* window = WindowOf(id)) window->TakenLate();
    };
    server.OnEnded = [this] {
        FServerWindow = 0;
        for (auto& [id, window] : FWindows) window->ServerGone();
        WatchRoot();
    };
    FInputMethod.DispatchQueued = [this] {
        while (XEventsQueued(FDisplay, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            Dispatch(event);
        }
    };
}

// The property changes are all the connection selects on the root, so
// selecting them again replaces nothing.
void TX11Connection::WatchRoot() { XSelectInput(FDisplay, XRootWindow(FDisplay, FScreen), PropertyChangeMask); }

// Cairo's ARGB32 in memory is what a 24-bit TrueColor visual with 32 bits
// per pixel holds: the server ignores the top byte, and Xlib swaps bytes
// for a server of the other byte order.
bool TX11Connection::CheckDirectPixels() const {
    const Visual* visual = XDefaultVisual(FDisplay, FScreen);
    const int depth = XDefaultDepth(FDisplay, FScreen);
    if (visual->c_class != TrueColor || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF || depth != 24) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(FDisplay, &count);
    bool found = false;
    for (int i = 0; formats != nullptr && i < count; ++i) {
        if (formats[i].depth == depth && formats[i].bits_per_pixel == 32) found = true;
    }
    if (formats != nullptr) XFree(formats);
    return found;
}

TX11Connection::~TX11Connection() {
    FClipboard.reset();
    FMessageBoxes.clear();
    // Windows that outlive the backend keep working as inert objects.
    const auto windows = FWindows;
    for (auto& [id, window] : windows) window->Orphan();
    FWindows.clear();
    FInputMethod.Close();
    XCloseDisplay(FDisplay);
}

TSize TX11Connection::ScreenSize() const {
    return TSize{FScale.PixelAt(XDisplayWidth(FDisplay, FScreen)), FScale.PixelAt(XDisplayHeight(FDisplay, FScreen))};
}

std::unique_ptr<TX11Window> TX11Connection::CreateWindow(const TNativeWindowParams& params, TWindowEvents& events) {
    auto window = std::make_unique<TX11Window>(*this, params, events);
    FWindows.emplace(window->Id(), window.get());
    return window;
}

TX11Window* TX11Connection::WindowOf(Window id) const {
    const auto found = FWindows.find(id);
    return found != FWindows.end() ? found->second : nullptr;
}

// The server may have ended before its window is watched: then the watch
// fails, and the server is as good as gone.
void TX11Connection::WatchServer(Window server) {
    FServerWindow = 0;
    if (server == 0) return;
    bool gone = false;
    {
        TX11ErrorTrap trap(FDisplay);
        XSelectInput(FDisplay, server, StructureNotifyMask);
        gone = trap.Failed();
    }
    if (gone) {
        FInputMethod.ServerGone();
        return;
    }
    FServerWindow = server;
}

void TX11Connection::FocusLost(TX11Window& window) {
    if (FFocused == &window) FFocused = nullptr;
}

void TX11Connection::WindowDestroyed(TX11Window& window) {
    FWindows.erase(window.Id());
    FocusLost(window);
}

bool TX11Connection::DispatchPending() {
    bool any = false;
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        Dispatch(event);
        any = true;
    }
    // What the input-method helper sent: commits, keys handed back.
    FInputMethod.Server().ReadPending();
    ReadResourcesIfDue();
    ReapMessageBoxes();
    return any;
}

bool TX11Connection::Wait(std::optional<std::chrono::milliseconds> timeout) {
    // A read of the resources that waits for the end of a burst is a
    // deadline of its own.
    if (FResourcesPending) {
        const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
            FResourcesRead + ResourcesReadInterval - std::chrono::steady_clock::now());
        const auto wait = std::max(due, std::chrono::milliseconds(0));
        timeout = timeout ? std::min(*timeout, wait) : wait;
    }
    // XPending sends what is buffered and takes what has arrived, so the
    // poll below never sleeps on events that Xlib already holds.
    if (XPending(FDisplay) == 0) {
        int ms = -1;
        if (timeout) ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, INT_MAX));
        // The helper's socket is -1, which poll passes over, while none runs.
        std::array<pollfd, 2> fds{pollfd{XConnectionNumber(FDisplay), POLLIN, 0},
                                  pollfd{FInputMethod.Server().Socket(), POLLIN, 0}};
        if (!WaitWithSources(fds, ms)) return false;
        // A hang-up is read as an end of file by the next XPending, which
        // calls the I/O error handler.
    } else if (HaveWaitSources()) {
        WaitWithSources({}, 0);
    }
    DispatchPending();
    return true;
}

// What a window presented before its MapNotify is held back until then, so
// a sync alone would not put it on the server. Without a window manager the
// events that the first sync reads include that MapNotify; with one, the
// map comes when the manager has framed the window.
void TX11Connection::Flush() {
    XSync(FDisplay, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto waiting = [this] {
        return std::any_of(FWindows.begin(), FWindows.end(), [](const auto& w) { return w.second->AwaitsMap(); });
    };
    DispatchPending();
    while (waiting()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Wait(left)) break;
    }
    XSync(FDisplay, False);
}

void TX11Connection::Dispatch(XEvent& event) {
    FClipboard->NoteTime(event);
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    const auto found = FWindows.find(event.xany.window);
    TX11Window* window = found != FWindows.end() ? found->second : nullptr;
    const bool key = event.type == KeyPress || event.type == KeyRelease;
    if (window != nullptr && key && FInputMethod.Needed()) {
        for (auto& [id, w] : FWindows) w->CreateInputContext();
    }
    // The keys of our windows meet the input method only when the form
    // takes them (TX11Keyboard::Translate); everything else now, such as
    // the input method's own messages and the events of its windows.
    if (!(key && window != nullptr) && XFilterEvent(&event, 0) == True) return;
    if (event.type == DestroyNotify && FServerWindow != 0 && event.xdestroywindow.window == FServerWindow) {
        FServerWindow = 0;
        FInputMethod.ServerGone();
        return;
    }
    if (event.type == PropertyNotify && event.xproperty.window == XRootWindow(FDisplay, FScreen)) {
        if (event.xproperty.atom == XIM_SERVERS) FInputMethod.ServersChanged();
        if (event.xproperty.atom == XA_RESOURCE_MANAGER && FScaleFollowsDisplay) ResourcesChanged();
        return;
    }
    if (FClipboard->HandleEvent(event)) return;
    // Anything else, such as the completion events of MIT-SHM uploads,
    // needs nothing of us.
    if (window != nullptr) window->HandleEvent(event);
}

// Each notice would be a read of the whole property, megabytes that another
// client may touch thousands of times a second: the first notice after a
// quiet spell is read at once, the others of a burst by one read once the
// interval since the last is over.
void TX11Connection::ResourcesChanged() {
    FResourcesPending = true;
    ReadResourcesIfDue();
}

void TX11Connection::ReadResourcesIfDue() {
    if (!FResourcesPending || std::chrono::steady_clock::now() < FResourcesRead + ResourcesReadInterval) return;
    FResourcesPending = false;
    ReadResources();
    FResourcesRead = std::chrono::steady_clock::now();
}

// The whole property, read from the server: Xlib keeps the text it got with
// the connection (XResourceManagerString) and never reads it again.
std::string TX11Connection::ResourceManagerText() {
    std::string resources;
    long offset = 0;  // in 32-bit units, as the request counts
    long length = 1L << 20;
    for (;;) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A property another client shrank since the first piece makes the
        // next request ask past its end: BadValue, no fault of ours.
        std::optional<TX11ErrorTrap> shrunk;
        if (offset > 0) shrunk.emplace(FDisplay);
        const int status = XGetWindowProperty(FDisplay, XRootWindow(FDisplay, FScreen), XA_RESOURCE_MANAGER, offset,
                                              length, False, XA_STRING, &type, &format, &count, &after, &data);
        const bool text = status == Success && data != nullptr && format == 8;
        if (text) resources.append(reinterpret_cast<char*>(data), count);
        if (data != nullptr) XFree(data);
        // What is left, in one more request; a property that shrank
        // meanwhile ends the text early, and its notice reads it again.
        if (!text || after == 0 || count % 4 != 0) break;
        offset += static_cast<long>(count / 4);
        length = static_cast<long>(std::min<unsigned long>((after + 3) / 4, LONG_MAX / 4));
    }
    return resources;
}

void TX11Connection::ReadResources() {
    const TScaleChoice choice = FindDeviceScale(nullptr, ResourceManagerText().c_str());
    if (choice.Warning != FScaleWarning && !choice.Warning.empty()) WriteScaleWarning(choice.Warning);
    FScaleWarning = choice.Warning;
    const TDeviceScale scale = choice.Scale;
    if (scale == FScale) return;
    FScale = scale;
    const auto windows = FWindows;  // a window's answer may open or close others
    for (auto& [id, window] : windows) {
        if (FWindows.count(id) != 0) window->SetScale(scale);
    }
}

void TX11Connection::ShowMessage(std::string_view title, std::string_view text) {
    if (!TMessageBox::MayOpen(FMessageBoxes, text)) return;
    FMessageBoxes.push_back(std::make_unique<TX11MessageBox>(*this, title, text));
    XFlush(FDisplay);
}

void TX11Connection::ReapMessageBoxes() {
    for (auto it = FMessageBoxes.begin(); it != FMessageBoxes.end();) {
        TX11MessageBox& box = **it;
        if (!box.Done()) {
            ++it;
            continue;
        }
        // Without a window manager the focus would fall back to the root
        // window and the program would hear no keys until clicked.
        const bool hadFocus = box.Window().HasFocus();
        const auto back = FWindows.find(box.ReturnFocusTo());
        TX11Window* returnTo = back != FWindows.end() ? back->second : nullptr;
        it = FMessageBoxes.erase(it);
        if (hadFocus && returnTo != nullptr && returnTo->IsShown()) returnTo->RequestFocus();
    }
}

}  // namespace pickchar
