// A requestor of the CLIPBOARD selection that asks what xclip cannot, or
// asks badly, so a script can see how the owner answers. One mode a run;
// each prints what it saw, one line per fact:
//
//   x11_selection_requestor multiple      MULTIPLE with the pairs (UTF8_STRING, A),
//                                         (an unknown target, B), (TARGETS, C): "pair
//                                         TARGET PROPERTY" for each pair as answered
//                                         (None where refused), then "A TEXT"
//   x11_selection_requestor bad-multiple  MULTIPLE with a list of bytes, with an odd
//                                         number of atoms, and with no property:
//                                         "refused" or "answered" for each
//   x11_selection_requestor timestamp     "timestamp N", the time the owner took it
//   x11_selection_requestor gone          requests from a window that no longer exists
//                                         (UTF8_STRING, STRING, TARGETS, MULTIPLE): "sent"
//   x11_selection_requestor abandon       asks for UTF8_STRING and, when the owner sends
//                                         it in pieces, quits before the first: "abandoned"
//                                         (or "whole" when it came in one piece)
//
// Exit status: 0 done, 1 no display or no answer within 5 s, 2 bad arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

Display* D = nullptr;
Window Requestor = 0;
Atom Clipboard = 0;

Atom Intern(const char* name) { return XInternAtom(D, name, False); }

std::string Name(Atom atom) {
    if (atom == None) return "None";
    char* name = XGetAtomName(D, atom);
    std::string text = name != nullptr ? name : "?";
    if (name != nullptr) XFree(name);
    return text;
}

// The owner's SelectionNotify, within 5 s.
std::optional<XSelectionEvent> AwaitNotify() {
    for (int waited = 0; waited < 5000;) {
        while (XPending(D) > 0) {
            XEvent event;
            XNextEvent(D, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == Requestor) return event.xselection;
        }
        pollfd fd{ConnectionNumber(D), POLLIN, 0};
        poll(&fd, 1, 50);
        waited += 50;
    }
    return std::nullopt;
}

std::optional<XSelectionEvent> Ask(Atom target, Atom property) {
    XConvertSelection(D, Clipboard, target, property, Requestor, CurrentTime);
    XFlush(D);
    return AwaitNotify();
}

struct TProperty {
    Atom Type = None;
    int Format = 0;
    std::vector<unsigned long> Items;
    std::string Bytes;
};

TProperty Read(Atom property) {
    TProperty read;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(D, Requestor, property, 0, 1 << 20, False, AnyPropertyType, &read.Type, &read.Format,
                           &count, &after, &data) != Success) {
        return read;
    }
    if (read.Format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        read.Items.assign(items, items + count);
    } else if (read.Format == 8) {
        read.Bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return read;
}

void SetAtoms(Atom property, Atom type, const std::vector<unsigned long>& atoms) {
    XChangeProperty(D, Requestor, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

int Fail(const char* what) {
    std::fprintf(stderr, "x11_selection_requestor: %s\n", what);
    return 1;
}

int Multiple() {
    const Atom a = Intern("PICKCHAR_TEST_A");
    const Atom b = Intern("PICKCHAR_TEST_B");
    const Atom c = Intern("PICKCHAR_TEST_C");
    const Atom list = Intern("PICKCHAR_TEST_LIST");
    SetAtoms(list, Intern("ATOM_PAIR"),
             {Intern("UTF8_STRING"), a, Intern("PICKCHAR_TEST_UNKNOWN"), b, Intern("TARGETS"), c});
    const auto notify = Ask(Intern("MULTIPLE"), list);
    if (!notify) return Fail("no answer to MULTIPLE");
    if (notify->property != list) return Fail("MULTIPLE was refused");
    const TProperty pairs = Read(list);
    for (std::size_t i = 0; i + 1 < pairs.Items.size(); i += 2) {
        std::printf("pair %s %s\n", Name(pairs.Items[i]).c_str(), Name(pairs.Items[i + 1]).c_str());
    }
    std::printf("A %s\n", Read(a).Bytes.c_str());
    return 0;
}

int BadMultiple() {
    const Atom list = Intern("PICKCHAR_TEST_LIST");
    const Atom multiple = Intern("MULTIPLE");
    auto say = [&](const std::optional<XSelectionEvent>& notify) {
        if (!notify) return false;
        std::puts(notify->property == None ? "refused" : "answered");
        return true;
    };
    XChangeProperty(D, Requestor, list, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("junk"), 4);
    if (!say(Ask(multiple, list))) return Fail("no answer to MULTIPLE with bytes");
    SetAtoms(list, Intern("ATOM_PAIR"), {Intern("UTF8_STRING"), list, Intern("TARGETS")});
    if (!say(Ask(multiple, list))) return Fail("no answer to MULTIPLE with an odd list");
    if (!say(Ask(multiple, None))) return Fail("no answer to MULTIPLE without a property");
    return 0;
}

int Timestamp() {
    const Atom property = Intern("PICKCHAR_TEST_A");
    const auto notify = Ask(Intern("TIMESTAMP"), property);
    if (!notify || notify->property == None) return Fail("no TIMESTAMP");
    const TProperty time = Read(property);
    if (time.Type != XA_INTEGER || time.Items.size() != 1) return Fail("TIMESTAMP is not one INTEGER");
    std::printf("timestamp %lu\n", time.Items[0]);
    return 0;
}

int Gone() {
    const Window owner = XGetSelectionOwner(D, Clipboard);
    if (owner == None) return Fail("no one owns the clipboard");
    const Window gone = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(D, gone);
    XSync(D, False);
    for (const char* target : {"UTF8_STRING", "STRING", "TARGETS", "MULTIPLE"}) {
        XEvent event{};
        event.xselectionrequest.type = SelectionRequest;
        event.xselectionrequest.owner = owner;
        event.xselectionrequest.requestor = gone;
        event.xselectionrequest.selection = Clipboard;
        event.xselectionrequest.target = Intern(target);
        event.xselectionrequest.property = Intern("PICKCHAR_TEST_A");
        event.xselectionrequest.time = CurrentTime;
        XSendEvent(D, owner, False, NoEventMask, &event);
    }
    XSync(D, False);
    std::puts("sent");
    return 0;
}

int Abandon() {
    const Atom property = Intern("PICKCHAR_TEST_A");
    const auto notify = Ask(Intern("UTF8_STRING"), property);
    if (!notify || notify->property == None) return Fail("no UTF8_STRING");
    std::puts(Read(property).Type == Intern("INCR") ? "abandoned" : "whole");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_selection_requestor multiple|bad-multiple|timestamp|gone|abandon\n");
        return 2;
    }
    D = XOpenDisplay(nullptr);
    if (D == nullptr) return Fail("cannot open the X display (is DISPLAY set?)");
    Clipboard = Intern("CLIPBOARD");
    Requestor = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
    const std::string mode = argv[1];
    int status = 2;
    if (mode == "multiple") status = Multiple();
    else if (mode == "bad-multiple") status = BadMultiple();
    else if (mode == "timestamp") status = Timestamp();
    else if (mode == "gone") status = Gone();
    else if (mode == "abandon") status = Abandon();
    else std::fprintf(stderr, "x11_selection_requestor: unknown mode '%s'\n", argv[1]);
    std::fflush(stdout);
    XCloseDisplay(D);
    return status;
}
