#include "platform/backend/x11/X11Backend.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/Graphics.h"
#include "platform/render/Surface.h"

// Xlib last: its macros would otherwise rewrite names of the layer.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace pickchar {

namespace {
// FocusIn and FocusOut are also the names of TWindowEvents' calls.
constexpr int XFocusInEvent = FocusIn;
constexpr int XFocusOutEvent = FocusOut;
}  // namespace
#undef FocusIn
#undef FocusOut

static_assert(sizeof(unsigned long) == sizeof(Window) && sizeof(unsigned long) == sizeof(KeySym),
              "the header passes X ids and key symbols as unsigned long");

// --- Pure translations --------------------------------------------------------------

TWord X11VirtualKey(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<TWord>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<TWord>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<TWord>(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<TWord>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<TWord>(0x60 + (keysym - XK_KP_0));
    switch (keysym) {
        case XK_space:
        case XK_KP_Space:
            return VK_SPACE;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Tab:
        case XK_ISO_Left_Tab:
        case XK_KP_Tab:
            return VK_TAB;
        case XK_BackSpace:
            return VK_BACK;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_Delete:
        case XK_KP_Delete:
            return VK_DELETE;
        case XK_Insert:
        case XK_KP_Insert:
            return VK_INSERT;
        case XK_Home:
        case XK_KP_Home:
            return VK_HOME;
        case XK_End:
        case XK_KP_End:
            return VK_END;
        case XK_Prior:
        case XK_KP_Prior:
            return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next:
            return VK_NEXT;
        case XK_Left:
        case XK_KP_Left:
            return VK_LEFT;
        case XK_Up:
        case XK_KP_Up:
            return VK_UP;
        case XK_Right:
        case XK_KP_Right:
            return VK_RIGHT;
        case XK_Down:
        case XK_KP_Down:
            return VK_DOWN;
        case XK_Clear:
        case XK_KP_Begin:
            return 0x0C;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift:
            return VK_MENU;
        case XK_Pause:
            return 0x13;
        case XK_Caps_Lock:
            return 0x14;
        case XK_Cancel:
            return VK_CANCEL;
        case XK_Select:
            return 0x29;
        case XK_Print:
            return 0x2C;
        case XK_Execute:
            return VK_EXECUTE;
        case XK_Help:
            return 0x2F;
        case XK_Super_L:
            return 0x5B;
        case XK_Super_R:
            return 0x5C;
        case XK_Menu:
            return 0x5D;
        case XK_KP_Multiply:
            return 0x6A;
        case XK_KP_Add:
            return 0x6B;
        case XK_KP_Separator:
            return 0x6C;
        case XK_KP_Subtract:
            return 0x6D;
        case XK_KP_Decimal:
            return 0x6E;
        case XK_KP_Divide:
            return 0x6F;
        case XK_Num_Lock:
            return 0x90;
        case XK_Scroll_Lock:
            return 0x91;
        // The punctuation keys, by their unshifted and shifted US symbols.
        case XK_semicolon:
        case XK_colon:
            return 0xBA;
        case XK_equal:
        case XK_plus:
            return 0xBB;
        case XK_comma:
            return 0xBC;
        case XK_minus:
        case XK_underscore:
            return 0xBD;
        case XK_period:
        case XK_greater:
            return 0xBE;
        case XK_slash:
        case XK_question:
            return 0xBF;
        case XK_grave:
        case XK_asciitilde:
            return 0xC0;
        case XK_bracketleft:
        case XK_braceleft:
            return 0xDB;
        case XK_backslash:
        case XK_bar:
            return 0xDC;
        case XK_bracketright:
        case XK_braceright:
            return 0xDD;
        case XK_apostrophe:
        case XK_quotedbl:
            return 0xDE;
        case XK_less:  // the extra key of ISO keyboards
            return 0xE2;
        default:
            return 0;
    }
}

TShiftState X11ShiftState(unsigned state) {
    TShiftState shift;
    if ((state & ShiftMask) != 0) shift.Include(ssShift);
    if ((state & ControlMask) != 0) shift.Include(ssCtrl);
    if ((state & Mod1Mask) != 0) shift.Include(ssAlt);
    return shift;
}

TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed) {
    TShiftState shift = X11ShiftState(state);
    // X reports the state before the event; the layer reports it after.
    std::optional<TShiftStateItem> own;
    if (key == VK_SHIFT) own = ssShift;
    if (key == VK_CONTROL) own = ssCtrl;
    if (key == VK_MENU) own = ssAlt;
    if (own) {
        if (pressed)
            shift.Include(*own);
        else
            shift.Exclude(*own);
    }
    return shift;
}

unsigned X11LookupState(unsigned state, TWord key) {
    if ((key >= '0' && key <= '9') || key == VK_SPACE) return state & ~static_cast<unsigned>(ControlMask);
    return state;
}

std::string X11TypedChars(TWord key, TShiftState shift, std::string_view looked) {
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    const bool control = key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB;
    const bool keypad = key >= 0x60 && key <= 0x6F;
    const bool punctuation = key >= 0xBA && key <= 0xF5;
    // Key 0 is a key without a code of its own: a character of another
    // layout, or text an input method commits.
    const bool types = key == 0 || letter || digit || control || keypad || punctuation || key == VK_SPACE;
    if (!types) return {};
    if (control && shift.Contains(ssAlt)) return {};
    if (key == VK_TAB && shift.Contains(ssShift)) return {};
    return std::string(looked);
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool TX11ClickTracker::Press(TMouseButton button, TPoint p, std::uint32_t time) {
    if (FLast && FLast->Button == button && static_cast<std::uint32_t>(time - FLast->Time) <= MaxInterval &&
        std::abs(p.X - FLast->Pos.X) <= MaxDistance && std::abs(p.Y - FLast->Pos.Y) <= MaxDistance) {
        FLast.reset();
        return true;
    }
    FLast = TPress{button, p, time};
    return false;
}

// --- The connection and its windows ---------------------------------------------------

namespace {

// The text as Latin-1 when every character has a Latin-1 byte.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool IsKeypadKeySym(KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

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

int ClampSide(int side) { return std::clamp(side, 1, TSurface::MaxSide); }

constexpr long EventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                           EnterWindowMask | LeaveWindowMask | FocusChangeMask | ExposureMask | StructureNotifyMask;

}  // namespace

class TX11Window;
class TX11MessageBox;

class TX11Connection {
public:
    TX11Connection(Display* display);
    ~TX11Connection();
    TX11Connection(const TX11Connection&) = delete;
    TX11Connection& operator=(const TX11Connection&) = delete;

    Display* Dpy() const { return FDisplay; }
    int Screen() const { return FScreen; }
    std::unique_ptr<TX11Window> CreateWindow(const TNativeWindowParams& params, TWindowEvents& events);
    bool DispatchPending();
    bool Wait(std::optional<std::chrono::milliseconds> timeout);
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

    XIM InputMethod() const { return FInputMethod; }
    // Sets up the keyboard when the first key arrives rather than with the
    // connection: reading the locale's compose table for the input method
    // is most of the client's own work on a start that shows a window and
    // exits, and the keyboard extension costs two round trips.
    void InputNeeded();
    TX11Window* Focused() const { return FFocused; }
    // The back buffer's pixels are the default visual's own, so XPutImage
    // shows them unchanged.
    bool DirectPixels() const { return FDirectPixels; }
    XIMStyle InputStyle() const { return FInputStyle; }

private:
    friend class TX11Window;
    void OpenInputMethod();
    bool CheckDirectPixels() const;
    static void InputMethodDestroyed(XIM, XPointer self, XPointer);
    void Dispatch(XEvent& event);
    void ReapMessageBoxes();

    Display* FDisplay;
    int FScreen;
    XIM FInputMethod = nullptr;
    bool FInputMethodTried = false;  // and the keyboard set up
    XIMStyle FInputStyle = 0;
    bool FDirectPixels = false;
    std::unordered_map<Window, TX11Window*> FWindows;
    TX11Window* FFocused = nullptr;  // the window that holds the X focus, if one of ours does
    std::vector<std::unique_ptr<TX11MessageBox>> FMessageBoxes;
};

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
    TSurface& BackBuffer() override { return FBackBuffer; }
    void Present(const TRect& rect) override;
    void SetInputMethodEnabled(bool enabled) override;

    Window Id() const { return FWindow; }
    bool InputMethodEnabled() const { return FInputMethodEnabled; }
    bool HasFocus() const { return FHasFocus; }
    // Shown, and holding a presented picture until MapNotify comes.
    bool AwaitsMap() const { return FShown && !FMapped && !FPresentOnMap.IsEmpty(); }
    void HandleEvent(XEvent& event);
    // The connection goes first: the X resources go with it.
    void Orphan();
    void InputMethodGone() { FInputContext = nullptr; }
    // For the input method the connection opened; nothing for hint windows.
    void CreateInputContext();

private:
    void WriteTitle();
    void WriteNormalHints();
    void TryFocus();
    void KeyPressed(XKeyEvent& key);
    void KeyReleased(const XKeyEvent& key);
    TWord VirtualKeyOf(XKeyEvent& key) const;
    std::string LookupChars(XKeyEvent& key);
    void FocusChanged(const XFocusChangeEvent& focus);
    void Configured(const XConfigureEvent& configure);

    TX11Connection* FConnection;
    TWindowEvents& FEvents;
    TSurface FBackBuffer;
    Window FWindow = 0;
    GC FGC = nullptr;                      // with DirectPixels
    cairo_surface_t* FXSurface = nullptr;  // otherwise: cairo converts the pixels
    XIC FInputContext = nullptr;
    std::string FTitle;
    TRect FBounds;
    int FWidth = 1;
    int FHeight = 1;
    bool FPopup = false;
    bool FShown = false;
    bool FMapped = false;
    bool FFocusPending = false;
    bool FHasFocus = false;
    bool FInputMethodEnabled = true;
    TX11ClickTracker FClicks;
    // What was presented before the window was mapped, when the server
    // dropped it; shown on MapNotify, for windows (hints) that paint once
    // and ignore Exposed.
    TRect FPresentOnMap;
    // What MapNotify showed, and the request that showed it: the Expose
    // events the map caused were queued before that request and ask for
    // no more than it put there.
    TRect FShownOnMap;
    unsigned long FShownOnMapSerial = 0;
    // The code each held key reported on its press, -1 for keys not held:
    // the release reports the same code even when the keyboard mapping
    // changed meanwhile, and only keys whose press was reported.
    std::array<int, 256> FHeldKeys;
};

// The window of ReportError: the text on the button face, closed by a
// click, a key or the window manager's close.
class TX11MessageBox final : public TWindowEvents {
public:
    TX11MessageBox(TX11Connection& connection, std::string_view title, std::string_view text);
    TX11MessageBox(const TX11MessageBox&) = delete;
    TX11MessageBox& operator=(const TX11MessageBox&) = delete;

    bool Done() const { return FDone; }
    const std::string& Text() const { return FText; }
    TX11Window& Window() { return *FWindow; }
    unsigned long ReturnFocusTo() const { return FReturnFocus; }

    void KeyDown(TWord, TShiftState, std::string_view) override { FDone = true; }
    void KeyUp(TWord, TShiftState) override {}
    void MouseDown(TMouseButton, TShiftState, TPoint, bool) override { FDone = true; }
    void MouseUp(TMouseButton, TShiftState, TPoint) override {}
    void MouseMove(TShiftState, TPoint) override {}
    void MouseLeave() override {}
    void FocusIn() override {}
    void FocusOut() override {}
    void CloseRequested() override { FDone = true; }
    void Exposed(const TRect& rect) override { FWindow->Present(rect); }
    void Resized(int, int) override { Paint(); }

private:
    static constexpr int Margin = 12;
    static constexpr int TextWidth = 360;
    static constexpr const char* Note = "Click or press a key to close this message.";
    void Paint();

    int FTextHeight = 0;

    std::string FText;
    std::unique_ptr<TX11Window> FWindow;
    unsigned long FReturnFocus = 0;
    bool FDone = false;
};

// --- TX11Connection -------------------------------------------------------------------

TX11Connection::TX11Connection(Display* display) : FDisplay(display), FScreen(XDefaultScreen(display)) {
    XSetIOErrorHandler(OnIOError);
    XSetErrorHandler(OnXError);
    // One round trip for all of them.
    std::array<char*, 8> names{const_cast<char*>("WM_PROTOCOLS"),
                               const_cast<char*>("WM_DELETE_WINDOW"),
                               const_cast<char*>("UTF8_STRING"),
                               const_cast<char*>("_NET_WM_NAME"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE_TOOLTIP"),
                               const_cast<char*>("_NET_WM_WINDOW_TYPE_DIALOG")};
    std::array<Atom, 8> atoms{};
    XInternAtoms(FDisplay, names.data(), static_cast<int>(names.size()), False, atoms.data());
    WM_PROTOCOLS = atoms[0];
    WM_DELETE_WINDOW = atoms[1];
    UTF8_STRING = atoms[2];
    NET_WM_NAME = atoms[3];
    NET_WM_WINDOW_TYPE = atoms[4];
    NET_WM_WINDOW_TYPE_NORMAL = atoms[5];
    NET_WM_WINDOW_TYPE_TOOLTIP = atoms[6];
    NET_WM_WINDOW_TYPE_DIALOG = atoms[7];
    FDirectPixels = CheckDirectPixels();
}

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
    FMessageBoxes.clear();
    // Windows that outlive the backend keep working as inert objects.
    const auto windows = FWindows;
    for (auto& [id, window] : windows) window->Orphan();
    FWindows.clear();
    if (FInputMethod != nullptr) XCloseIM(FInputMethod);
    XCloseDisplay(FDisplay);
}

// The input method named by XMODIFIERS, else the built-in one (which
// composes accented letters). Without either, keys are looked up with
// XLookupString.
void TX11Connection::OpenInputMethod() {
    if (XSupportsLocale() == False) return;
    if (XSetLocaleModifiers("") != nullptr) FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    if (FInputMethod == nullptr && XSetLocaleModifiers("@im=none") != nullptr) {
        FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    }
    if (FInputMethod == nullptr) return;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(FInputMethod, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) {
        XCloseIM(FInputMethod);
        FInputMethod = nullptr;
        return;
    }
    // Only styles that need no drawing of ours: the input method shows its
    // own preedit window, or there is none.
    constexpr std::array<long, 3> preferred{XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone,
                                            XIMPreeditNone | XIMStatusNone};
    for (const long style : preferred) {
        const auto wanted = static_cast<XIMStyle>(style);
        for (unsigned short i = 0; i < styles->count_styles && FInputStyle == 0; ++i) {
            if (styles->supported_styles[i] == wanted) FInputStyle = wanted;
        }
    }
    XFree(styles);
    if (FInputStyle == 0) {
        XCloseIM(FInputMethod);
        FInputMethod = nullptr;
        return;
    }
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), &TX11Connection::InputMethodDestroyed};
    XSetIMValues(FInputMethod, XNDestroyCallback, &destroyed, nullptr);
}

void TX11Connection::InputNeeded() {
    if (FInputMethodTried) return;
    FInputMethodTried = true;
    // Held keys repeat their presses without releases in between; asked
    // for as the first key is taken, before any repeat of it can come.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(FDisplay, True, &supported);
    OpenInputMethod();
    if (FInputMethod == nullptr) return;
    for (auto& [id, window] : FWindows) window->CreateInputContext();
}

// The input method's server went away; Xlib has freed its contexts.
void TX11Connection::InputMethodDestroyed(XIM, XPointer self, XPointer) {
    auto* connection = reinterpret_cast<TX11Connection*>(self);
    connection->FInputMethod = nullptr;
    for (auto& [id, window] : connection->FWindows) window->InputMethodGone();
}

std::unique_ptr<TX11Window> TX11Connection::CreateWindow(const TNativeWindowParams& params, TWindowEvents& events) {
    auto window = std::make_unique<TX11Window>(*this, params, events);
    FWindows.emplace(window->Id(), window.get());
    return window;
}

bool TX11Connection::DispatchPending() {
    bool any = false;
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        Dispatch(event);
        any = true;
    }
    ReapMessageBoxes();
    return any;
}

bool TX11Connection::Wait(std::optional<std::chrono::milliseconds> timeout) {
    // XPending sends what is buffered and takes what has arrived, so the
    // poll below never sleeps on events that Xlib already holds.
    if (XPending(FDisplay) == 0) {
        int ms = -1;
        if (timeout) ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, INT_MAX));
        pollfd fd{XConnectionNumber(FDisplay), POLLIN, 0};
        if (poll(&fd, 1, ms) < 0 && errno != EINTR && errno != EAGAIN) return false;
        // A hang-up is read as an end of file by the next XPending, which
        // calls the I/O error handler.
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
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    const auto found = FWindows.find(event.xany.window);
    TX11Window* window = found != FWindows.end() ? found->second : nullptr;
    const bool key = event.type == KeyPress || event.type == KeyRelease;
    if (window != nullptr && key) InputNeeded();
    // A window whose input method is off sees its keys before the input
    // method can take them.
    const bool filter = FInputMethod != nullptr && !(key && window != nullptr && !window->InputMethodEnabled());
    if (filter && XFilterEvent(&event, 0) == True) return;
    // Anything else, such as the completion events of MIT-SHM uploads,
    // needs nothing of us.
    if (window != nullptr) window->HandleEvent(event);
}

void TX11Connection::ShowMessage(std::string_view title, std::string_view text) {
    // An error that repeats on every paint must not fill the screen.
    constexpr std::size_t MaxOpen = 4;
    if (FMessageBoxes.size() >= MaxOpen) return;
    for (const auto& box : FMessageBoxes) {
        if (box->Text() == text) return;
    }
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

// --- TX11Window -------------------------------------------------------------------------

TX11Window::TX11Window(TX11Connection& connection, const TNativeWindowParams& params, TWindowEvents& events)
    : FConnection(&connection),
      FEvents(events),
      FBackBuffer(ClampSide(params.Bounds.Width()), ClampSide(params.Bounds.Height())),
      FTitle(params.Title),
      FBounds(params.Bounds),
      FWidth(ClampSide(params.Bounds.Width())),
      FHeight(ClampSide(params.Bounds.Height())),
      FPopup(params.Popup) {
    FHeldKeys.fill(-1);
    Display* d = connection.Dpy();
    const int screen = connection.Screen();
    XSetWindowAttributes attributes{};
    // The back buffer covers every exposed pixel, so the server need not
    // clear them first (which would flicker).
    attributes.background_pixmap = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.override_redirect = FPopup ? True : False;
    attributes.event_mask = EventMask;
    FWindow = XCreateWindow(d, XRootWindow(d, screen), FBounds.Left, FBounds.Top, static_cast<unsigned>(FWidth),
                            static_cast<unsigned>(FHeight), 0, CopyFromParent, InputOutput, nullptr,
                            CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &attributes);

    Atom protocols[] = {connection.WM_DELETE_WINDOW};
    XSetWMProtocols(d, FWindow, protocols, 1);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = FPopup ? False : True;
    hints.initial_state = NormalState;
    XSetWMHints(d, FWindow, &hints);
    XClassHint classHint{};
    std::string resName = program_invocation_short_name;
    std::string resClass = "PickChar";
    classHint.res_name = resName.data();
    classHint.res_class = resClass.data();
    XSetClassHint(d, FWindow, &classHint);
    const Atom type = FPopup ? connection.NET_WM_WINDOW_TYPE_TOOLTIP : connection.NET_WM_WINDOW_TYPE_NORMAL;
    XChangeProperty(d, FWindow, connection.NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    WriteNormalHints();
    WriteTitle();

    CreateInputContext();
    if (connection.DirectPixels())
        FGC = XCreateGC(d, FWindow, 0, nullptr);
    else
        FXSurface = cairo_xlib_surface_create(d, FWindow, XDefaultVisual(d, screen), FWidth, FHeight);
}

void TX11Window::CreateInputContext() {
    if (FConnection == nullptr || FPopup || FInputContext != nullptr) return;
    XIM im = FConnection->InputMethod();
    if (im == nullptr) return;
    FInputContext = XCreateIC(im, XNInputStyle, FConnection->InputStyle(), XNClientWindow, FWindow, XNFocusWindow,
                              FWindow, nullptr);
    unsigned long wanted = 0;
    if (FInputContext != nullptr && XGetICValues(FInputContext, XNFilterEvents, &wanted, nullptr) == nullptr) {
        XSelectInput(FConnection->Dpy(), FWindow, EventMask | static_cast<long>(wanted));
    }
    // Made after the window took the focus: the key that asked for it is
    // filtered next.
    if (FInputContext != nullptr && FHasFocus && FInputMethodEnabled) XSetICFocus(FInputContext);
}

TX11Window::~TX11Window() {
    if (FConnection == nullptr) return;
    FConnection->FWindows.erase(FWindow);
    if (FConnection->FFocused == this) FConnection->FFocused = nullptr;
    Orphan();
}

void TX11Window::Orphan() {
    if (FConnection == nullptr) return;
    if (FInputContext != nullptr) XDestroyIC(FInputContext);
    FInputContext = nullptr;
    if (FGC != nullptr) XFreeGC(FConnection->Dpy(), FGC);
    FGC = nullptr;
    if (FXSurface != nullptr) cairo_surface_destroy(FXSurface);
    FXSurface = nullptr;
    XDestroyWindow(FConnection->Dpy(), FWindow);
    FConnection = nullptr;
}

void TX11Window::SetTitle(const std::string& title) {
    if (title == FTitle) return;
    FTitle = title;
    if (FConnection != nullptr) WriteTitle();
}

// _NET_WM_NAME for window managers that read UTF-8, WM_NAME for the rest
// (and for tools such as xdotool search --name).
void TX11Window::WriteTitle() {
    Display* d = FConnection->Dpy();
    const auto* bytes = reinterpret_cast<const unsigned char*>(FTitle.data());
    const int length = static_cast<int>(std::min<std::size_t>(FTitle.size(), INT_MAX / 4));
    XChangeProperty(d, FWindow, FConnection->NET_WM_NAME, FConnection->UTF8_STRING, 8, PropModeReplace, bytes,
                    length);
    if (const auto latin1 = Utf8ToLatin1(FTitle)) {
        XChangeProperty(d, FWindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1->data()), static_cast<int>(latin1->size()));
    } else {
        XChangeProperty(d, FWindow, XA_WM_NAME, FConnection->UTF8_STRING, 8, PropModeReplace, bytes, length);
    }
}

// The position is the program's own choice (USPosition), so a window
// manager keeps it instead of placing the window itself.
void TX11Window::WriteNormalHints() {
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = FBounds.Left;
    hints.y = FBounds.Top;
    hints.width = FWidth;
    hints.height = FHeight;
    XSetWMNormalHints(FConnection->Dpy(), FWindow, &hints);
}

void TX11Window::SetBounds(const TRect& bounds) {
    if (bounds == FBounds) return;
    FBounds = bounds;
    FWidth = ClampSide(bounds.Width());
    FHeight = ClampSide(bounds.Height());
    FBackBuffer.Resize(FWidth, FHeight);
    if (FConnection == nullptr) return;
    WriteNormalHints();
    XMoveResizeWindow(FConnection->Dpy(), FWindow, FBounds.Left, FBounds.Top, static_cast<unsigned>(FWidth),
                      static_cast<unsigned>(FHeight));
    if (FXSurface != nullptr) cairo_xlib_surface_set_size(FXSurface, FWidth, FHeight);
}

void TX11Window::Show() {
    if (FShown) return;
    FShown = true;
    FClicks.Reset();
    if (FConnection == nullptr) return;
    if (FPopup)
        XMapRaised(FConnection->Dpy(), FWindow);
    else
        XMapWindow(FConnection->Dpy(), FWindow);
}

void TX11Window::Hide() {
    if (!FShown) return;
    FShown = false;
    FFocusPending = false;
    if (FConnection == nullptr) return;
    if (FPopup)
        XUnmapWindow(FConnection->Dpy(), FWindow);
    else
        XWithdrawWindow(FConnection->Dpy(), FWindow, FConnection->Screen());
}

// The server refuses the focus for a window that is not viewable yet, and
// a window that was just mapped is not: the request waits for MapNotify
// (or the first Expose, under a window manager that maps its frame later).
void TX11Window::RequestFocus() {
    if (FPopup || !FShown || FConnection == nullptr) return;
    FFocusPending = true;
    TryFocus();
}

void TX11Window::TryFocus() {
    if (!FFocusPending || !FMapped) return;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(FConnection->Dpy(), FWindow, &attributes) == 0 || attributes.map_state != IsViewable) {
        return;
    }
    FFocusPending = false;
    XSetInputFocus(FConnection->Dpy(), FWindow, RevertToParent, CurrentTime);
}

void TX11Window::Present(const TRect& rect) {
    if (FConnection == nullptr) return;
    const TRect r = IntersectRect(rect, FBackBuffer.Bounds());
    if (r.IsEmpty()) return;
    if (!FMapped) {
        FPresentOnMap = UnionRect(FPresentOnMap, r);
        return;
    }
    cairo_surface_t* image = FBackBuffer.CairoSurface();
    cairo_surface_flush(image);
    if (FGC != nullptr) {
        // An XImage over the back buffer's own memory: nothing is copied
        // but what goes to the server.
        static const int byteOrder = [] {
            const std::uint32_t one = 1;
            return *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
        }();
        XImage x{};
        x.width = FBackBuffer.Width();
        x.height = FBackBuffer.Height();
        x.format = ZPixmap;
        x.data = reinterpret_cast<char*>(cairo_image_surface_get_data(image));
        x.byte_order = byteOrder;
        x.bitmap_unit = 32;
        x.bitmap_bit_order = byteOrder;
        x.bitmap_pad = 32;
        x.depth = 24;
        x.bytes_per_line = cairo_image_surface_get_stride(image);
        x.bits_per_pixel = 32;
        x.red_mask = 0xFF0000;
        x.green_mask = 0xFF00;
        x.blue_mask = 0xFF;
        if (x.data == nullptr || XInitImage(&x) == 0) return;
        XPutImage(FConnection->Dpy(), FWindow, FGC, &x, r.Left, r.Top, r.Left, r.Top,
                  static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    } else {
        cairo_t* cr = cairo_create(FXSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(FXSurface);
    }
    // What was presented is on the screen when the program next reports
    // anything, so a screenshot taken then shows it.
    XFlush(FConnection->Dpy());
}

void TX11Window::SetInputMethodEnabled(bool enabled) {
    if (enabled == FInputMethodEnabled) return;
    FInputMethodEnabled = enabled;
    if (FInputContext == nullptr) return;
    if (enabled && FHasFocus)
        XSetICFocus(FInputContext);
    else
        XUnsetICFocus(FInputContext);
}

void TX11Window::HandleEvent(XEvent& event) {
    switch (event.type) {
        case KeyPress:
            KeyPressed(event.xkey);
            break;
        case KeyRelease:
            KeyReleased(event.xkey);
            break;
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = event.xbutton;
            TMouseButton button{};
            if (b.button == Button1)
                button = TMouseButton::mbLeft;
            else if (b.button == Button2)
                button = TMouseButton::mbMiddle;
            else if (b.button == Button3)
                button = TMouseButton::mbRight;
            else
                break;  // the wheel (4 to 7) and extra buttons
            const TPoint p{b.x, b.y};
            const TShiftState shift = X11ShiftState(b.state);
            if (event.type == ButtonPress) {
                const bool doubleClick = FClicks.Press(button, p, static_cast<std::uint32_t>(b.time));
                FEvents.MouseDown(button, shift, p, doubleClick);
            } else {
                FEvents.MouseUp(button, shift, p);
            }
            break;
        }
        case MotionNotify: {
            // Only the latest of a run of moves matters.
            Display* d = FConnection->Dpy();
            while (XEventsQueued(d, QueuedAlready) > 0) {
                XEvent next;
                XPeekEvent(d, &next);
                if (next.type != MotionNotify || next.xmotion.window != FWindow) break;
                XNextEvent(d, &event);
            }
            FEvents.MouseMove(X11ShiftState(event.xmotion.state), TPoint{event.xmotion.x, event.xmotion.y});
            break;
        }
        case EnterNotify:
            // The interface has no enter: the first position tells it.
            if (event.xcrossing.detail != NotifyInferior) {
                FEvents.MouseMove(X11ShiftState(event.xcrossing.state),
                                  TPoint{event.xcrossing.x, event.xcrossing.y});
            }
            break;
        case LeaveNotify:
            if (event.xcrossing.detail != NotifyInferior) FEvents.MouseLeave();
            break;
        case XFocusInEvent:
        case XFocusOutEvent:
            FocusChanged(event.xfocus);
            break;
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            const TRect r = Rect(e.x, e.y, e.x + e.width, e.y + e.height);
            if (e.serial >= FShownOnMapSerial || UnionRect(FShownOnMap, r) != FShownOnMap) FEvents.Exposed(r);
            TryFocus();
            break;
        }
        case ConfigureNotify:
            Configured(event.xconfigure);
            break;
        case MapNotify:
            FMapped = true;
            if (!FPresentOnMap.IsEmpty()) {
                const TRect r = FPresentOnMap;
                FPresentOnMap = TRect{};
                FShownOnMap = r;
                FShownOnMapSerial = NextRequest(FConnection->Dpy());
                Present(r);
            }
            TryFocus();
            break;
        case UnmapNotify:
            FMapped = false;
            break;
        case ClientMessage: {
            const XClientMessageEvent& m = event.xclient;
            if (m.message_type == FConnection->WM_PROTOCOLS && m.format == 32 &&
                static_cast<Atom>(m.data.l[0]) == FConnection->WM_DELETE_WINDOW) {
                FEvents.CloseRequested();
            }
            break;
        }
        default:
            break;
    }
}

TWord TX11Window::VirtualKeyOf(XKeyEvent& key) const {
    const KeySym base = XLookupKeysym(&key, 0);
    // The keypad's keys change with Num Lock, which only the full lookup knows.
    if (IsKeypadKeySym(base)) {
        KeySym translated = 0;
        XLookupString(&key, nullptr, 0, &translated, nullptr);
        if (const TWord vk = X11VirtualKey(translated); vk != 0) return vk;
    }
    if (const TWord vk = X11VirtualKey(base); vk != 0) return vk;
    // Layouts whose digit keys type symbols unshifted keep the digits on
    // the shifted level.
    return X11VirtualKey(XLookupKeysym(&key, 1));
}

std::string TX11Window::LookupChars(XKeyEvent& key) {
    std::array<char, 64> small{};
    KeySym keysym = 0;
    if (FInputContext != nullptr && FInputMethodEnabled) {
        Status status = 0;
        int n = Xutf8LookupString(FInputContext, &key, small.data(), static_cast<int>(small.size()), &keysym, &status);
        if (status == XBufferOverflow) {
            std::string big(static_cast<std::size_t>(n), '\0');
            n = Xutf8LookupString(FInputContext, &key, big.data(), n, &keysym, &status);
            big.resize(static_cast<std::size_t>(std::max(n, 0)));
            return status == XLookupChars || status == XLookupBoth ? big : std::string();
        }
        if (status != XLookupChars && status != XLookupBoth) return {};
        return std::string(small.data(), static_cast<std::size_t>(std::max(n, 0)));
    }
    const int n = XLookupString(&key, small.data(), static_cast<int>(small.size()), &keysym, nullptr);
    return Latin1ToUtf8(std::string_view(small.data(), static_cast<std::size_t>(std::max(n, 0))));
}

void TX11Window::KeyPressed(XKeyEvent& key) {
    const TWord vk = VirtualKeyOf(key);
    XKeyEvent lookup = key;
    lookup.state = X11LookupState(key.state, vk);
    const TShiftState shift = X11KeyShiftState(key.state, vk, true);
    const std::string chars = X11TypedChars(vk, shift, LookupChars(lookup));
    if (vk == 0 && chars.empty()) return;
    // Text an input method commits comes with key code 0, and no release.
    if (key.keycode > 0 && key.keycode < FHeldKeys.size()) FHeldKeys[key.keycode] = vk;
    FEvents.KeyDown(vk, shift, chars);
}

void TX11Window::KeyReleased(const XKeyEvent& key) {
    if (key.keycode >= FHeldKeys.size() || FHeldKeys[key.keycode] < 0) return;
    const auto vk = static_cast<TWord>(FHeldKeys[key.keycode]);
    FHeldKeys[key.keycode] = -1;
    FEvents.KeyUp(vk, X11KeyShiftState(key.state, vk, false));
}

void TX11Window::FocusChanged(const XFocusChangeEvent& focus) {
    // The pointer's share of a focus change on the root, and the focus
    // passing to or from a child, leave this window's focus as it was;
    // a grab (a window manager's key binding, a menu) only borrows the keys.
    if (focus.detail == NotifyPointer || focus.mode == NotifyGrab || focus.mode == NotifyUngrab) return;
    const bool in = focus.type == XFocusInEvent;
    if (!in && focus.detail == NotifyInferior) return;
    if (in == FHasFocus) return;
    FHasFocus = in;
    FClicks.Reset();
    if (in) {
        FConnection->FFocused = this;
        if (FInputContext != nullptr && FInputMethodEnabled) XSetICFocus(FInputContext);
        FEvents.FocusIn();
    } else {
        if (FConnection->FFocused == this) FConnection->FFocused = nullptr;
        if (FInputContext != nullptr) XUnsetICFocus(FInputContext);
        // The releases of keys held now go to another window.
        FHeldKeys.fill(-1);
        FEvents.FocusOut();
    }
}

void TX11Window::Configured(const XConfigureEvent& configure) {
    if (configure.width == FWidth && configure.height == FHeight) return;
    FWidth = ClampSide(configure.width);
    FHeight = ClampSide(configure.height);
    FBounds.Right = FBounds.Left + FWidth;
    FBounds.Bottom = FBounds.Top + FHeight;
    FBackBuffer.Resize(FWidth, FHeight);
    if (FXSurface != nullptr) cairo_xlib_surface_set_size(FXSurface, FWidth, FHeight);
    FEvents.Resized(FWidth, FHeight);
}

// --- TX11MessageBox -----------------------------------------------------------------------

TX11MessageBox::TX11MessageBox(TX11Connection& connection, std::string_view title, std::string_view text)
    : FText(text) {
    if (connection.Focused() != nullptr) FReturnFocus = connection.Focused()->Id();
    TRect textRect = Rect(0, 0, TextWidth, 0);
    TRect noteRect = Rect(0, 0, TextWidth, 0);
    {
        TCanvas canvas;
        const TCanvasDC screen(canvas);
        canvas.DrawText(FText, textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        canvas.DrawText(Note, noteRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    FTextHeight = textRect.Height();
    const int width = std::max(textRect.Width(), noteRect.Width()) + 2 * Margin;
    const int height = FTextHeight + Margin + noteRect.Height() + 2 * Margin;
    const int screenWidth = XDisplayWidth(connection.Dpy(), connection.Screen());
    const int screenHeight = XDisplayHeight(connection.Dpy(), connection.Screen());
    TNativeWindowParams params;
    params.Title = std::string(title);
    const int left = std::max(0, (screenWidth - width) / 2);
    const int top = std::max(0, (screenHeight - height) / 2);
    params.Bounds = Rect(left, top, left + width, top + height);
    FWindow = connection.CreateWindow(params, *this);
    XChangeProperty(connection.Dpy(), FWindow->Id(), connection.NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&connection.NET_WM_WINDOW_TYPE_DIALOG), 1);
    Paint();
    FWindow->Show();
    FWindow->RequestFocus();
}

void TX11MessageBox::Paint() {
    TSurface& surface = FWindow->BackBuffer();
    TDeviceContext dc(&surface, TPoint{0, 0}, surface.Bounds());
    TCanvas canvas;
    const TCanvasDC attached(canvas, &dc);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(surface.Bounds());
    canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    canvas.Font()->SetColor(clBtnText);
    TRect textRect = Rect(Margin, Margin, surface.Width() - Margin, Margin + FTextHeight);
    canvas.DrawText(FText, textRect, DT_WORDBREAK | DT_NOPREFIX);
    canvas.Font()->SetColor(clGrayText);
    TRect noteRect = Rect(Margin, textRect.Bottom + Margin, surface.Width() - Margin, surface.Height() - Margin);
    canvas.DrawText(Note, noteRect, DT_WORDBREAK | DT_NOPREFIX);
    FWindow->Present(surface.Bounds());
}

// --- TX11Backend ---------------------------------------------------------------------------

std::unique_ptr<TX11Backend> TX11Backend::Open(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "Cannot open the X display: DISPLAY is not set (is an X server running?)";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        error = std::string("Cannot open the X display '") + name + "' (is an X server running and DISPLAY set?)";
        return nullptr;
    }
    return std::unique_ptr<TX11Backend>(new TX11Backend(std::make_unique<TX11Connection>(display)));
}

TX11Backend::TX11Backend(std::unique_ptr<TX11Connection> connection) : FConnection(std::move(connection)) {}

TX11Backend::~TX11Backend() = default;

std::unique_ptr<TNativeWindow> TX11Backend::CreateNativeWindow(const TNativeWindowParams& params,
                                                               TWindowEvents& events) {
    return FConnection->CreateWindow(params, events);
}

bool TX11Backend::PollEvents() { return FConnection->DispatchPending(); }

bool TX11Backend::WaitEvents(std::optional<std::chrono::milliseconds> timeout) {
    return FConnection->Wait(timeout);
}

void TX11Backend::Beep() {
    XBell(FConnection->Dpy(), 0);
    XFlush(FConnection->Dpy());
}

std::chrono::milliseconds TX11Backend::Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

TSize TX11Backend::ScreenSize() const {
    Display* d = FConnection->Dpy();
    return TSize{XDisplayWidth(d, FConnection->Screen()), XDisplayHeight(d, FConnection->Screen())};
}

void TX11Backend::ReportError(std::string_view title, std::string_view text) {
    FConnection->ShowMessage(title, text);
}

void TX11Backend::Flush() { FConnection->Flush(); }

unsigned long TX11Backend::WindowId(const TNativeWindow& window) {
    const auto* x11 = dynamic_cast<const TX11Window*>(&window);
    return x11 != nullptr ? x11->Id() : 0;
}

std::unique_ptr<TBackend> CreateX11Backend(std::string& error) { return TX11Backend::Open(error); }

}  // namespace pickchar
