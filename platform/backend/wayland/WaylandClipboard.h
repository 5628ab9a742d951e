#pragma once
// The clipboard on Wayland: the seat's selection through
// wl_data_device_manager. Copying offers the text as a data source for as
// long as the compositor keeps it the selection (it says when another
// program copies), and writes it to each program that asks, through the
// pipe that program hands over; asking reads the selection's offer through
// a pipe of its own, or answers from the program's own text while the
// program owns the selection. Pipes are written and read without blocking
// among the layer's wait sources, each given up at ClipboardDeadline
// without progress; the answers run from the loop, never inside the call
// that asked.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Clipboard.h"
#include "platform/backend/WaitSources.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandSeat;

class TWaylandClipboard final : private TWaitSource {
public:
    TWaylandClipboard() = default;
    ~TWaylandClipboard() override;
    TWaylandClipboard(const TWaylandClipboard&) = delete;
    TWaylandClipboard& operator=(const TWaylandClipboard&) = delete;

    // The compositor's manager and the seat, once both are known (the seat
    // may come and go); without them copying keeps the text to the
    // program and asking answers nothing.
    void Attach(wl_data_device_manager* manager, TWaylandSeat* seat);

    void SetText(std::string text);
    TClipboardRequest Request(TClipboardAnswer answer);

private:
    using TClock = std::chrono::steady_clock;
    struct TSending {
        int Fd;
        std::string Data;
        std::size_t Written = 0;
        TClock::time_point Due;
    };
    struct TReceiving {
        int Fd;
        TClipboardReply Reply;
        std::string Received;
        TClock::time_point Due;
    };
    struct TReady {
        TClipboardReply Reply;
        std::optional<std::string> Text;
    };
    // An offer the compositor made, with the types it offers.
    struct TOffer {
        wl_data_offer* Offer;
        std::vector<std::string> Types;
    };

    static void DataOffer(void* data, wl_data_device*, wl_data_offer* offer);
    static void Enter(void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*);
    static void Leave(void*, wl_data_device*);
    static void Motion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t);
    static void Drop(void*, wl_data_device*);
    static void Selection(void* data, wl_data_device*, wl_data_offer* offer);
    static const wl_data_device_listener DeviceListener;
    static void Offered(void* data, wl_data_offer* offer, const char* type);
    static void SourceActions(void*, wl_data_offer*, uint32_t);
    static void Action(void*, wl_data_offer*, uint32_t);
    static const wl_data_offer_listener OfferListener;
    static void Target(void*, wl_data_source*, const char*);
    static void Send(void* data, wl_data_source*, const char* type, int32_t fd);
    static void Cancelled(void* data, wl_data_source* source);
    static void DropPerformed(void*, wl_data_source*);
    static void Finished(void*, wl_data_source*);
    static void SourceAction(void*, wl_data_source*, uint32_t);
    static const wl_data_source_listener SourceListener;

    // The offer's best text type, or none.
    static std::optional<std::string> TextType(const TOffer& offer);
    void DropOffer(wl_data_offer* offer);
    void DropSource();
    // Waits among the sources while anything is under way.
    void UpdateWaiting();
    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    void Dispatch(std::span<const pollfd> fds) override;

    wl_data_device_manager* FManager = nullptr;
    TWaylandSeat* FSeat = nullptr;
    wl_data_device* FDevice = nullptr;
    // The program's copy while it owns the selection (FSource is set).
    wl_data_source* FSource = nullptr;
    std::string FText;
    std::vector<TOffer> FOffers;          // made and not yet destroyed
    wl_data_offer* FSelection = nullptr;  // the one that is the selection
    std::vector<TSending> FSending;
    std::vector<TReceiving> FReceiving;
    std::vector<TReady> FReady;
    bool FWaiting = false;
};

}  // namespace pickchar
