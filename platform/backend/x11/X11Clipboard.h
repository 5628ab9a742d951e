#pragma once
// The clipboard on X11: the program's side of the CLIPBOARD selection,
// held by a window of the connection's own that is never mapped, so the
// text stays on the clipboard when the form that copied it closes. As the
// owner it answers requestors (TARGETS, MULTIPLE, TIMESTAMP, UTF8_STRING,
// TEXT, STRING), texts larger than one request in pieces (INCR); as a
// requestor it asks for UTF8_STRING, else STRING, takes pieces, and gives
// up at ClipboardDeadline. Everything goes through the connection's event
// dispatch: nothing waits for another client.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/Clipboard.h"
#include "platform/backend/WaitSources.h"
#include "platform/backend/x11/X11Selection.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

class TX11Connection;

// A wait source only while a transfer or an answer is under way, so the
// loop wakes at the next deadline and never sleeps on a ready answer.
class TX11Clipboard final : private TWaitSource {
public:
    explicit TX11Clipboard(TX11Connection& connection);
    ~TX11Clipboard() override;
    TX11Clipboard(const TX11Clipboard&) = delete;
    TX11Clipboard& operator=(const TX11Clipboard&) = delete;

    void SetText(std::string text);
    TClipboardRequest Request(TClipboardAnswer answer);

    // The server time of each event the connection reads: the time of the
    // user's latest action, which the requests that take the clipboard or
    // ask for it carry.
    void NoteTime(const XEvent& event);
    // The events of the selection, of the clipboard's window and of the
    // requestors' windows it sends pieces to; whether the event was one.
    bool HandleEvent(const XEvent& event);
    // After the events: gives up what passed its deadline, then runs the
    // answers that are ready (those an answer asks for wait for the next
    // call); whether any ran.
    bool Finish();

private:
    using TClock = std::chrono::steady_clock;
    // A transfer in pieces to one requestor's property.
    struct TSending {
        Window Requestor;
        Atom Property;
        TX11SelectionData Data;
        TX11Pieces Pieces;
        TClock::time_point Due;
    };
    // A conversion asked of another owner.
    struct TFetch {
        TFetch(Atom target, TClock::time_point due) : Target(target), Due(due) {}
        Atom Target;
        TClock::time_point Due;
        bool InPieces = false;
        Atom Type = 0;
        std::string Received;
    };
    // A requestor's window that pieces go to: the events this client had
    // selected on it before.
    struct TWatched {
        Window Id;
        long Previous;
        int Transfers;
    };
    struct TReady {
        TClipboardReply Reply;
        std::optional<std::string> Text;
    };

    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    void Dispatch(std::span<const pollfd>) override {}
    void UpdateWaitSource();

    // The owner's side.
    void AnswerRequest(const XSelectionRequestEvent& request);
    bool Answer(Window requestor, Atom target, Atom property);
    bool AnswerMultiple(Window requestor, Atom property);
    bool StartSending(Window requestor, Atom property, TX11SelectionData data);
    void SendPiece(std::size_t index);
    void StopSending(std::size_t index);
    bool Watch(Window requestor);
    void Unwatch(Window requestor);
    void Lost(const XSelectionClearEvent& clear);

    // The requestor's side.
    void Convert(Atom target, TClock::time_point due);
    void Converted(const XSelectionEvent& notify);
    void PieceArrived();
    void Fetched(std::optional<std::string> text);

    Display* FDisplay;
    Window FWindow = 0;
    Atom FClipboard;
    Atom FIncr;
    Atom FAtomPair;
    Atom FProperty;  // where owners put what this program asked for
    TX11SelectionAtoms FAtoms;
    std::size_t FPieceBytes;
    Time FLastTime = CurrentTime;

    bool FOwner = false;
    Time FOwnedSince = CurrentTime;
    std::string FText;
    std::vector<TSending> FSending;
    std::vector<TWatched> FWatched;

    std::optional<TFetch> FFetch;
    std::vector<TClipboardReply> FWaiting;  // for FFetch
    std::deque<TReady> FReady;
};

}  // namespace pickchar
