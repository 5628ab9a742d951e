#include "platform/backend/x11/X11Window.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/backend/x11/X11Connection.h"

namespace pickchar {

namespace {

constexpr long EventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                           EnterWindowMask | LeaveWindowMask | FocusChangeMask | ExposureMask | StructureNotifyMask;

int ClampSide(int side) { return std::clamp(side, 1, MaxWindowSide); }

// The back buffer goes to the server in bands of at most this many bytes.
// Xlib splits one image request by sizes it computes in int, which wrap
// for an image of 2^31 bytes or more (23171 x 23171 pixels) into a request
// the server takes for a broken connection; bands of 16 MiB, the usual
// largest request, keep every size small.
constexpr int BandBytes = 16 << 20;

int BandRows(int bytesPerLine) { return std::max(1, BandBytes / std::max(1, bytesPerLine)); }

// An XImage of `rows` rows of the back buffer's pixels from `band` on, for
// XInitImage: the pixels are the default visual's own (DirectPixels).
XImage BandImage(unsigned char* band, int width, int rows, int stride) {
    static const int byteOrder = [] {
        const std::uint32_t one = 1;
        return *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
    }();
    XImage x{};
    x.width = width;
    x.height = rows;
    x.format = ZPixmap;
    x.data = reinterpret_cast<char*>(band);
    x.byte_order = byteOrder;
    x.bitmap_unit = 32;
    x.bitmap_bit_order = byteOrder;
    x.bitmap_pad = 32;
    x.depth = 24;
    x.bytes_per_line = stride;
    x.bits_per_pixel = 32;
    x.red_mask = 0xFF0000;
    x.green_mask = 0xFF00;
    x.blue_mask = 0xFF;
    return x;
}

std::optional<TMouseButton> MouseButtonOf(unsigned button) {
    if (button == Button1) return TMouseButton::mbLeft;
    if (button == Button2) return TMouseButton::mbMiddle;
    if (button == Button3) return TMouseButton::mbRight;
    return std::nullopt;  // the wheel (4 to 7) and extra buttons
}

}  // namespace

TX11Window::TX11Window(TX11Connection& connection, const TNativeWindowParams& params, TWindowEvents& events)
    : FConnection(&connection),
      FEvents(events),
      FScale(connection.Scale()),
      FBackBuffer(WindowDeviceSide(FScale, params.Bounds.Width()), WindowDeviceSide(FScale, params.Bounds.Height())),
      FTitle(params.Title),
      FBounds(params.Bounds),
      FWidth(FBackBuffer.Width()),
      FHeight(FBackBuffer.Height()),
      FPopup(params.Popup) {
    FBackBuffer.SetScale(FScale);
    Display* d = connection.Dpy();
    const int screen = connection.Screen();
    XSetWindowAttributes attributes{};
    // The back buffer covers every exposed pixel, so the server need not
    // clear them first (which would flicker).
    attributes.background_pixmap = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.override_redirect = FPopup ? True : False;
    attributes.event_mask = EventMask;
    const TPoint origin = DeviceOrigin();
    FWindow = XCreateWindow(d, XRootWindow(d, screen), origin.X, origin.Y, static_cast<unsigned>(FWidth),
                            static_cast<unsigned>(FHeight), 0, CopyFromParent, InputOutput, nullptr,
                            CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &attributes);
    FKeyboard = std::make_unique<TX11Keyboard>(connection.InputMethod(), FWindow, events);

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
    if (FConnection == nullptr || FPopup) return;
    if (const long wanted = FKeyboard->CreateInputContext(); (wanted & ~FContextEvents) != 0) {
        FContextEvents |= wanted;
        XSelectInput(FConnection->Dpy(), FWindow, EventMask | FContextEvents);
    }
}

void TX11Window::ServerContextMade(long events, bool made) {
    if (FConnection == nullptr) return;
    if (made && (events & ~FContextEvents) != 0) {
        FContextEvents |= events;
        XSelectInput(FConnection->Dpy(), FWindow, EventMask | FContextEvents);
    }
    FKeyboard->ServerContextMade(made);
}

TX11Window::~TX11Window() {
    if (FConnection == nullptr) return;
    FConnection->WindowDestroyed(*this);
    Orphan();
}

void TX11Window::Orphan() {
    if (FConnection == nullptr) return;
    FKeyboard->Release();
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

// The layer limits its bounds at the scale they were set at; a later scale
// could take them past X's 16 bits.
TPoint TX11Window::DeviceOrigin() const {
    const auto position = [this](int logical) { return std::clamp(FScale.Edge(logical), -MaxWindowPos, MaxWindowPos); };
    return {position(FBounds.Left), position(FBounds.Top)};
}

// The position is the program's own choice (USPosition), so a window
// manager keeps it instead of placing the window itself. In device pixels,
// as the window manager counts.
void TX11Window::WriteNormalHints() {
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    const TPoint origin = DeviceOrigin();
    hints.x = origin.X;
    hints.y = origin.Y;
    hints.width = FWidth;
    hints.height = FHeight;
    XSetWMNormalHints(FConnection->Dpy(), FWindow, &hints);
}

void TX11Window::SetBounds(const TRect& bounds) {
    if (bounds == FBounds) return;
    FBounds = bounds;
    ApplyBounds();
}

void TX11Window::SetScale(TDeviceScale scale) {
    if (scale == FScale) return;
    FScale = scale;
    FBackBuffer.SetScale(FScale);
    // Device rectangles of the old scale.
    FPresentOnMap = TRect{};
    FShownOnMap = TRect{};
    FClicks.Reset();
    ApplyBounds();
    FEvents.ScaleChanged();
}

void TX11Window::ApplyBounds() {
    FWidth = WindowDeviceSide(FScale, FBounds.Width());
    FHeight = WindowDeviceSide(FScale, FBounds.Height());
    FBackBuffer.Resize(FWidth, FHeight);
    if (FConnection == nullptr) return;
    WriteNormalHints();
    const TPoint origin = DeviceOrigin();
    FResizes.Asked(NextRequest(FConnection->Dpy()), FWidth, FHeight);
    XMoveResizeWindow(FConnection->Dpy(), FWindow, origin.X, origin.Y, static_cast<unsigned>(FWidth),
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

void TX11Window::Present(const TRect& rect) { PresentDevice(FScale.Edges(rect)); }

void TX11Window::PresentDevice(const TRect& device) {
    if (FConnection == nullptr) return;
    const TRect r = IntersectRect(device, FBackBuffer.Bounds());
    if (r.IsEmpty()) return;
    if (!FMapped) {
        FPresentOnMap = UnionRect(FPresentOnMap, r);
        return;
    }
    cairo_surface_t* image = FBackBuffer.CairoSurface();
    cairo_surface_flush(image);
    unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    if (pixels == nullptr) return;
    // Images over bands of the back buffer's own memory: XImages, or for
    // cairo, which uploads through Xlib's image requests, cairo images.
    // Nothing is copied but what goes to the server. Each band starts its
    // image, so Xlib never computes an offset into the whole buffer, which
    // would wrap past 2^31 bytes as well.
    cairo_t* cr = nullptr;
    if (FGC == nullptr) {
        cr = cairo_create(FXSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    }
    const int bandRows = BandRows(stride);
    for (int top = r.Top; top < r.Bottom; top += bandRows) {
        const int rows = std::min(bandRows, r.Bottom - top);
        unsigned char* band = pixels + static_cast<std::ptrdiff_t>(top) * stride;
        if (cr != nullptr) {
            cairo_surface_t* source =
                cairo_image_surface_create_for_data(band, CAIRO_FORMAT_ARGB32, FBackBuffer.Width(), rows, stride);
            cairo_set_source_surface(cr, source, 0, top);
            cairo_rectangle(cr, r.Left, top, r.Width(), rows);
            cairo_fill(cr);
            cairo_surface_destroy(source);
        } else {
            XImage x = BandImage(band, FBackBuffer.Width(), rows, stride);
            if (XInitImage(&x) == 0) return;
            XPutImage(FConnection->Dpy(), FWindow, FGC, &x, r.Left, 0, r.Left, top,
                      static_cast<unsigned>(r.Width()), static_cast<unsigned>(rows));
        }
    }
    if (cr != nullptr) {
        cairo_destroy(cr);
        cairo_surface_flush(FXSurface);
    }
    // What was presented is on the screen when the program next reports
    // anything, so a screenshot taken then shows it.
    XFlush(FConnection->Dpy());
}

void TX11Window::HandleEvent(XEvent& event) {
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            FKeyboard->KeyArrived(event.xkey);
            break;
        case ButtonPress:
        case ButtonRelease:
            ButtonChanged(event.xbutton, event.type == ButtonPress);
            break;
        case MotionNotify:
            PointerMoved(event);
            break;
        case EnterNotify:
            // The interface has no enter: the first position tells it.
            if (event.xcrossing.detail != NotifyInferior) {
                FEvents.MouseMove(X11ShiftState(event.xcrossing.state),
                                  FScale.PointAt(TPoint{event.xcrossing.x, event.xcrossing.y}));
            }
            break;
        case LeaveNotify:
            if (event.xcrossing.detail != NotifyInferior) FEvents.MouseLeave();
            break;
        case XFocusInEvent:
        case XFocusOutEvent:
            FocusChanged(event.xfocus);
            break;
        case Expose:
            Exposed(event.xexpose);
            break;
        case ConfigureNotify:
            Configured(event.xconfigure);
            break;
        case MapNotify:
            Mapped();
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

void TX11Window::ButtonChanged(const XButtonEvent& b, bool pressed) {
    const std::optional<TMouseButton> button = MouseButtonOf(b.button);
    if (!button) return;
    // Double clicks are told by logical distance, the same at every scale.
    const TPoint p = FScale.PointAt(TPoint{b.x, b.y});
    const TShiftState shift = X11ShiftState(b.state);
    if (pressed) {
        const bool doubleClick = FClicks.Press(*button, p, static_cast<std::uint32_t>(b.time));
        FEvents.MouseDown(*button, shift, p, doubleClick);
    } else {
        FEvents.MouseUp(*button, shift, p);
    }
}

void TX11Window::PointerMoved(XEvent& event) {
    // Only the latest of a run of moves matters.
    Display* d = FConnection->Dpy();
    while (XEventsQueued(d, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(d, &next);
        if (next.type != MotionNotify || next.xmotion.window != FWindow) break;
        XNextEvent(d, &event);
    }
    FEvents.MouseMove(X11ShiftState(event.xmotion.state), FScale.PointAt(TPoint{event.xmotion.x, event.xmotion.y}));
}

void TX11Window::Exposed(const XExposeEvent& e) {
    const TRect r = Rect(e.x, e.y, e.x + e.width, e.y + e.height);
    if (e.serial >= FShownOnMapSerial || UnionRect(FShownOnMap, r) != FShownOnMap) FEvents.Exposed(FScale.Covering(r));
    TryFocus();
}

void TX11Window::Mapped() {
    FMapped = true;
    if (!FPresentOnMap.IsEmpty()) {
        const TRect r = FPresentOnMap;
        FPresentOnMap = TRect{};
        FShownOnMap = r;
        FShownOnMapSerial = NextRequest(FConnection->Dpy());
        PresentDevice(r);
    }
    TryFocus();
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
        FConnection->FocusTaken(*this);
        FEvents.FocusIn();
    } else {
        FConnection->FocusLost(*this);
        FKeyboard->FocusOut();
        FEvents.FocusOut();
    }
}

// Only a size the window system chose itself changes the form; the answers
// to the window's own resizes were sizes of the form already.
void TX11Window::Configured(const XConfigureEvent& configure) {
    const int width = ClampSide(configure.width);
    const int height = ClampSide(configure.height);
    if (!FResizes.IsOwnSize(configure.serial, width, height) || (width == FWidth && height == FHeight)) return;
    FWidth = width;
    FHeight = height;
    // Rounded up: the form then paints every device pixel of the window.
    const TRect logical = FScale.Covering(Rect(0, 0, FWidth, FHeight));
    FBounds = Bounds(FBounds.Left, FBounds.Top, logical.Right, logical.Bottom);
    FBackBuffer.Resize(FWidth, FHeight);
    if (FXSurface != nullptr) cairo_xlib_surface_set_size(FXSurface, FWidth, FHeight);
    FEvents.Resized(logical.Right, logical.Bottom);
}

}  // namespace pickchar
