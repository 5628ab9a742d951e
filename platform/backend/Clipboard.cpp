/*
 * Delivers a clipboard answer at most once through a function that the request owns and the reply
 * only watches, and repairs the UTF-8 of the text received.
 */
#include "platform/backend/Clipboard.h"

#include "platform/core/SysUtils.h"

namespace pickchar {

std::pair<TClipboardRequest, TClipboardReply> TClipboardReply::Make(TClipboardAnswer answer) {
    TClipboardRequest request;
    request.FAnswer = std::make_shared<TClipboardAnswer>(std::move(answer));
    TClipboardReply reply;
    reply.FAnswer = request.FAnswer;
    return {std::move(request), std::move(reply)};
}

bool TClipboardReply::Wanted() const {
    const std::shared_ptr<TClipboardAnswer> answer = FAnswer.lock();
    // A request that was answered but is still held has an emptied function, hence the second
    // test.
    return answer != nullptr && *answer != nullptr;
}

void TClipboardReply::Answer(std::optional<std::string> text) {
    const std::shared_ptr<TClipboardAnswer> held = FAnswer.lock();
    // Dropped before the call, so a second Answer finds nothing even when the answer throws.
    FAnswer.reset();
    if (held == nullptr || *held == nullptr) return;
    // Taken out first: the answer may drop its own request, or ask again.
    TClipboardAnswer answer = std::move(*held);
    *held = nullptr;
    answer(std::move(text));
}

std::string ClipboardTextOf(std::string_view bytes) {
    std::string text;
    // Only a first guess: a stray byte grows to three, so "a", 0xFF, "b" takes 5 bytes.
    text.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        const char32_t c = NextTypedChar(bytes, pos);
        // NextTypedChar gives a stray byte as 0xDC00 plus the byte.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            text += "\xEF\xBF\xBD";
        } else {
            text.append(bytes.substr(start, pos - start));
        }
    }
    return text;
}

}  // namespace pickchar
