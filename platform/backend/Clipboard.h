#pragma once
// The two sides of a request for the clipboard's text: the asker holds a
// TClipboardRequest, the backend a TClipboardReply. The answer comes later,
// from the message loop, and only while the asker still holds its request,
// so a control that is freed before the answer arrives is never called.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Export.h"

namespace pickchar {

// How long the program waits for the clipboard's owner to answer (and, in
// a transfer in pieces, for each further piece) before it takes the
// clipboard for empty.
inline constexpr std::chrono::milliseconds ClipboardDeadline{1000};

// The clipboard's text (UTF-8), or nothing: the clipboard is empty, its
// owner did not answer within ClipboardDeadline, or it offers no text.
using TClipboardAnswer = std::function<void(std::optional<std::string> text)>;

// A request under way, held by whoever asked. Destroying it, or Cancel,
// drops the answer; a new request assigned over it drops the old one's.
class PICKCHAR_API TClipboardRequest {
public:
    TClipboardRequest() = default;
    ~TClipboardRequest() = default;
    TClipboardRequest(TClipboardRequest&&) noexcept = default;
    TClipboardRequest& operator=(TClipboardRequest&&) noexcept = default;
    TClipboardRequest(const TClipboardRequest&) = delete;
    TClipboardRequest& operator=(const TClipboardRequest&) = delete;

    // Whether the answer is still to come.
    bool Pending() const { return FAnswer != nullptr && *FAnswer != nullptr; }
    void Cancel() { FAnswer.reset(); }

private:
    friend class TClipboardReply;
    std::shared_ptr<TClipboardAnswer> FAnswer;
};

// The backend's side: answers once, if the request is still held.
class PICKCHAR_API TClipboardReply {
public:
    // The request that goes to the asker, and its reply.
    static std::pair<TClipboardRequest, TClipboardReply> Make(TClipboardAnswer answer);

    // Whether the asker still waits for the answer.
    bool Wanted() const;
    // Runs the answer, the first time only, unless the request was dropped.
    // What it raises leaves this call; the reply is answered all the same.
    void Answer(std::optional<std::string> text);

private:
    std::weak_ptr<TClipboardAnswer> FAnswer;
};

// Bytes another program offered as UTF-8 text, made well-formed: each
// byte that begins no well-formed sequence becomes U+FFFD.
PICKCHAR_API std::string ClipboardTextOf(std::string_view bytes);

}  // namespace pickchar
