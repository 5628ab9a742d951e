// Whether keys are offered to the registry, from the registry's messages as
// at-spi2-core's registry sends them (built here with libdbus, without a
// bus): its answer to GetKeystrokeListeners, its signals for each
// keystroke listener registered and deregistered, and its name changing
// owner.

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/a11y/KeystrokeListeners.h"

namespace pickchar {
namespace {

constexpr const char* ControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";

class TMessage {
public:
    explicit TMessage(DBusMessage* message) : FMessage(message) {}
    ~TMessage() {
        if (FMessage != nullptr) dbus_message_unref(FMessage);
    }
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;
    DBusMessage* get() const { return FMessage; }

private:
    DBusMessage* FMessage;
};

// One listener, "(souua(iisi)u(bbb))": `name` and `path`, the other fields
// as Orca registers them (keyboard, press and release, all keys, mask 0,
// synchronous and preemptive).
void AppendListener(DBusMessageIter& into, const std::string& name, const std::string& path) {
    DBusMessageIter listener;
    DBusMessageIter keys;
    DBusMessageIter mode;
    const char* n = name.c_str();
    const char* p = path.c_str();
    const dbus_uint32_t device = 0, types = 3, mask = 0;
    const dbus_bool_t on = TRUE, off = FALSE;
    dbus_message_iter_open_container(&into, DBUS_TYPE_STRUCT, nullptr, &listener);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_STRING, &n);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_OBJECT_PATH, &p);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_UINT32, &device);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_UINT32, &types);
    dbus_message_iter_open_container(&listener, DBUS_TYPE_ARRAY, "(iisi)", &keys);
    dbus_message_iter_close_container(&listener, &keys);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_UINT32, &mask);
    dbus_message_iter_open_container(&listener, DBUS_TYPE_STRUCT, nullptr, &mode);
    dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &on);
    dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &on);
    dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &off);
    dbus_message_iter_close_container(&listener, &mode);
    dbus_message_iter_close_container(&into, &listener);
}

// "NAME/PATH-TAIL" as a listener's bus name and path.
std::pair<std::string, std::string> Listener(const std::string& word) {
    const std::size_t slash = word.find('/');
    return {word.substr(0, slash), "/org/a11y/atspi/listeners/" + word.substr(slash + 1)};
}

TMessage Call() {
    DBusMessage* call = dbus_message_new_method_call("org.a11y.atspi.Registry", ControllerPath,
                                                     "org.a11y.atspi.DeviceEventController", "GetKeystrokeListeners");
    dbus_message_set_serial(call, 7);
    return TMessage(call);
}

// Plays one step on `listeners`:
//   answer LISTENER...   the registry's answer, with those listeners
//   refused              an error answer (a registry without the method)
//   odd-answer           an answer of another signature
//   registered LISTENER / deregistered LISTENER   the registry's signals
//   odd-registered LISTENER   the signal with the listener's fields alone
//   registry-gone / registry-new   the registry's name loses / gets an owner
void Play(TKeystrokeListeners& listeners, const std::string& step) {
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    if (verb == "answer" || verb == "odd-answer") {
        const TMessage call = Call();
        const TMessage reply(dbus_message_new_method_return(call.get()));
        DBusMessageIter iter;
        DBusMessageIter array;
        dbus_message_iter_init_append(reply.get(), &iter);
        if (verb == "answer") {
            dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "(souua(iisi)u(bbb))", &array);
            for (const std::string& a : args) AppendListener(array, Listener(a).first, Listener(a).second);
            dbus_message_iter_close_container(&iter, &array);
        } else {
            const dbus_bool_t yes = TRUE;
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &yes);
        }
        listeners.Answered(reply.get());
    } else if (verb == "refused") {
        const TMessage call = Call();
        const TMessage reply(dbus_message_new_error(call.get(), DBUS_ERROR_UNKNOWN_METHOD, "no such method"));
        listeners.Answered(reply.get());
    } else if (verb == "registered" || verb == "deregistered" || verb == "odd-registered") {
        const TMessage signal(dbus_message_new_signal(
            ControllerPath, "org.a11y.atspi.DeviceEventListener",
            verb == "deregistered" ? "KeystrokeListenerDeregistered" : "KeystrokeListenerRegistered"));
        DBusMessageIter iter;
        dbus_message_iter_init_append(signal.get(), &iter);
        const auto [name, path] = Listener(args.at(0));
        if (verb == "odd-registered") {
            const char* n = name.c_str();
            const char* p = path.c_str();
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &n);
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_OBJECT_PATH, &p);
        } else {
            AppendListener(iter, name, path);
        }
        listeners.Take(signal.get());
    } else if (verb == "registry-gone" || verb == "registry-new") {
        const TMessage signal(dbus_message_new_signal(DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameOwnerChanged"));
        const char* name = "org.a11y.atspi.Registry";
        const char* old = verb == "registry-gone" ? ":1.4" : "";
        const char* owner = verb == "registry-gone" ? "" : ":1.9";
        dbus_message_append_args(signal.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old, DBUS_TYPE_STRING,
                                 &owner, DBUS_TYPE_INVALID);
        listeners.Take(signal.get());
    } else {
        FAIL() << "unknown step " << step;
    }
}

struct TCase {
    const char* What;
    std::vector<std::string> Steps;
    bool KeysWanted;
};

TEST(KeystrokeListenersTest, OffersKeysOnlyWhileTheRegistrySaysOneListens) {
    const std::vector<TCase> cases = {
        {"before the registry answers", {}, true},
        {"no keystroke listener", {"answer"}, false},
        {"a screen reader's listener", {"answer :1.5/orca"}, true},
        {"an older registry, without the method", {"refused"}, true},
        {"an older registry, whatever it signals", {"refused", "registered :1.5/orca", "deregistered :1.5/orca"}, true},
        {"an answer of another form", {"odd-answer"}, true},
        {"a listener registered after the answer", {"answer", "registered :1.5/orca"}, true},
        {"and deregistered", {"answer", "registered :1.5/orca", "deregistered :1.5/orca"}, false},
        {"the answer counts what was registered before it", {"registered :1.5/orca", "answer"}, false},
        // Orca registers once for each modifier mask; the registry removes
        // all of a path's listeners when one is deregistered.
        {"one path registered twice, deregistered once",
         {"answer :1.5/orca :1.5/orca", "deregistered :1.5/orca"},
         false},
        {"another client's listener stays",
         {"answer :1.5/orca", "registered :1.6/magnifier", "deregistered :1.5/orca"},
         true},
        {"another path of the same client stays", {"answer :1.5/a :1.5/b", "deregistered :1.5/a"}, true},
        {"a signal of another form", {"answer", "odd-registered :1.5/orca"}, false},
        {"the registry went away", {"answer", "registry-gone"}, true},
        {"a new registry, not yet answered", {"answer", "registry-new"}, true},
        {"a new registry's answer", {"answer :1.5/orca", "registry-new", "answer"}, false},
    };
    for (const TCase& c : cases) {
        TKeystrokeListeners listeners;
        for (const std::string& step : c.Steps) Play(listeners, step);
        EXPECT_EQ(listeners.KeysWanted(), c.KeysWanted) << c.What;
    }
}

}  // namespace
}  // namespace pickchar
