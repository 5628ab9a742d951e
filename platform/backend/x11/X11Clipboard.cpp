#include "platform/backend/x11/X11Clipboard.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/backend/x11/X11Connection.h"
#include "platform/backend/x11/X11ErrorTrap.h"

namespace pickchar {

namespace {

// A requestor that stops taking pieces for this long is given up; it has
// the time a busy program may need between two of them.
constexpr std::chrono::milliseconds RequestorDeadline{5000};

// The most pairs of a MULTIPLE request: more is taken for a malformed one.
constexpr long MostMultiplePairs = 256;

// Whether `time` comes before `since` by the server's clock, which wraps
// after 2^32 ms.
bool Earlier(Time time, Time since) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(since)) < 0;
}

// A property as XGetWindowProperty gives it: bytes in format 8 (and 16),
// items in format 32.
struct TProperty {
    Atom Type = 0;
    int Format = 0;
    std::string Bytes;
    std::vector<unsigned long> Items;
};

// Reads a whole property, at most `mostUnits` 4-byte units of it; nothing
// when it is missing, the window is gone, or it is longer.
std::optional<TProperty> ReadProperty(Display* display, Window window, Atom property, long mostUnits = LONG_MAX / 4) {
    // Pieces of 256 KiB: the reply to one call is held in memory whole.
    constexpr long ChunkUnits = 64 * 1024;
    TProperty read;
    long offset = 0;
    while (true) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const long length = std::min(ChunkUnits, mostUnits - offset);
        const int status = XGetWindowProperty(display, window, property, offset, length, False, AnyPropertyType,
                                              &type, &format, &count, &after, &data);
        if (status != Success || type == 0 || (offset > 0 && (type != read.Type || format != read.Format))) {
            if (data != nullptr) XFree(data);
            return std::nullopt;
        }
        read.Type = type;
        read.Format = format;
        if (format == 32) {
            // Xlib hands format-32 items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            read.Items.insert(read.Items.end(), items, items + count);
            offset += static_cast<long>(count);
        } else {
            const std::size_t bytes = count * static_cast<std::size_t>(format / 8);
            read.Bytes.append(reinterpret_cast<const char*>(data), bytes);
            offset += static_cast<long>(bytes / 4);
        }
        if (data != nullptr) XFree(data);
        if (after == 0) return read;
        if (offset >= mostUnits) return std::nullopt;
    }
}

void WriteProperty(Display* display, Window window, Atom property, const TX11SelectionData& data) {
    if (data.Format == 32) {
        // Format-32 items go to Xlib as longs, which unsigned long is.
        XChangeProperty(display, window, property, data.Type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.Items.data()),
                        static_cast<int>(data.Items.size()));
    } else {
        XChangeProperty(display, window, property, data.Type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.Bytes.data()),
                        static_cast<int>(data.Bytes.size()));
    }
}

// The server time an event carries, CurrentTime for one without.
Time EventTime(const XEvent& event) {
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            return event.xkey.time;
        case ButtonPress:
        case ButtonRelease:
            return event.xbutton.time;
        case MotionNotify:
            return event.xmotion.time;
        case EnterNotify:
        case LeaveNotify:
            return event.xcrossing.time;
        case PropertyNotify:
            return event.xproperty.time;
        default:
            return CurrentTime;
    }
}

}  // namespace

TX11Clipboard::TX11Clipboard(TX11Connection& connection)
    : FDisplay(connection.Dpy()),
      FClipboard(connection.CLIPBOARD),
      FIncr(connection.INCR),
      FAtomPair(connection.ATOM_PAIR),
      FProperty(connection.PICKCHAR_CLIPBOARD) {
    FAtoms.Targets = connection.TARGETS;
    FAtoms.Multiple = connection.MULTIPLE;
    FAtoms.Timestamp = connection.TIMESTAMP;
    FAtoms.Text = connection.TEXT;
    FAtoms.Utf8String = connection.UTF8_STRING;
    FAtoms.String = XA_STRING;
    FAtoms.Atom = XA_ATOM;
    FAtoms.Integer = XA_INTEGER;
    const long maxRequest = XExtendedMaxRequestSize(FDisplay) > 0 ? XExtendedMaxRequestSize(FDisplay)
                                                                  : XMaxRequestSize(FDisplay);
    FPieceBytes = X11SelectionPieceBytes(maxRequest);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    FWindow = XCreateWindow(FDisplay, XRootWindow(FDisplay, connection.Screen()), -1, -1, 1, 1, 0, 0, InputOnly,
                            nullptr, CWEventMask, &attributes);
    // An empty change to a property of its own tells the window the
    // server's time, in case the program copies before any input came.
    XChangeProperty(FDisplay, FWindow, FProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
}

TX11Clipboard::~TX11Clipboard() {
    RemoveWaitSource(*this);
    // The events selected on requestors' windows, and the selection, go
    // with the connection.
    XDestroyWindow(FDisplay, FWindow);
}

void TX11Clipboard::NoteTime(const XEvent& event) {
    // Another client's XSendEvent can carry any time.
    if (event.xany.send_event) return;
    if (const Time time = EventTime(event); time != CurrentTime) FLastTime = time;
}

// --- The owner's side ----------------------------------------------------------

void TX11Clipboard::SetText(std::string text) {
    FOwnedSince = FLastTime;
    XSetSelectionOwner(FDisplay, FClipboard, FWindow, FOwnedSince);
    // The server ignores a time older than the current owner's, which the
    // latest input's is when another program copied since, as a program
    // that copies by itself can meet: then the server's own time.
    if (FOwnedSince != CurrentTime && XGetSelectionOwner(FDisplay, FClipboard) != FWindow) {
        FOwnedSince = CurrentTime;
        XSetSelectionOwner(FDisplay, FClipboard, FWindow, CurrentTime);
    }
    FOwner = XGetSelectionOwner(FDisplay, FClipboard) == FWindow;
    FText = FOwner ? std::move(text) : std::string();
}

void TX11Clipboard::Lost(const XSelectionClearEvent& clear) {
    // One from before the program took the clipboard again.
    if (FOwnedSince != CurrentTime && Earlier(clear.time, FOwnedSince)) return;
    FOwner = false;
    FText.clear();
    FText.shrink_to_fit();
}

void TX11Clipboard::AnswerRequest(const XSelectionRequestEvent& request) {
    if (request.requestor == 0) return;
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = FDisplay;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = 0;  // refused
    notify.xselection.time = request.time;
    // Requestors older than the convention name no property: the target
    // is the property then.
    const Atom property = request.property != 0 ? request.property : request.target;
    const bool current = request.time == CurrentTime || FOwnedSince == CurrentTime ||
                         !Earlier(request.time, FOwnedSince);
    TX11ErrorTrap trap(FDisplay);
    if (FOwner && request.selection == FClipboard && current) {
        const bool answered = request.target == FAtoms.Multiple
                                  ? request.property != 0 && AnswerMultiple(request.requestor, request.property)
                                  : Answer(request.requestor, request.target, property);
        if (answered) notify.xselection.property = property;
    }
    XSendEvent(FDisplay, request.requestor, False, NoEventMask, &notify);
    if (!trap.Failed()) return;
    // The requestor is gone: what it was sent in pieces ends here.
    for (std::size_t i = FSending.size(); i-- > 0;) {
        if (FSending[i].Requestor == request.requestor) StopSending(i);
    }
}

bool TX11Clipboard::Answer(Window requestor, Atom target, Atom property) {
    std::optional<TX11SelectionData> data = X11ConvertClipboard(target, FText, FOwnedSince, FAtoms);
    if (!data) return false;
    if (data->Format == 8 && data->Bytes.size() > FPieceBytes) {
        return StartSending(requestor, property, std::move(*data));
    }
    WriteProperty(FDisplay, requestor, property, *data);
    return true;
}

// The requestor's property lists pairs of a target and a property; each
// pair the owner cannot convert gets None for its property, and the list
// goes back.
bool TX11Clipboard::AnswerMultiple(Window requestor, Atom property) {
    const std::optional<TProperty> list = ReadProperty(FDisplay, requestor, property, MostMultiplePairs * 2);
    if (!list || list->Format != 32 || list->Items.empty() || list->Items.size() % 2 != 0) return false;
    TX11SelectionData pairs;
    pairs.Type = FAtomPair;
    pairs.Format = 32;
    pairs.Items = list->Items;
    for (std::size_t i = 0; i < pairs.Items.size(); i += 2) {
        const Atom target = pairs.Items[i];
        const Atom into = pairs.Items[i + 1];
        if (target == FAtoms.Multiple || into == 0 || !Answer(requestor, target, into)) pairs.Items[i + 1] = 0;
    }
    WriteProperty(FDisplay, requestor, property, pairs);
    return true;
}

// INCR and the size as the property; the pieces follow each time the
// requestor deletes the property, and an empty piece ends them.
bool TX11Clipboard::StartSending(Window requestor, Atom property, TX11SelectionData data) {
    for (std::size_t i = 0; i < FSending.size(); ++i) {
        if (FSending[i].Requestor == requestor && FSending[i].Property == property) {
            StopSending(i);
            break;
        }
    }
    // Before the notice that tells the requestor to begin.
    if (!Watch(requestor)) return false;
    TX11SelectionData size;
    size.Type = FIncr;
    size.Format = 32;
    size.Items = {static_cast<unsigned long>(std::min<std::size_t>(data.Bytes.size(), LONG_MAX))};
    WriteProperty(FDisplay, requestor, property, size);
    const std::size_t total = data.Bytes.size();
    FSending.push_back(TSending{requestor, property, std::move(data), TX11Pieces(total, FPieceBytes),
                                TClock::now() + RequestorDeadline});
    UpdateWaitSource();
    return true;
}

void TX11Clipboard::SendPiece(std::size_t index) {
    TSending& sending = FSending[index];
    const TX11Pieces::TPiece piece = sending.Pieces.Next();
    TX11ErrorTrap trap(FDisplay);
    XChangeProperty(FDisplay, sending.Requestor, sending.Property, sending.Data.Type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(sending.Data.Bytes.data() + piece.Offset),
                    static_cast<int>(piece.Length));
    sending.Due = TClock::now() + RequestorDeadline;
    if (trap.Failed() || sending.Pieces.Done()) StopSending(index);
}

void TX11Clipboard::StopSending(std::size_t index) {
    const Window requestor = FSending[index].Requestor;
    FSending.erase(FSending.begin() + static_cast<std::ptrdiff_t>(index));
    Unwatch(requestor);
    UpdateWaitSource();
}

// Adds PropertyChangeMask to what this client selects on the window, and
// keeps what that was, so a window of the program's own keeps its events.
bool TX11Clipboard::Watch(Window requestor) {
    for (TWatched& watched : FWatched) {
        if (watched.Id == requestor) {
            ++watched.Transfers;
            return true;
        }
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(FDisplay, requestor, &attributes) == 0) return false;
    XSelectInput(FDisplay, requestor, attributes.your_event_mask | PropertyChangeMask);
    FWatched.push_back(TWatched{requestor, attributes.your_event_mask, 1});
    return true;
}

void TX11Clipboard::Unwatch(Window requestor) {
    const auto found = std::find_if(FWatched.begin(), FWatched.end(),
                                    [requestor](const TWatched& w) { return w.Id == requestor; });
    if (found == FWatched.end() || --found->Transfers > 0) return;
    const long previous = found->Previous;
    FWatched.erase(found);
    TX11ErrorTrap trap(FDisplay);  // the window may be gone
    XSelectInput(FDisplay, requestor, previous);
}

// --- The requestor's side ------------------------------------------------------

TClipboardRequest TX11Clipboard::Request(TClipboardAnswer answer) {
    auto [request, reply] = TClipboardReply::Make(std::move(answer));
    if (FOwner) {
        FReady.push_back(TReady{std::move(reply), FText});
    } else {
        FWaiting.push_back(std::move(reply));
        // One conversion at a time; those who ask meanwhile share its answer.
        if (!FFetch) Convert(FAtoms.Utf8String, TClock::now() + ClipboardDeadline);
    }
    UpdateWaitSource();
    return std::move(request);
}

void TX11Clipboard::Convert(Atom target, TClock::time_point due) {
    XDeleteProperty(FDisplay, FWindow, FProperty);
    XConvertSelection(FDisplay, FClipboard, target, FProperty, FWindow, FLastTime);
    XFlush(FDisplay);
    FFetch.emplace(target, due);
}

void TX11Clipboard::Converted(const XSelectionEvent& notify) {
    // An answer to a conversion given up before.
    if (!FFetch || FFetch->InPieces || notify.target != FFetch->Target) return;
    if (notify.property == 0) {
        if (FFetch->Target == FAtoms.Utf8String) {
            Convert(FAtoms.String, FFetch->Due);
        } else {
            Fetched(std::nullopt);
        }
        return;
    }
    const std::optional<TProperty> read = ReadProperty(FDisplay, FWindow, notify.property);
    // Deleting it is what asks an owner that sends pieces for the first.
    XDeleteProperty(FDisplay, FWindow, notify.property);
    XFlush(FDisplay);
    if (!read) {
        Fetched(std::nullopt);
    } else if (read->Type == FIncr && notify.property == FProperty) {
        FFetch->InPieces = true;
        FFetch->Due = TClock::now() + ClipboardDeadline;
    } else {
        Fetched(X11ClipboardText(read->Type, read->Format, read->Bytes, FAtoms));
    }
}

void TX11Clipboard::PieceArrived() {
    const std::optional<TProperty> piece = ReadProperty(FDisplay, FWindow, FProperty);
    if (!piece) return;  // the notice of an earlier piece, read already
    XDeleteProperty(FDisplay, FWindow, FProperty);
    XFlush(FDisplay);
    if (piece->Format != 8) {
        Fetched(std::nullopt);
    } else if (piece->Bytes.empty()) {
        Fetched(X11ClipboardText(FFetch->Type, 8, FFetch->Received, FAtoms));
    } else {
        FFetch->Type = piece->Type;
        FFetch->Received += piece->Bytes;
        FFetch->Due = TClock::now() + ClipboardDeadline;
    }
}

void TX11Clipboard::Fetched(std::optional<std::string> text) {
    FFetch.reset();
    for (TClipboardReply& reply : FWaiting) FReady.push_back(TReady{std::move(reply), text});
    FWaiting.clear();
    UpdateWaitSource();
}

// --- Events, deadlines and answers ------------------------------------------------

bool TX11Clipboard::HandleEvent(const XEvent& event) {
    switch (event.type) {
        case SelectionRequest:
            if (event.xselectionrequest.owner != FWindow) return false;
            AnswerRequest(event.xselectionrequest);
            return true;
        case SelectionClear:
            if (event.xselectionclear.window != FWindow) return false;
            if (event.xselectionclear.selection == FClipboard) Lost(event.xselectionclear);
            return true;
        case SelectionNotify:
            if (event.xselection.requestor != FWindow) return false;
            if (event.xselection.selection == FClipboard) Converted(event.xselection);
            return true;
        case PropertyNotify: {
            const XPropertyEvent& change = event.xproperty;
            if (change.window == FWindow) {
                if (change.atom == FProperty && change.state == PropertyNewValue && FFetch && FFetch->InPieces) {
                    PieceArrived();
                }
                return true;
            }
            for (std::size_t i = 0; i < FSending.size(); ++i) {
                if (FSending[i].Requestor == change.window && FSending[i].Property == change.atom) {
                    if (change.state == PropertyDelete) SendPiece(i);
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

bool TX11Clipboard::Finish() {
    const TClock::time_point now = TClock::now();
    if (FFetch && now >= FFetch->Due) {
        XDeleteProperty(FDisplay, FWindow, FProperty);
        Fetched(std::nullopt);
    }
    for (std::size_t i = FSending.size(); i-- > 0;) {
        if (now >= FSending[i].Due) StopSending(i);
    }
    // One at a time, out of the queue before it runs, so an answer that
    // raises leaves the others ready.
    bool any = false;
    for (std::size_t ready = FReady.size(); ready > 0 && !FReady.empty(); --ready) {
        TReady answer = std::move(FReady.front());
        FReady.pop_front();
        any = true;
        UpdateWaitSource();
        answer.Reply.Answer(std::move(answer.Text));
    }
    return any;
}

void TX11Clipboard::UpdateWaitSource() {
    if (FFetch || !FSending.empty() || !FReady.empty())
        AddWaitSource(*this);
    else
        RemoveWaitSource(*this);
}

void TX11Clipboard::Prepare(std::vector<pollfd>&, int& timeoutMs) {
    if (!FReady.empty()) {
        timeoutMs = 0;
        return;
    }
    std::optional<TClock::time_point> due;
    if (FFetch) due = std::min(due.value_or(FFetch->Due), FFetch->Due);
    for (const TSending& sending : FSending) due = std::min(due.value_or(sending.Due), sending.Due);
    if (!due) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - TClock::now()).count();
    const int ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, INT_MAX));
    timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
}

}  // namespace pickchar
