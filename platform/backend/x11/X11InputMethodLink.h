#pragma once
// The program's end of its input-method helper: a process of its own that
// opens the input method server XMODIFIERS names, on an X connection of its
// own, and talks to it for the program (X11InputMethodHelper).
//
// Xlib waits for every answer of an input method server without a limit,
// and while it waits it handles no event at all, not even the end of the
// server's window that would tell it the server is gone: a server that is
// stopped freezes the program until it runs again, one that ends during a
// call freezes it for good, until the display itself goes and Xlib's fatal
// I/O handler ends the program. Its helper may wait so; the program asks it
// and waits for an answer for a second at most. Without an answer keys go
// on directly; a key the helper gave the server stays with the server, whose
// answer comes late. When the helper is ended (the server went away), the
// keys it never answered for, and those the server took since it last
// committed text (a composition that goes with the server), come back as
// keys to look up directly, so none is lost.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Messages.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

// The name of the input method server the environment asks for
// (XMODIFIERS "@im=NAME"); empty for Xlib's built-in method ("none",
// "local") or none asked for.
std::string X11InputMethodServerName();

// One datagram between the program and its helper, followed by Length
// bytes of UTF-8 text where a kind carries text. Both ends are the same
// program image, so the structure travels as it is.
struct TX11ImeMessage {
    enum class TKind : std::uint8_t {
        // To the helper.
        MakeContext,  // a context for Window
        DropContext,
        Focus,   // Flag: the context gets the focus, else loses it
        Filter,  // Key, for the method to take or not
        Reset,   // ends Window's composition; Flag: its text is wanted
        Spot,    // the caret of Window is at X, Y (device pixels)
        // From the helper; Number repeats the request's.
        Opened,       // Window: the server's window (0 unknown)
        ContextMade,  // Flag: made; Events: what the context needs selected
        Filtered,     // Flag: the method took the key
        ResetDone,    // the text the composition held
        Commit,       // text the method committed for Window
        HandedBack,   // a key the method gave back, Key
        Preedit,      // what Window's method composes now: the text, its
                      // cursor at byte X (on-the-spot: the program shows it)
    };
    TKind Kind = TKind::MakeContext;
    bool Flag = false;
    std::uint32_t Number = 0;
    Window Id = 0;
    long Events = 0;
    int X = 0;
    int Y = 0;
    XKeyEvent Key{};
    std::uint32_t Length = 0;
};

// The most text one message carries; an XIM commit holds less.
inline constexpr std::size_t MaxImeText = 1 << 16;

class TX11InputMethodLink {
public:
    // How long the program waits for an answer before it goes on without.
    static constexpr std::chrono::milliseconds Deadline{1000};

    explicit TX11InputMethodLink(Display* display) : FDisplay(display) {}
    ~TX11InputMethodLink();
    TX11InputMethodLink(const TX11InputMethodLink&) = delete;
    TX11InputMethodLink& operator=(const TX11InputMethodLink&) = delete;

    // Starts the helper; false when no process could be made.
    bool Start();
    // Ends the helper by its pid, whatever it is doing. With `giveBack`,
    // the keys it never answered for and those in a composition come back
    // through OnHandedBack, in the order they were offered.
    void Stop(bool giveBack = true);
    // Stops a running helper, its keys given back, and runs OnEnded.
    void End();
    bool Running() const { return FPid > 0; }
    // Running, and no answer is overdue: keys may go to the method.
    bool Answering() const;

    // Requests, answered in order. MakeContext returns its number.
    std::uint32_t MakeContext(Window window, XPoint spot);
    void DropContext(Window window);
    void Focus(Window window, bool on);
    void Spot(Window window, XPoint spot);
    // Offers a key and waits for the answer: taken or not, or nullopt when
    // none came in time, and the key stays with the method.
    std::optional<bool> Filter(const XKeyEvent& key);
    // Offers a key whose answer changes nothing (a release).
    void Offer(const XKeyEvent& key);
    // Ends the window's composition. With `wantText` the text it held is
    // wanted: waited for, nullopt when none came in time; without `wait`,
    // or when late, it comes as a commit (OnCommit).
    std::optional<std::string> Reset(Window window, bool wantText, bool wait = true);
    // Waits while the helper answers until request `number` is answered.
    bool Await(std::uint32_t number);

    std::function<void(Window server)> OnOpened;
    std::function<void(Window window, long events, bool made)> OnContextMade;
    std::function<void(Window window, std::string text)> OnCommit;
    std::function<void(Window window, const TComposition& composition)> OnPreedit;
    std::function<void(const XKeyEvent& key)> OnHandedBack;
    // The method took a key of the window whose answer came too late: the
    // key is in a composition the program does not know of.
    std::function<void(Window window)> OnTakenLate;
    // The helper ended: by itself (its method is gone or never opened) or
    // by End().
    std::function<void()> OnEnded;

    // The socket to the helper, for the connection's wait (-1 while none
    // runs), and what has come on it, read without waiting.
    int Socket() const { return FSocket; }
    void ReadPending();

private:
    using TClock = std::chrono::steady_clock;
    struct TAwaited {
        std::uint32_t Number;
        TClock::time_point Sent;
        TX11ImeMessage::TKind Kind;
        std::optional<XKeyEvent> Key;  // the key offered
        bool GaveUp = false;           // no one waits for the answer any more
        bool CameBack = false;         // the method handed the key back already
    };
    struct TTaken {
        std::uint32_t Number;
        XKeyEvent Key;
    };
    // The key a handed-back one is a copy of: the method keeps the window,
    // the kind, the code and the modifiers (not the time).
    static bool SameKey(const XKeyEvent& a, const XKeyEvent& b);
    void KeyCameBack(const XKeyEvent& key);
    void CompositionEnded(Window window);
    std::uint32_t Send(TX11ImeMessage message, bool answered, std::optional<XKeyEvent> key = {});
    // Reads what has come; true while the helper runs.
    bool Read();
    void Handle(const TX11ImeMessage& message, std::string text);

    Display* FDisplay;
    pid_t FPid = -1;
    int FSocket = -1;
    std::uint32_t FNext = 1;
    std::deque<TAwaited> FAwaited;  // requests not answered yet, oldest first
    // Keys the method took since it last committed or ended the window's
    // composition; the oldest are forgotten.
    std::deque<TTaken> FTaken;
    std::uint32_t FAnswered = 0;    // the last request answered
    bool FLastTaken = false;        // the last Filtered's answer
    std::string FText;              // the last ResetDone's text
    std::vector<char> FBuffer;      // what Read receives
};

}  // namespace pickchar
