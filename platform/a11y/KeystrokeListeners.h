#pragma once
// Whether any client listens for keys on the accessibility bus. Only a
// keystroke listener (a screen reader's) can take a key; a client that
// listens only for events is never asked, yet the ATK-AT-SPI bridge offers
// every key to the registry and waits for its "not consumed". The registry
// says who listens (GetKeystrokeListeners on its device event controller)
// and tells each change (KeystrokeListenerRegistered and -Deregistered),
// so keys are offered only while one is registered. Followed on the
// bridge's own connection, on GLib's default context, without waiting.

#include <dbus/dbus.h>

#include <string>
#include <utility>
#include <vector>

namespace pickchar {

class TKeystrokeListeners {
public:
    TKeystrokeListeners() = default;
    ~TKeystrokeListeners() { Detach(); }
    TKeystrokeListeners(const TKeystrokeListeners&) = delete;
    TKeystrokeListeners& operator=(const TKeystrokeListeners&) = delete;

    // Follows the signals on `bus`, the connection the ATK-AT-SPI bridge
    // is about to take: before the bridge's filter is added, which keeps
    // KeystrokeListenerRegistered to itself.
    void Attach(DBusConnection* bus);
    // Asks the registry who listens; again when a new registry appears.
    void Ask();
    void Detach();

    // False only while the registry has said that no keystroke listener is
    // registered; until it answers, when it cannot answer (an older
    // registry, an error) or when the connection has closed, every key is
    // offered as before.
    bool KeysWanted() const;

    // What the connection's filter and the pending call hand over; public
    // for tests, which build the registry's messages themselves.
    void Take(DBusMessage* message);
    void Answered(DBusMessage* reply);

private:
    void Forget();

    DBusConnection* FBus = nullptr;  // one reference
    DBusPendingCall* FPending = nullptr;
    bool FKnown = false;
    // The bus name and path of each registration; the registry removes all
    // of a path's at once.
    std::vector<std::pair<std::string, std::string>> FListeners;
};

}  // namespace pickchar
