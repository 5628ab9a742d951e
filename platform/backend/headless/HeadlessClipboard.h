#pragma once
// The headless backend's clipboard: in memory and deterministic. The
// program copies and asks as on a display; a test plays the other
// programs: one that copies, one that takes the clipboard and never
// answers, or none (the owner quit).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Clipboard.h"
#include "platform/core/Export.h"

namespace pickchar {

class PICKCHAR_API THeadlessClipboard {
public:
    // The program's side, which the backend forwards. An answer is what
    // the owner had when asked; it is due at once, or, from an owner that
    // never answers, nothing once ClipboardDeadline has passed.
    void SetText(std::string text);
    TClipboardRequest Request(TClipboardAnswer answer, std::chrono::milliseconds now);
    // Runs the answers due at `now` that were asked for before this call,
    // in the order asked; whether any was due.
    bool Deliver(std::chrono::milliseconds now);

    // The other programs' side.
    void CopyElsewhere(std::string text);
    void StallElsewhere();
    void Clear();
    // What another program pasting now gets: the owner's text; nothing
    // when no one owns the clipboard or its owner never answers.
    std::optional<std::string> PasteElsewhere() const;
    bool ProgramOwns() const { return FOwner == TOwner::Program; }
    // Requests whose answer has not run yet, dropped ones included.
    std::size_t Waiting() const { return FWaiting.size(); }

private:
    enum class TOwner { None, Program, Other, Stalled };
    struct TWaiting {
        TClipboardReply Reply;
        std::optional<std::string> Text;
        std::chrono::milliseconds Due;
    };
    TOwner FOwner = TOwner::None;
    std::string FText;
    std::vector<TWaiting> FWaiting;
};

}  // namespace pickchar
