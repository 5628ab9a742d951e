// A keyboard and a pointer for a headless mutter, through its
// org.gnome.Mutter.RemoteDesktop interface on the session bus: one remote
// desktop session for the whole run (mutter ends it when its caller leaves
// the bus, so one process holds it). Reads the commands of virtual_input.h.
//
//   mutter_remote_input
//
// Keys go as keysyms, which mutter finds in its own keymap (pressing Shift
// itself where a level needs it). Absolute pointer motion needs a
// screen-cast stream, and a stream needs PipeWire, so the pointer moves by
// relative steps, which mutter applies unaccelerated and clamps to the
// monitors: it is first pushed into the top left corner, then every move
// is the step from where the helper put it (so X and Y must lie on a
// monitor). Prints "ready" once the
// session runs. Exit status: 0 at the end of input, 1 when mutter cannot
// be reached or refuses the session, 2 bad arguments.

#include <gio/gio.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "virtual_input.h"

namespace pickchar::e2e {
namespace {

constexpr const char* Service = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* SessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
// Far enough to reach the corner from anywhere on any monitor.
constexpr double ToTheCorner = -100000.0;

class TMutterRemoteInput final : public TVirtualInput {
public:
    explicit TMutterRemoteInput(GDBusConnection* bus) : Bus(bus) {
        GVariant* created = Call("/org/gnome/Mutter/RemoteDesktop", Service, "CreateSession", nullptr,
                                 G_VARIANT_TYPE("(o)"));
        const gchar* path = nullptr;
        g_variant_get(created, "(&o)", &path);
        Session = path;
        g_variant_unref(created);
        CallSession("Start", nullptr);
        // Mutter makes each virtual device at its first event, and only
        // then offers clients a keyboard or a pointer: clients started
        // later would miss the first keys. A Shift pressed and released
        // before any client has the focus makes the keyboard.
        CallSession("NotifyPointerMotionRelative", g_variant_new("(dd)", ToTheCorner, ToTheCorner));
        PressKey(XKB_KEY_Shift_L, true);
        PressKey(XKB_KEY_Shift_L, false);
    }

    ~TMutterRemoteInput() override {
        GVariant* stopped = g_dbus_connection_call_sync(Bus, Service, Session.c_str(), SessionInterface, "Stop",
                                                        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (stopped != nullptr) g_variant_unref(stopped);
    }

    TMutterRemoteInput(const TMutterRemoteInput&) = delete;
    TMutterRemoteInput& operator=(const TMutterRemoteInput&) = delete;

    void PressKey(xkb_keysym_t keysym, bool pressed) override {
        CallSession("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, pressed));
    }

    void TypeCharacter(char32_t character) override {
        const xkb_keysym_t keysym = xkb_utf32_to_keysym(character);
        if (keysym == XKB_KEY_NoSymbol) throw EInputError("no keysym stands for that character");
        PressKey(keysym, true);
        PressKey(keysym, false);
    }

    void MovePointer(int x, int y) override {
        CallSession("NotifyPointerMotionRelative", g_variant_new("(dd)", static_cast<double>(x - X), static_cast<double>(y - Y)));
        X = x;
        Y = y;
    }

    void PressButton(std::uint32_t button, bool pressed) override {
        CallSession("NotifyPointerButton", g_variant_new("(ib)", static_cast<gint32>(button), pressed));
    }

    // Every call waited for mutter's answer.
    bool Flush() override { return !g_dbus_connection_is_closed(Bus) && !Lost; }

private:
    GVariant* Call(const char* path, const char* interface, const char* method, GVariant* arguments,
                   const GVariantType* reply) {
        GError* error = nullptr;
        GVariant* result = g_dbus_connection_call_sync(Bus, Service, path, interface, method, arguments, reply,
                                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (result == nullptr) {
            std::string message = std::string(method) + " failed: " + error->message;
            Lost = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                   g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
            g_error_free(error);
            throw EInputError(message);
        }
        return result;
    }

    void CallSession(const char* method, GVariant* arguments) {
        g_variant_unref(Call(Session.c_str(), SessionInterface, method, arguments, nullptr));
    }

    GDBusConnection* Bus;
    std::string Session;
    int X = 0;
    int Y = 0;
    bool Lost = false;
};

}  // namespace
}  // namespace pickchar::e2e

int main(int argc, char**) {
    using namespace pickchar::e2e;
    if (argc != 1) {
        std::fprintf(stderr, "usage: mutter_remote_input\n");
        return 2;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "mutter_remote_input: no session bus (is DBUS_SESSION_BUS_ADDRESS set?): %s\n",
                     error->message);
        g_error_free(error);
        return 1;
    }
    int status = 1;
    try {
        TMutterRemoteInput input(bus);
        status = RunInputCommands(input, stdin, stdout);
    } catch (const EInputError& e) {
        std::fprintf(stderr, "mutter_remote_input: %s (is a headless mutter running on this bus?)\n", e.what());
    }
    g_object_unref(bus);
    return status;
}
