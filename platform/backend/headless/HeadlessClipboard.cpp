#include "platform/backend/headless/HeadlessClipboard.h"

namespace pickchar {

void THeadlessClipboard::SetText(std::string text) {
    FOwner = TOwner::Program;
    FText = std::move(text);
}

TClipboardRequest THeadlessClipboard::Request(TClipboardAnswer answer, std::chrono::milliseconds now) {
    auto [request, reply] = TClipboardReply::Make(std::move(answer));
    const bool stalled = FOwner == TOwner::Stalled;
    FWaiting.push_back(TWaiting{std::move(reply), PasteElsewhere(), stalled ? now + ClipboardDeadline : now});
    return std::move(request);
}

bool THeadlessClipboard::Deliver(std::chrono::milliseconds now) {
    bool any = false;
    // Those an answer asks for wait for the next pass, as on a display.
    std::size_t asked = FWaiting.size();
    for (std::size_t i = 0; i < asked;) {
        if (FWaiting[i].Due > now) {
            ++i;
            continue;
        }
        // Out of the list before it runs, so an answer that raises leaves
        // the others waiting.
        TWaiting due = std::move(FWaiting[i]);
        FWaiting.erase(FWaiting.begin() + static_cast<std::ptrdiff_t>(i));
        --asked;
        any = true;
        due.Reply.Answer(std::move(due.Text));
    }
    return any;
}

void THeadlessClipboard::CopyElsewhere(std::string text) {
    FOwner = TOwner::Other;
    FText = std::move(text);
}

void THeadlessClipboard::StallElsewhere() {
    FOwner = TOwner::Stalled;
    FText.clear();
}

void THeadlessClipboard::Clear() {
    FOwner = TOwner::None;
    FText.clear();
}

std::optional<std::string> THeadlessClipboard::PasteElsewhere() const {
    if (FOwner == TOwner::Program || FOwner == TOwner::Other) return FText;
    return std::nullopt;
}

}  // namespace pickchar
