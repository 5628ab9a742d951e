#include "platform/a11y/KeystrokeListeners.h"

#include <cstring>

namespace pickchar {

namespace {

constexpr const char* Registry = "org.a11y.atspi.Registry";
constexpr const char* ControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* ControllerInterface = "org.a11y.atspi.DeviceEventController";
constexpr const char* ListenerInterface = "org.a11y.atspi.DeviceEventListener";
// A listener as the registry describes it: bus name, path, device type,
// event types, keys, modifier mask, mode (synchronous, preemptive, global).
constexpr const char* ListenerSignature = "(souua(iisi)u(bbb))";

// Matched as well by rules the ATK-AT-SPI bridge adds; the bus sends each
// message once whatever the number of rules it matches.
constexpr const char* ListenerRule = "type='signal',sender='org.a11y.atspi.Registry',"
                                     "interface='org.a11y.atspi.DeviceEventListener'";
constexpr const char* RegistryOwnerRule = "type='signal',sender='org.freedesktop.DBus',"
                                          "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                          "arg0='org.a11y.atspi.Registry'";

// The bus name and path at the head of a listener's struct.
std::pair<std::string, std::string> NameAndPath(DBusMessageIter& listener) {
    DBusMessageIter fields;
    dbus_message_iter_recurse(&listener, &fields);
    const char* name = nullptr;
    const char* path = nullptr;
    dbus_message_iter_get_basic(&fields, &name);
    dbus_message_iter_next(&fields);
    dbus_message_iter_get_basic(&fields, &path);
    return {name, path};
}

DBusHandlerResult Filter(DBusConnection*, DBusMessage* message, void* data) {
    static_cast<TKeystrokeListeners*>(data)->Take(message);
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;  // the bridge's filter sees it too
}

void OnReply(DBusPendingCall* pending, void* data) {
    auto* listeners = static_cast<TKeystrokeListeners*>(data);
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    listeners->Answered(reply);
    if (reply != nullptr) dbus_message_unref(reply);
}

}  // namespace

void TKeystrokeListeners::Attach(DBusConnection* bus) {
    Detach();
    if (bus == nullptr) return;
    if (dbus_connection_add_filter(bus, Filter, this, nullptr) == FALSE) return;
    FBus = dbus_connection_ref(bus);
    // Without an error to fill in, neither waits for the bus's answer.
    dbus_bus_add_match(FBus, ListenerRule, nullptr);
    dbus_bus_add_match(FBus, RegistryOwnerRule, nullptr);
}

void TKeystrokeListeners::Ask() {
    Forget();
    if (FBus == nullptr) return;
    DBusMessage* call = dbus_message_new_method_call(Registry, ControllerPath, ControllerInterface,
                                                     "GetKeystrokeListeners");
    if (call == nullptr) return;
    DBusPendingCall* pending = nullptr;
    // Sent after the match rules, so the bus tells every change after the
    // registry's answer.
    if (dbus_connection_send_with_reply(FBus, call, &pending, DBUS_TIMEOUT_USE_DEFAULT) != FALSE &&
        pending != nullptr) {
        if (dbus_pending_call_set_notify(pending, OnReply, this, nullptr) != FALSE) {
            FPending = pending;
        } else {
            dbus_pending_call_cancel(pending);
            dbus_pending_call_unref(pending);
        }
    }
    dbus_message_unref(call);
}

void TKeystrokeListeners::Forget() {
    if (FPending != nullptr) {
        dbus_pending_call_cancel(FPending);
        dbus_pending_call_unref(FPending);
        FPending = nullptr;
    }
    FKnown = false;
    FListeners.clear();
}

void TKeystrokeListeners::Detach() {
    Forget();
    if (FBus == nullptr) return;
    dbus_connection_remove_filter(FBus, Filter, this);
    if (dbus_connection_get_is_connected(FBus) != FALSE) {
        dbus_bus_remove_match(FBus, ListenerRule, nullptr);
        dbus_bus_remove_match(FBus, RegistryOwnerRule, nullptr);
    }
    dbus_connection_unref(FBus);
    FBus = nullptr;
}

bool TKeystrokeListeners::KeysWanted() const {
    if (!FKnown) return true;
    // The ATK-AT-SPI bridge may have moved to a new connection of its own.
    if (FBus != nullptr && dbus_connection_get_is_connected(FBus) == FALSE) return true;
    return !FListeners.empty();
}

void TKeystrokeListeners::Answered(DBusMessage* reply) {
    if (FPending != nullptr) {
        dbus_pending_call_unref(FPending);
        FPending = nullptr;
    }
    FKnown = false;
    FListeners.clear();
    // An error (a registry without the method, no registry, no answer in
    // time) leaves every key offered.
    if (reply == nullptr || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        std::strcmp(dbus_message_get_signature(reply), (std::string("a") + ListenerSignature).c_str()) != 0) {
        return;
    }
    DBusMessageIter args;
    DBusMessageIter array;
    dbus_message_iter_init(reply, &args);
    dbus_message_iter_recurse(&args, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        FListeners.push_back(NameAndPath(array));
        dbus_message_iter_next(&array);
    }
    FKnown = true;
}

void TKeystrokeListeners::Take(DBusMessage* message) {
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL) return;
    if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* old = nullptr;
        const char* owner = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old,
                                  DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) == FALSE ||
            std::strcmp(name, Registry) != 0) {
            return;
        }
        // A new registry knows none of the old one's listeners; until it
        // says, every key is offered.
        if (*owner != '\0') {
            Ask();
        } else {
            Forget();
        }
        return;
    }
    const bool registered = dbus_message_is_signal(message, ListenerInterface, "KeystrokeListenerRegistered");
    if (!registered && !dbus_message_is_signal(message, ListenerInterface, "KeystrokeListenerDeregistered")) return;
    // Before the answer, the answer tells the change too.
    if (!FKnown || std::strcmp(dbus_message_get_signature(message), ListenerSignature) != 0) return;
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    auto listener = NameAndPath(args);
    if (registered) {
        FListeners.push_back(std::move(listener));
    } else {
        std::erase(FListeners, listener);
    }
}

}  // namespace pickchar
