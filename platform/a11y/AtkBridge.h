#pragma once
// The accessibility bridge: the layer's descriptions as ATK objects, put on
// the accessibility bus by the ATK-AT-SPI bridge. It runs in the program's
// one thread: the GLib main context that the ATK-AT-SPI bridge's D-Bus
// connection is attached to is iterated from the layer's own wait (a wait
// source), never by a loop of its own.

#include <glib.h>

#include <unordered_map>
#include <vector>

#include "platform/a11y/AccessibilityModule.h"
#include "platform/a11y/AtkNotices.h"
#include "platform/a11y/AtkWrapper.h"
#include "platform/a11y/KeystrokeListeners.h"

namespace pickchar {

class TAtkBridge final : public TAccessibilityModule, public TAtkRegistry {
public:
    // Registers the root and the toolkit with ATK, then starts the
    // ATK-AT-SPI bridge; null, with the reason in `error`, when it does not
    // come up.
    static TAtkBridge* Start(const TAccessibilityModuleStart& start, std::string& error);

    // TAccessibilityBridge
    void Changed(TAccessible& object, TAccessibleChange change) override;
    void Destroyed(TAccessible& object) override;
    // Through ATK's key listeners, which the ATK-AT-SPI bridge registers
    // while a client listens: it asks the registry, which asks the screen
    // reader, and waits for the answer. Only while a client listens for
    // keys: the registry cannot answer otherwise than "not consumed".
    bool OfferKey(const TKeyStroke& key) override;
    // TWaitSource: one iteration of the GLib main context, in the steps
    // of its own loop: acquire, prepare, query, (the layer polls), check,
    // dispatch, release.
    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    void Dispatch(std::span<const pollfd> fds) override;
    void Stop() override;

    // TAtkRegistry
    AtkObject* WrapperFor(TAccessible* object) override;
    AtkObject* ExistingWrapper(TAccessible* object) const override;

    AtkObject* Root() const { return FRoot; }
    // The ATK-AT-SPI bridge registered its listeners: a client listens now.
    void ClientsListening() { FClientsListening = true; }

private:
    TAtkBridge() = default;
    void ReleaseContext();

    std::unordered_map<TAccessible*, AtkObject*> FWrappers;  // one reference each
    TAtkNotices FNotices{*this};
    TKeystrokeListeners FKeystrokes;
    AtkObject* FRoot = nullptr;
    bool FRunning = false;
    void (*FTellClients)() = nullptr;
    bool FClientsListening = false;  // told after the dispatch that learnt it
    // The iteration between Prepare and Dispatch.
    GMainContext* FContext = nullptr;
    bool FAcquired = false;
    gint FPriority = 0;
    std::vector<GPollFD> FPollFds;
    int FPollCount = 0;
};

}  // namespace pickchar
