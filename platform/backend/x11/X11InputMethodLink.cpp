/*
 * Runs the program's side of a socket to a forked helper process that speaks to the input method
 * server. Requests go out through Send with rising numbers, and those the helper answers wait in
 * FAwaited, oldest first. Read drains the socket and passes each message to Handle, which settles
 * the awaited entries, notes taken keys in FTaken and calls the On... callbacks. Filter and Reset
 * may block in Await for a bounded time; an answer that comes later goes to the callbacks instead.
 * When the helper ends, the keys it still held are given back.
 */
#include "platform/backend/x11/X11InputMethodLink.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend/x11/X11InputMethodHelper.h"

namespace pickchar {

// For "@im=abc@x=1" the result is "abc". It is empty when the variable is unset, has no "@im=", or
// names "none" or "local".
std::string X11InputMethodServerName() {
    const char* modifiers = std::getenv("XMODIFIERS");
    if (modifiers == nullptr) return {};
    const std::string_view text(modifiers);
    const std::size_t at = text.find("@im=");
    if (at == std::string_view::npos) return {};
    const std::string_view rest = text.substr(at + 4);
    std::string name(rest.substr(0, rest.find('@')));
    if (name == "none" || name == "local") return {};
    return name;
}

// Destruction calls no callback, so keys the helper still holds are dropped.
TX11InputMethodLink::~TX11InputMethodLink() { Stop(false); }

// True means only that the helper is running; whether it opened a method is heard later, through
// OnOpened or OnEnded.
bool TX11InputMethodLink::Start() {
    if (Running()) return true;
    int ends[2];
    // Datagrams keep each message whole; the helper's end is closed here,
    // so the end of the helper is the end of the socket.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const std::string display = XDisplayString(FDisplay);
    // Taken before the fork, so the child can compare it with its own parent and notice a program
    // that died in between.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        RunInputMethodHelper(ends[1], display, parent);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    FPid = pid;
    FSocket = ends[0];
    FAnswered = 0;
    // Numbers begin anew with each helper, so FAnswered has to go back to 0 with them.
    FNext = 1;
    FAwaited.clear();
    FTaken.clear();
    // The helper answers its opening as request 1.
    FAwaited.push_back(TAwaited{FNext++, TClock::now(), TX11ImeMessage::TKind::Opened, std::nullopt, false});
    return true;
}

void TX11InputMethodLink::Stop(bool giveBack) {
    if (!Running()) return;
    ::kill(FPid, SIGKILL);
    while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(FSocket);
    FPid = -1;
    FSocket = -1;
    std::vector<TTaken> back(FTaken.begin(), FTaken.end());
    for (const TAwaited& a : FAwaited) {
        // A key that already came back is skipped, or it would be delivered twice.
        if (a.Key && !a.CameBack) back.push_back(TTaken{a.Number, *a.Key});
    }
    // Cleared before the callbacks run, so one that starts the link again does not find the old
    // helper's entries.
    FAwaited.clear();
    FTaken.clear();
    if (!giveBack || !OnHandedBack) return;
    std::sort(back.begin(), back.end(), [](const TTaken& a, const TTaken& b) { return a.Number < b.Number; });
    for (const TTaken& t : back) OnHandedBack(t.Key);
}

bool TX11InputMethodLink::SameKey(const XKeyEvent& a, const XKeyEvent& b) {
    // The low eight bits are Shift to Mod5. Mouse buttons lie above them, so a state of 0x101
    // (Shift with button 1) matches 0x01.
    constexpr unsigned CoreModifiers = 0xFF;
    return a.window == b.window && a.type == b.type && a.keycode == b.keycode &&
           (a.state & CoreModifiers) == (b.state & CoreModifiers);
}

// A key handed back is no longer the method's, whether its answer came
// before or comes after it.
void TX11InputMethodLink::KeyCameBack(const XKeyEvent& key) {
    const auto taken = std::find_if(FTaken.begin(), FTaken.end(), [&](const TTaken& t) { return SameKey(t.Key, key); });
    if (taken != FTaken.end()) {
        FTaken.erase(taken);
        return;
    }
    for (TAwaited& a : FAwaited) {
        if (a.Key && !a.CameBack && SameKey(*a.Key, key)) {
            // The entry stays queued because its answer is still due; the mark keeps Handle from
            // filing the key as taken.
            a.CameBack = true;
            return;
        }
    }
}

// The taken keys have become text or were discarded by now; left in FTaken, they would be typed
// again when the helper ends.
void TX11InputMethodLink::CompositionEnded(Window window) {
    std::erase_if(FTaken, [&](const TTaken& t) { return t.Key.window == window; });
}

bool TX11InputMethodLink::Answering() const {
    return Running() && (FAwaited.empty() || TClock::now() - FAwaited.front().Sent < Deadline);
}

// Returns the request's number, or 0 if it was not sent. With `answered` the request is queued
// until its reply comes, and `key` is what Stop gives back if none does.
std::uint32_t TX11InputMethodLink::Send(TX11ImeMessage message, bool answered, std::optional<XKeyEvent> key) {
    if (!Running()) return 0;
    message.Number = FNext++;
    message.Length = 0;
    // A helper that cannot take one more message is stuck with a backlog:
    // it is ended, as a stuck one is worth nothing.
    if (::send(FSocket, &message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof message)) {
        End();
        return 0;
    }
    if (answered) FAwaited.push_back(TAwaited{message.Number, TClock::now(), message.Kind, key, false});
    return message.Number;
}

std::uint32_t TX11InputMethodLink::MakeContext(Window window, XPoint spot) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::MakeContext;
    m.Id = window;
    m.X = spot.x;
    m.Y = spot.y;
    return Send(m, true);
}

void TX11InputMethodLink::Spot(Window window, XPoint spot) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::Spot;
    m.Id = window;
    m.X = spot.x;
    m.Y = spot.y;
    Send(m, false);
}

void TX11InputMethodLink::DropContext(Window window) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::DropContext;
    m.Id = window;
    Send(m, false);
}

void TX11InputMethodLink::Focus(Window window, bool on) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::Focus;
    m.Id = window;
    m.Flag = on;
    Send(m, false);
}

// True if the method took the key, false if the caller should use it, nothing if that is still
// open.
std::optional<bool> TX11InputMethodLink::Filter(const XKeyEvent& key) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::Filter;
    m.Key = key;
    m.Id = key.window;
    const std::uint32_t number = Send(m, true, key);
    // The key was never queued, so End did not give it back and the caller still has it.
    if (number == 0) return false;
    if (Await(number)) return FLastTaken;
    // The answer comes later: a key the method did not take then comes
    // back to be looked up.
    for (TAwaited& a : FAwaited) {
        if (a.Number == number) a.GaveUp = true;
    }
    return std::nullopt;
}

// Like Filter without the wait: the entry counts as given up from the start, so the verdict
// arrives through OnHandedBack or OnTakenLate.
void TX11InputMethodLink::Offer(const XKeyEvent& key) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::Filter;
    m.Key = key;
    m.Id = key.window;
    const std::uint32_t number = Send(m, true, key);
    for (TAwaited& a : FAwaited) {
        if (a.Number == number) a.GaveUp = true;
    }
}

std::optional<std::string> TX11InputMethodLink::Reset(Window window, bool wantText, bool wait) {
    TX11ImeMessage m;
    m.Kind = TX11ImeMessage::TKind::Reset;
    m.Id = window;
    m.Flag = wantText;
    // An answer is awaited even when no text is wanted, since it clears the window's taken keys.
    const std::uint32_t number = Send(m, true);
    if (!wantText || number == 0) return std::string();
    if (wait && Await(number)) return FText;
    for (TAwaited& a : FAwaited) {
        if (a.Number == number) a.GaveUp = true;
    }
    return std::nullopt;
}

// Until the answer comes, the helper ends, or the oldest answer due is
// overdue: the method then counts as not answering, and nothing waits for
// it again until it answers.
bool TX11InputMethodLink::Await(std::uint32_t number) {
    while (Running() && FAnswered < number && Answering()) {
        const auto left = FAwaited.front().Sent + Deadline - TClock::now();
        // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning at 0. A negative value
        // would make poll wait without end, hence the max below.
        const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        pollfd fd{FSocket, POLLIN, 0};
        const int n = ::poll(&fd, 1, std::max(ms, 0));
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && !Read()) break;
    }
    return FAnswered >= number;
}

void TX11InputMethodLink::ReadPending() {
    if (Running()) Read();
}

// Handles what has arrived without blocking. True once the socket is empty, false when the link
// has ended.
bool TX11InputMethodLink::Read() {
    std::vector<char>& buffer = FBuffer;
    buffer.resize(sizeof(TX11ImeMessage) + MaxImeText);
    while (Running()) {
        const ssize_t n = ::recv(FSocket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < static_cast<ssize_t>(sizeof(TX11ImeMessage))) {
            // The end of the socket: the helper is gone.
            End();
            return false;
        }
        TX11ImeMessage message;
        std::memcpy(&message, buffer.data(), sizeof message);
        const std::size_t length = std::min<std::size_t>(message.Length, static_cast<std::size_t>(n) - sizeof message);
        // The message and its text are copied out of FBuffer first, as a callback that reads again
        // would overwrite it.
        Handle(message, std::string(buffer.data() + sizeof message, length));
    }
    return false;
}

void TX11InputMethodLink::Handle(const TX11ImeMessage& message, std::string text) {
    using K = TX11ImeMessage::TKind;
    const bool answer = message.Kind == K::Opened || message.Kind == K::ContextMade || message.Kind == K::Filtered ||
                        message.Kind == K::ResetDone;
    if (answer) {
        std::optional<TAwaited> answered;
        // Answers come in request order, so with 5, 6 and 7 queued, answer 7 removes all three and
        // only 7's entry is used.
        while (!FAwaited.empty() && FAwaited.front().Number <= message.Number) {
            if (FAwaited.front().Number == message.Number) answered = FAwaited.front();
            FAwaited.pop_front();
        }
        FAnswered = std::max(FAnswered, message.Number);
        if (message.Kind == K::Filtered) {
            FLastTaken = message.Flag;
            if (message.Flag && answered && answered->Key && !answered->CameBack) {
                // Bounds the list when keys are taken but no commit or reset follows: the 65th
                // pushes out the oldest.
                constexpr std::size_t Remembered = 64;
                if (FTaken.size() == Remembered) FTaken.pop_front();
                FTaken.push_back(TTaken{message.Number, *answered->Key});
            }
        }
        if (message.Kind == K::ResetDone) {
            FText = text;
            CompositionEnded(message.Id);
        }
        if (answered && answered->GaveUp) {
            // No one waits any more: what the answer holds goes on by itself.
            const bool key = message.Kind == K::Filtered && answered->Key && answered->Key->type == KeyPress;
            if (key && !message.Flag && OnHandedBack) OnHandedBack(*answered->Key);
            if (key && message.Flag && OnTakenLate) OnTakenLate(answered->Key->window);
            if (message.Kind == K::ResetDone && !text.empty() && OnCommit) OnCommit(message.Id, std::move(text));
        }
    }
    switch (message.Kind) {
        case K::Opened:
            if (OnOpened) OnOpened(message.Id);
            break;
        case K::ContextMade:
            if (OnContextMade) OnContextMade(message.Id, message.Events, message.Flag);
            break;
        case K::Commit:
            // Done before the callback, so a helper that ends during it does not give back keys
            // already in the text.
            CompositionEnded(message.Id);
            if (OnCommit) OnCommit(message.Id, std::move(text));
            break;
        case K::Preedit:
            if (OnPreedit) {
                TComposition composition;
                // The cursor is a byte offset kept within the text: for 5 bytes, -1 becomes 0 and
                // 9 becomes 5. It is worked out before the text is moved away.
                composition.Cursor = std::min(static_cast<std::size_t>(std::max(message.X, 0)), text.size());
                composition.Text = std::move(text);
                OnPreedit(message.Id, composition);
            }
            break;
        case K::HandedBack: {
            XKeyEvent key = message.Key;
            // The pointer in the message belongs to the helper's process and means nothing here.
            key.display = FDisplay;
            KeyCameBack(key);
            if (OnHandedBack) OnHandedBack(key);
            break;
        }
        default:
            break;
    }
}

// OnEnded comes last, when the link is already stopped, so it may call Start.
void TX11InputMethodLink::End() {
    if (!Running()) return;
    Stop(true);
    if (OnEnded) OnEnded();
}

}  // namespace pickchar
