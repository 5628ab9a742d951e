/*
 * Exchanges text with other programs through the seat's selection and pipes, without blocking the
 * loop. SetText makes a data source, and a Send event for it adds to FSending; Request adds to
 * FReceiving, or to FReady when no pipe is used. While one of these lists has an entry the object
 * is registered as a wait source: Prepare gives the loop its pipes and nearest deadline, and
 * Dispatch moves the bytes and runs the answers. A non-null FSource means that the program owns
 * the selection. Attach has to supply a manager and a seat before text can be offered or received.
 */
#include "platform/backend/wayland/WaylandClipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/backend/wayland/WaylandSeat.h"

namespace pickchar {

namespace {

// The types of text the program offers, and those it takes, best first:
// Wayland's own, and those X programs use through Xwayland.
constexpr std::array<const char*, 4> TextTypes{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"};

// write(2) to another program's pipe, which that program may have closed:
// the SIGPIPE that would then end this one is blocked for the call and, if
// it came, taken away again before it is unblocked.
ssize_t WriteToPipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending was not caused by this write and has to stay pending.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t n = write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The caller tells a full pipe from a broken one by errno, which the calls above may have
    // changed.
    errno = error;
    return n;
}

}  // namespace

const wl_data_device_listener TWaylandClipboard::DeviceListener = {
    .data_offer = &TWaylandClipboard::DataOffer,
    .enter = &TWaylandClipboard::Enter,
    .leave = &TWaylandClipboard::Leave,
    .motion = &TWaylandClipboard::Motion,
    .drop = &TWaylandClipboard::Drop,
    .selection = &TWaylandClipboard::Selection,
};

const wl_data_offer_listener TWaylandClipboard::OfferListener = {
    .offer = &TWaylandClipboard::Offered,
    .source_actions = &TWaylandClipboard::SourceActions,
    .action = &TWaylandClipboard::Action,
};

const wl_data_source_listener TWaylandClipboard::SourceListener = {
    .target = &TWaylandClipboard::Target,
    .send = &TWaylandClipboard::Send,
    .cancelled = &TWaylandClipboard::Cancelled,
    .dnd_drop_performed = &TWaylandClipboard::DropPerformed,
    .dnd_finished = &TWaylandClipboard::Finished,
    .action = &TWaylandClipboard::SourceAction,
};

TWaylandClipboard::~TWaylandClipboard() {
    if (FWaiting) RemoveWaitSource(*this);
    for (TSending& s : FSending) close(s.Fd);
    for (TReceiving& r : FReceiving) close(r.Fd);
    // Requests under way when the backend goes are never answered.
    Attach(nullptr, nullptr);
}

void TWaylandClipboard::Attach(wl_data_device_manager* manager, TWaylandSeat* seat) {
    // Nothing is done when the pair is the same and its device exists, or when no device is
    // possible; going on would needlessly drop the program's selection.
    if (manager == FManager && seat == FSeat && (FDevice != nullptr || manager == nullptr || seat == nullptr)) return;
    DropSource();
    for (TOffer& offer : FOffers) wl_data_offer_destroy(offer.Offer);
    FOffers.clear();
    // FSelection pointed at one of the offers just destroyed. Transfers already started have their
    // own descriptors and go on.
    FSelection = nullptr;
    if (FDevice != nullptr) {
        // The release request exists from version 2 of the interface; an older device can only be
        // destroyed on this side.
        if (wl_data_device_get_version(FDevice) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
            wl_data_device_release(FDevice);
        else
            wl_data_device_destroy(FDevice);
    }
    FDevice = nullptr;
    FManager = manager;
    FSeat = seat;
    if (FManager == nullptr || FSeat == nullptr) return;
    FDevice = wl_data_device_manager_get_data_device(FManager, FSeat->Seat());
    wl_data_device_add_listener(FDevice, &DeviceListener, this);
}

// --- Copying ----------------------------------------------------------------------------

// The selection goes to the source with the serial of the user's latest
// input, as the compositor asks; it answers with the source's cancellation
// when another program copies.
void TWaylandClipboard::SetText(std::string text) {
    FText = std::move(text);
    DropSource();
    if (FDevice == nullptr) return;
    FSource = wl_data_device_manager_create_data_source(FManager);
    wl_data_source_add_listener(FSource, &SourceListener, this);
    for (const char* type : TextTypes) wl_data_source_offer(FSource, type);
    wl_data_device_set_selection(FDevice, FSource, FSeat->LastSerial());
}

void TWaylandClipboard::DropSource() {
    if (FSource != nullptr) wl_data_source_destroy(FSource);
    FSource = nullptr;
}

void TWaylandClipboard::Send(void* data, wl_data_source*, const char*, int32_t fd) {
    auto* self = static_cast<TWaylandClipboard*>(data);
    // The descriptor comes from the program that pastes; a blocking write to a full pipe would
    // stop the loop until that program reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A copy of the text, so a later SetText does not change a transfer under way. The deadline
    // moves on with each write that gets bytes through.
    self->FSending.push_back(TSending{fd, self->FText, 0, TClock::now() + ClipboardDeadline});
    self->UpdateWaiting();
}

void TWaylandClipboard::Cancelled(void* data, wl_data_source* source) {
    auto* self = static_cast<TWaylandClipboard*>(data);
    if (source == self->FSource) self->FSource = nullptr;
    wl_data_source_destroy(source);
}

// Empty but needed: libwayland aborts when an event arrives for a slot that is null.
void TWaylandClipboard::Target(void*, wl_data_source*, const char*) {}
void TWaylandClipboard::DropPerformed(void*, wl_data_source*) {}
void TWaylandClipboard::Finished(void*, wl_data_source*) {}
void TWaylandClipboard::SourceAction(void*, wl_data_source*, uint32_t) {}

// --- Asking -----------------------------------------------------------------------------

TClipboardRequest TWaylandClipboard::Request(TClipboardAnswer answer) {
    auto [request, reply] = TClipboardReply::Make(std::move(answer));
    const auto offer = std::find_if(FOffers.begin(), FOffers.end(),
                                    [this](const TOffer& o) { return o.Offer == FSelection; });
    const std::optional<std::string> type = offer != FOffers.end() ? TextType(*offer) : std::nullopt;
    int fds[2] = {-1, -1};
    // The order of the tests matters: a pipe is opened only for another program's text of a known
    // type, so the first branch has no descriptors to close.
    if (FSource != nullptr || !type || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // The program's own text, or nothing: answered from the loop.
        FReady.push_back(TReady{std::move(reply), FSource != nullptr ? std::optional(FText) : std::nullopt});
    } else {
        wl_data_offer_receive(FSelection, type->c_str(), fds[1]);
        // libwayland has duplicated the write end for sending. This copy has to go, or the read
        // end would never see the end of the text.
        close(fds[1]);
        FReceiving.push_back(TReceiving{fds[0], std::move(reply), {}, TClock::now() + ClipboardDeadline});
    }
    UpdateWaiting();
    return std::move(request);
}

std::optional<std::string> TWaylandClipboard::TextType(const TOffer& offer) {
    // The program's preference decides, not the order of the offer: one listing "text/plain" and
    // then "UTF8_STRING" yields "UTF8_STRING".
    for (const char* type : TextTypes) {
        if (std::find(offer.Types.begin(), offer.Types.end(), type) != offer.Types.end()) return type;
    }
    return std::nullopt;
}

void TWaylandClipboard::DataOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    auto* self = static_cast<TWaylandClipboard*>(data);
    // An offer is announced before its types, and those before the Enter or Selection that tells
    // what it is for, so it is kept here until then.
    self->FOffers.push_back(TOffer{offer, {}});
    wl_data_offer_add_listener(offer, &OfferListener, self);
}

void TWaylandClipboard::Offered(void* data, wl_data_offer* offer, const char* type) {
    auto* self = static_cast<TWaylandClipboard*>(data);
    for (TOffer& o : self->FOffers) {
        if (o.Offer == offer) o.Types.emplace_back(type);
    }
}

// The offer before it is no longer the selection and is never used again.
void TWaylandClipboard::Selection(void* data, wl_data_device*, wl_data_offer* offer) {
    auto* self = static_cast<TWaylandClipboard*>(data);
    // `offer` is null when nobody owns the selection; then the old one is dropped and Request
    // finds none.
    if (self->FSelection != nullptr && self->FSelection != offer) self->DropOffer(self->FSelection);
    self->FSelection = offer;
}

void TWaylandClipboard::DropOffer(wl_data_offer* offer) {
    std::erase_if(FOffers, [offer](const TOffer& o) { return o.Offer == offer; });
    wl_data_offer_destroy(offer);
}

// Offers of dragging and dropping, which the program takes none of.
void TWaylandClipboard::Enter(void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
                              wl_data_offer* offer) {
    if (offer != nullptr) static_cast<TWaylandClipboard*>(data)->DropOffer(offer);
}
void TWaylandClipboard::Leave(void*, wl_data_device*) {}
void TWaylandClipboard::Motion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void TWaylandClipboard::Drop(void*, wl_data_device*) {}
void TWaylandClipboard::SourceActions(void*, wl_data_offer*, uint32_t) {}
void TWaylandClipboard::Action(void*, wl_data_offer*, uint32_t) {}

// --- The pipes --------------------------------------------------------------------------

void TWaylandClipboard::UpdateWaiting() {
    // FWaiting mirrors the registration, so the source is added or removed just once per change.
    // Whatever alters the lists has to call this afterwards.
    const bool busy = !FSending.empty() || !FReceiving.empty() || !FReady.empty();
    if (busy == FWaiting) return;
    FWaiting = busy;
    if (busy)
        AddWaitSource(*this);
    else
        RemoveWaitSource(*this);
}

void TWaylandClipboard::Prepare(std::vector<pollfd>& fds, int& timeoutMs) {
    auto due = TClock::time_point::max();
    for (const TSending& s : FSending) {
        fds.push_back(pollfd{s.Fd, POLLOUT, 0});
        due = std::min(due, s.Due);
    }
    for (const TReceiving& r : FReceiving) {
        fds.push_back(pollfd{r.Fd, POLLIN, 0});
        due = std::min(due, r.Due);
    }
    // An answer that is ready makes the wait zero. Otherwise a deadline already past gives a
    // negative number, raised to 0, and a far one is cut to what an int holds.
    long long wait = FReady.empty() ? std::chrono::duration_cast<std::chrono::milliseconds>(due - TClock::now()).count() : 0;
    wait = std::clamp<long long>(wait, 0, INT_MAX);
    // A negative timeout stands for no limit. With 500 passed in and a deadline 200 ms away it
    // becomes 200; with 100 passed in it stays 100.
    if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = static_cast<int>(wait);
}

// Writes and reads what the pipes take, gives up those past their
// deadline, then answers: what is ready, and what was read to its end.
void TWaylandClipboard::Dispatch(std::span<const pollfd>) {
    // The poll results are not consulted: the pipes do not block, so each is simply tried.
    const auto now = TClock::now();
    std::erase_if(FSending, [now](TSending& s) {
        bool failed = false;
        while (s.Written < s.Data.size()) {
            const ssize_t n = WriteToPipe(s.Fd, s.Data.data() + s.Written, s.Data.size() - s.Written);
            if (n > 0) {
                s.Written += static_cast<std::size_t>(n);
                s.Due = now + ClipboardDeadline;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The pipe is full for now, or its reader went away.
            failed = !(n < 0 && errno == EAGAIN);
            break;
        }
        // Empty text is over at once, and the close is what tells the reader that the text has
        // ended.
        const bool over = s.Written == s.Data.size() || failed || now >= s.Due;
        if (over) close(s.Fd);
        return over;
    });
    // Taken out whole, so that what an answer asks for lands in a new list and waits for the next
    // pass.
    std::vector<TReady> answers = std::exchange(FReady, {});
    std::erase_if(FReceiving, [&](TReceiving& r) {
        std::array<char, 65536> chunk{};
        ssize_t n = 0;
        while ((n = read(r.Fd, chunk.data(), chunk.size())) > 0) {
            r.Received.append(chunk.data(), static_cast<std::size_t>(n));
            r.Due = now + ClipboardDeadline;
        }
        // Zero is the end of the text; EAGAIN and EINTR leave the transfer for a later pass, and
        // other errors end it.
        const bool ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
        if (!ended && now < r.Due) return false;
        close(r.Fd);
        // A transfer given up, or broken, answers nothing.
        answers.push_back(TReady{std::move(r.Reply), n == 0 ? std::optional(ClipboardTextOf(r.Received)) : std::nullopt});
        return true;
    });
    UpdateWaiting();
    // Last: an answer may ask again, or end the program's interest.
    for (TReady& ready : answers) ready.Reply.Answer(std::move(ready.Text));
}

}  // namespace pickchar
