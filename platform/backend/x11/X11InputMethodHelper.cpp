#include "platform/backend/x11/X11InputMethodHelper.h"

#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/backend/x11/X11InputMethodLink.h"
#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

namespace {

using K = TX11ImeMessage::TKind;

// A window's context, and what its method composes when the program shows
// it (on-the-spot).
struct TContext {
    Window Id = 0;
    XIC Ic = nullptr;
    XIMStyle Style = 0;
    XFontSet FontSet = nullptr;  // for a server that draws the preedit
    XPoint Spot{};
    TX11Preedit Preedit;
    TComposition Reported;  // what the program was last told
};

// The helper is one process with one job; its state is its own.
struct THelper {
    int Socket = -1;
    Display* Dpy = nullptr;
    XIM Method = nullptr;
    // The styles a context may take, best first: on-the-spot (the preedit
    // shown by the program, through callbacks), over-the-spot (drawn by the
    // server at the caret), then the server's own window or none.
    std::vector<XIMStyle> Styles;
    // The code set of the user's locale, in which a server sends the
    // preedit's text.
    std::string Codeset;
    std::unordered_map<Window, std::unique_ptr<TContext>> Contexts;
};

// Made on first use, so only the helper process makes it: as a global, every
// program linking this file built it and ran its destructor at exit, which
// mapped a page of this code it never otherwise runs.
THelper& Helper() {
    static THelper helper;
    return helper;
}

TContext* ContextOf(Window id) {
    const auto found = Helper().Contexts.find(id);
    return found != Helper().Contexts.end() ? found->second.get() : nullptr;
}

// Nothing of the program's may run here: the program's own exit work
// belongs to the program.
[[noreturn]] void End() { ::_exit(0); }

void Answer(TX11ImeMessage message, std::string_view text = {}) {
    text = text.substr(0, MaxImeText);
    message.Length = static_cast<std::uint32_t>(text.size());
    std::vector<char> datagram(sizeof message + text.size());
    std::memcpy(datagram.data(), &message, sizeof message);
    if (!text.empty()) std::memcpy(datagram.data() + sizeof message, text.data(), text.size());
    ssize_t n = -1;
    do {
        n = ::send(Helper().Socket, datagram.data(), datagram.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) End();  // the program is gone
}

// A window that went away, a server's window that did: nothing for a helper.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
int DisplayLost(Display*) { End(); }

// From the filter of the server window's end; the program hears the end of
// the socket and looks for a server anew.
void MethodDestroyed(XIM, XPointer, XPointer) { End(); }

std::string LookupCommit(XKeyEvent& key) {
    TContext* context = ContextOf(key.window);
    if (context == nullptr || context->Ic == nullptr) return {};
    std::array<char, 256> small{};
    KeySym keysym = 0;
    Status status = 0;
    int n = Xutf8LookupString(context->Ic, &key, small.data(), static_cast<int>(small.size()), &keysym, &status);
    if (status == XBufferOverflow) {
        std::string big(static_cast<std::size_t>(n), '\0');
        n = Xutf8LookupString(context->Ic, &key, big.data(), n, &keysym, &status);
        big.resize(static_cast<std::size_t>(std::max(n, 0)));
        return status == XLookupChars || status == XLookupBoth ? big : std::string();
    }
    if (status != XLookupChars && status != XLookupBoth) return {};
    return std::string(small.data(), static_cast<std::size_t>(std::max(n, 0)));
}

// Every event is filtered first: the method's own messages, and the keys it
// put back, which Xlib lets pass once and then no longer marks.
void HandleEvent(XEvent& event) {
    if (XFilterEvent(&event, 0) == True) return;
    if (event.type != KeyPress && event.type != KeyRelease) return;
    TX11ImeMessage m;
    m.Id = event.xkey.window;
    if (event.type == KeyPress && event.xkey.keycode == 0) {
        m.Kind = K::Commit;
        const std::string text = LookupCommit(event.xkey);
        if (!text.empty()) Answer(m, text);
        return;
    }
    m.Kind = K::HandedBack;
    m.Key = event.xkey;
    Answer(m);
}

// What the method sent while a call waited for it, before the answer to
// the call goes out, so the program has it first.
void HandleQueued() {
    while (XEventsQueued(Helper().Dpy, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(Helper().Dpy, &event);
        HandleEvent(event);
    }
}

// --- The preedit, when the program shows it ----------------------------------------------

void ReportPreedit(TContext& context) {
    const TComposition now = context.Preedit.Composition();
    if (now == context.Reported) return;
    context.Reported = now;
    TX11ImeMessage m;
    m.Kind = K::Preedit;
    m.Id = context.Id;
    m.X = static_cast<int>(now.Cursor);
    Answer(m, now.Text);
}

// The text in wide characters (UCS-4 with glibc), or in the user's code
// set; a character that is none becomes U+FFFD.
std::u32string PreeditChars(const XIMText* text) {
    std::u32string chars;
    if (text == nullptr || text->length == 0) return chars;
    auto valid = [](char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) ? c : U'\uFFFD'; };
    if (text->encoding_is_wchar) {
        if (text->string.wide_char == nullptr) return chars;
        for (unsigned short i = 0; i < text->length; ++i) chars += valid(static_cast<char32_t>(text->string.wide_char[i]));
        return chars;
    }
    if (text->string.multi_byte == nullptr) return chars;
    std::string utf8 = text->string.multi_byte;
    if (!Helper().Codeset.empty() && Helper().Codeset != "UTF-8") {
        iconv_t convert = iconv_open("UTF-8", Helper().Codeset.c_str());
        if (convert != reinterpret_cast<iconv_t>(-1)) {
            std::string out(utf8.size() * 4 + 4, '\0');
            char* in = utf8.data();
            std::size_t inLeft = utf8.size();
            char* to = out.data();
            std::size_t outLeft = out.size();
            iconv(convert, &in, &inLeft, &to, &outLeft);
            iconv_close(convert);
            out.resize(out.size() - outLeft);
            utf8 = std::move(out);
        }
    }
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = NextTypedChar(utf8, at);
        chars += c >= 0xDC80 && c <= 0xDCFF ? U'\uFFFD' : valid(c);
    }
    return chars;
}

// No limit on its length.
Bool PreeditStarted(XIC, XPointer self, XPointer) {
    auto* context = reinterpret_cast<TContext*>(self);
    context->Preedit.Clear();
    ReportPreedit(*context);
    return -1;
}

Bool PreeditDone(XIC, XPointer self, XPointer) {
    auto* context = reinterpret_cast<TContext*>(self);
    context->Preedit.Clear();
    ReportPreedit(*context);
    return False;
}

Bool PreeditDrawn(XIC, XPointer self, XPointer data) {
    auto* context = reinterpret_cast<TContext*>(self);
    const auto* draw = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(data);
    if (draw == nullptr) return False;
    context->Preedit.Draw(draw->chg_first, draw->chg_length, PreeditChars(draw->text), draw->caret);
    ReportPreedit(*context);
    return False;
}

Bool PreeditCaretMoved(XIC, XPointer self, XPointer data) {
    auto* context = reinterpret_cast<TContext*>(self);
    auto* move = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
    if (move == nullptr) return False;
    TX11Preedit& preedit = context->Preedit;
    switch (move->direction) {
        case XIMForwardChar:
            preedit.MoveCaret(preedit.Caret() + 1);
            break;
        case XIMBackwardChar:
            preedit.MoveCaret(preedit.Caret() - 1);
            break;
        case XIMLineStart:
            preedit.MoveCaret(0);
            break;
        case XIMLineEnd:
            preedit.MoveCaret(preedit.Length());
            break;
        case XIMAbsolutePosition:
            preedit.MoveCaret(move->position);
            break;
        default:
            break;
    }
    // The caret's place, as the server asks the client to tell.
    move->position = preedit.Caret();
    ReportPreedit(*context);
    return False;
}

// --- Contexts ---------------------------------------------------------------------------

// A context of `style` for the window; the callbacks' data is the context,
// which outlives its XIC.
XIC MakeIc(TContext& context, XIMStyle style) {
    XVaNestedList preedit = nullptr;
    const auto self = reinterpret_cast<XPointer>(&context);
    XICCallback started{self, &PreeditStarted};
    XICCallback done{self, &PreeditDone};
    XICCallback drawn{self, &PreeditDrawn};
    XICCallback caret{self, &PreeditCaretMoved};
    if ((style & XIMPreeditCallbacks) != 0) {
        preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &started, XNPreeditDoneCallback, &done,
                                      XNPreeditDrawCallback, &drawn, XNPreeditCaretCallback, &caret, nullptr);
    } else if ((style & XIMPreeditPosition) != 0) {
        if (context.FontSet == nullptr) {
            char** missing = nullptr;
            int count = 0;
            char* fallback = nullptr;
            context.FontSet = XCreateFontSet(Helper().Dpy, "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*", &missing, &count,
                                             &fallback);
            if (missing != nullptr) XFreeStringList(missing);
        }
        preedit = context.FontSet != nullptr
                      ? XVaCreateNestedList(0, XNSpotLocation, &context.Spot, XNFontSet, context.FontSet, nullptr)
                      : XVaCreateNestedList(0, XNSpotLocation, &context.Spot, nullptr);
    }
    XIC ic = preedit != nullptr ? XCreateIC(Helper().Method, XNInputStyle, style, XNClientWindow, context.Id,
                                            XNFocusWindow, context.Id, XNPreeditAttributes, preedit, nullptr)
                                : XCreateIC(Helper().Method, XNInputStyle, style, XNClientWindow, context.Id,
                                            XNFocusWindow, context.Id, nullptr);
    if (preedit != nullptr) XFree(preedit);
    return ic;
}

// Each move costs a round trip to the server, sent only to a server that
// uses it: one that draws the preedit starts it there, and one whose
// preedit the program shows places its candidates by it.
void SendSpot(TContext& context) {
    if (context.Ic == nullptr || (context.Style & (XIMPreeditCallbacks | XIMPreeditPosition)) == 0) return;
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &context.Spot, nullptr);
    XSetICValues(context.Ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

// A context of the first style the server makes one for: a server may
// offer a style and still refuse it (over-the-spot without a font set).
void MakeContext(const TX11ImeMessage& request) {
    TX11ImeMessage m;
    m.Kind = K::ContextMade;
    m.Number = request.Number;
    m.Id = request.Id;
    std::unique_ptr<TContext>& slot = Helper().Contexts[request.Id];
    if (slot == nullptr) {
        slot = std::make_unique<TContext>();
        slot->Id = request.Id;
        slot->Spot = XPoint{static_cast<short>(request.X), static_cast<short>(request.Y)};
    }
    TContext& context = *slot;
    for (const XIMStyle style : Helper().Styles) {
        if (context.Ic != nullptr) break;
        context.Ic = MakeIc(context, style);
        context.Style = style;
    }
    unsigned long wanted = 0;
    if (context.Ic != nullptr) {
        // Made after the caret said where it is.
        if ((context.Style & XIMPreeditCallbacks) != 0 && (context.Spot.x != 0 || context.Spot.y != 0)) SendSpot(context);
        if (XGetICValues(context.Ic, XNFilterEvents, &wanted, nullptr) != nullptr) wanted = 0;
    }
    m.Flag = context.Ic != nullptr;
    m.Events = static_cast<long>(wanted);
    HandleQueued();
    Answer(m);
}

void DropContext(Window id) {
    const auto found = Helper().Contexts.find(id);
    if (found == Helper().Contexts.end()) return;
    TContext& context = *found->second;
    if (context.Ic != nullptr) XDestroyIC(context.Ic);
    if (context.FontSet != nullptr) XFreeFontSet(Helper().Dpy, context.FontSet);
    Helper().Contexts.erase(found);
}

void HandleRequest(const TX11ImeMessage& request) {
    TContext* found = ContextOf(request.Id);
    XIC context = found != nullptr ? found->Ic : nullptr;
    switch (request.Kind) {
        case K::MakeContext:
            MakeContext(request);
            return;
        case K::DropContext:
            DropContext(request.Id);
            return;
        case K::Focus:
            if (context != nullptr) request.Flag ? XSetICFocus(context) : XUnsetICFocus(context);
            return;
        case K::Spot: {
            if (found == nullptr) return;
            const XPoint spot{static_cast<short>(request.X), static_cast<short>(request.Y)};
            if (spot.x == found->Spot.x && spot.y == found->Spot.y) return;
            found->Spot = spot;
            SendSpot(*found);
            return;
        }
        case K::Filter: {
            XEvent event{};
            event.xkey = request.Key;
            event.xkey.display = Helper().Dpy;
            const bool taken = context != nullptr && XFilterEvent(&event, 0) == True;
            HandleQueued();
            TX11ImeMessage m;
            m.Kind = K::Filtered;
            m.Number = request.Number;
            m.Id = request.Id;
            m.Flag = taken;
            Answer(m);
            return;
        }
        case K::Reset: {
            std::string text;
            if (context != nullptr) {
                char* rest = Xutf8ResetIC(context);
                if (rest != nullptr) {
                    text = rest;
                    XFree(rest);
                }
            }
            HandleQueued();
            TX11ImeMessage m;
            m.Kind = K::ResetDone;
            m.Number = request.Number;
            m.Id = request.Id;
            Answer(m, request.Flag ? text : std::string());
            return;
        }
        default:
            return;
    }
}

// The program's descriptors are the program's: only the link stays open,
// with the standard streams.
void CloseInherited(int keep) {
    if (keep > 3) ::close_range(3, static_cast<unsigned>(keep) - 1, 0);
    ::close_range(static_cast<unsigned>(std::max(keep + 1, 3)), ~0U, 0);
}

bool Open(const std::string& display) {
    Helper().Dpy = XOpenDisplay(display.c_str());
    if (Helper().Dpy == nullptr) return false;
    XSetErrorHandler(IgnoreError);
    XSetIOErrorHandler(DisplayLost);
    if (XSupportsLocale() == False || XSetLocaleModifiers("") == nullptr) return false;
    Helper().Method = XOpenIM(Helper().Dpy, nullptr, nullptr, nullptr);
    if (Helper().Method == nullptr) return false;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(Helper().Method, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) return false;
    // The status is never the program's to show.
    constexpr std::array<long, 7> preferred{
        XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
        XIMPreeditPosition | XIMStatusNothing,  XIMPreeditPosition | XIMStatusNone,
        XIMPreeditNothing | XIMStatusNothing,   XIMPreeditNothing | XIMStatusNone,
        XIMPreeditNone | XIMStatusNone};
    for (const long style : preferred) {
        const auto wanted = static_cast<XIMStyle>(style);
        for (unsigned short i = 0; i < styles->count_styles; ++i) {
            if (styles->supported_styles[i] == wanted) {
                Helper().Styles.push_back(wanted);
                break;
            }
        }
    }
    XFree(styles);
    if (Helper().Styles.empty()) return false;
    XIMCallback destroyed{nullptr, &MethodDestroyed};
    XSetIMValues(Helper().Method, XNDestroyCallback, &destroyed, nullptr);
    return true;
}

// The server's window, whose end the program watches: the owner of the
// selection the server holds under its name.
Window ServerWindow() {
    const std::string name = "@server=" + X11InputMethodServerName();
    const Atom atom = XInternAtom(Helper().Dpy, name.c_str(), True);
    return atom != 0 ? XGetSelectionOwner(Helper().Dpy, atom) : 0;
}

}  // namespace

void RunInputMethodHelper(int socket, const std::string& display, pid_t parent) {
    // Ends with the program, even one killed without a word.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) End();
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, SIG_DFL);
    CloseInherited(socket);
    Helper().Socket = socket;
    // The user's, for this process alone: Xlib keeps it for the method and
    // its contexts, and the server sends committed text in it.
    std::setlocale(LC_CTYPE, "");
    if (const char* codeset = nl_langinfo(CODESET); codeset != nullptr) Helper().Codeset = codeset;
    if (!Open(display)) End();
    TX11ImeMessage opened;
    opened.Kind = K::Opened;
    opened.Number = 1;
    opened.Id = ServerWindow();
    Answer(opened);

    std::vector<char> buffer(sizeof(TX11ImeMessage) + MaxImeText);
    for (;;) {
        while (XPending(Helper().Dpy) > 0) {
            XEvent event;
            XNextEvent(Helper().Dpy, &event);
            HandleEvent(event);
        }
        std::array<pollfd, 2> fds{pollfd{socket, POLLIN, 0}, pollfd{XConnectionNumber(Helper().Dpy), POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) End();
        if (fds[0].revents == 0) continue;
        for (;;) {
            const ssize_t n = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < static_cast<ssize_t>(sizeof(TX11ImeMessage))) End();  // the program closed its end
            TX11ImeMessage request;
            std::memcpy(&request, buffer.data(), sizeof request);
            HandleRequest(request);
        }
    }
}

}  // namespace pickchar
