#include "platform/a11y/StatusProbe.h"

#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace pickchar {

namespace {

// The value of one hex digit in either case, or -1, which AddressValue takes as a bad escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `key` in "key=value,key=value", %XX unescaped; nullopt when
// absent or badly escaped.
std::optional<std::string> AddressValue(const std::string& entry, const std::string& key) {
    // Without a colon find gives npos, and adding 1 wraps it to 0, so the whole entry is searched.
    std::size_t at = entry.find(':') + 1;
    while (at <= entry.size()) {
        std::size_t end = entry.find(',', at);
        if (end == std::string::npos) end = entry.size();
        const std::string pair = entry.substr(at, end - at);
        if (pair.compare(0, key.size() + 1, key + "=") == 0) {
            std::string out;
            for (std::size_t i = key.size() + 1; i < pair.size(); ++i) {
                if (pair[i] != '%') {
                    out += pair[i];
                    continue;
                }
                // Both digits must lie inside the pair: "%2d" gives 2 * 16 + 13 = 45, a '-', while
                // "%2" at the end leaves hi at -1 and the whole value is refused.
                const int hi = i + 2 < pair.size() ? HexDigit(pair[i + 1]) : -1;
                const int lo = hi >= 0 ? HexDigit(pair[i + 2]) : -1;
                if (lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
            }
            return out;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// g_variant_get_child_value hands out a reference of its own, which this gives back.
struct TVariantDeleter {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct TObjectDeleter {
    void operator()(gpointer o) const { g_object_unref(o); }
};

// Reads a boolean property out of an a{sv}; false when absent or not a boolean.
bool BooleanIn(GVariant* dict, const char* name) {
    gboolean value = FALSE;
    return g_variant_lookup(dict, name, "b", &value) != FALSE && value != FALSE;
}

}  // namespace

std::string UnixSocketOfBusAddress(const std::string& address) {
    std::size_t at = 0;
    while (at <= address.size()) {
        std::size_t end = address.find(';', at);
        if (end == std::string::npos) end = address.size();
        const std::string entry = address.substr(at, end - at);
        // Moved on before the continue below, or a skipped entry would be looked at forever. In
        // "tcp:host=x;unix:path=/a" the first entry is passed over and "/a" is returned.
        at = end + 1;
        if (entry.compare(0, 5, "unix:") != 0) continue;
        // A missing, empty or badly escaped path falls through to the abstract name, and then to
        // the next entry.
        if (auto path = AddressValue(entry, "path"); path && !path->empty()) return *path;
        if (auto name = AddressValue(entry, "abstract"); name && !name->empty()) return std::string(1, '\0') + *name;
    }
    return {};
}

TStatusProbe::TStatusProbe(const std::string& socketPath, bool forced, TOnEnabled onEnabled, TOnFailed onFailed)
    : FForced(forced), FOnEnabled(std::move(onEnabled)), FOnFailed(std::move(onFailed)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Refusing an equal size keeps one byte of sun_path for the closing zero, which the zeroed
    // addr supplies. A failure here calls onFailed from inside the constructor, before the caller
    // has the finished object.
    if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) {
        Fail("the session bus address is not a usable unix socket");
        return;
    }
    std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
    // A path counts its closing zero; an abstract name must not, because each byte within the
    // length is part of such a name. The 8 characters of "/run/bus" make 9 bytes after the offset,
    // while a zero byte and "bus" stay 4.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size() +
                                               (socketPath[0] == '\0' ? 0 : 1));
    FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FFd < 0) {
        Fail(std::string("cannot make a socket: ") + std::strerror(errno));
        return;
    }
    if (connect(FFd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 && errno != EINPROGRESS &&
        errno != EAGAIN) {
        Fail(std::string("cannot connect to the session bus: ") + std::strerror(errno));
        return;
    }
    // The protocol opens with one zero byte; EXTERNAL names our uid, which
    // the bus checks against the socket's credentials.
    std::string uid = std::to_string(getuid());
    std::string hex;
    // Each decimal digit is sent as the hex code of its character: uid 1000 becomes 31303030. The
    // third byte of the array holds snprintf's closing zero.
    for (const char c : uid) {
        std::array<char, 3> two{};
        std::snprintf(two.data(), two.size(), "%02x", static_cast<unsigned char>(c));
        hex += two.data();
    }
    // Only queued here; the bytes leave once the loop reports the socket writable.
    Send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n");
    FDeadline = std::chrono::steady_clock::now() + AnswerTimeout;
    AddWaitSource(*this);
}

TStatusProbe::~TStatusProbe() { Close(); }

// Can run more than once: the destructor calls it again after Fail or Decide has closed the probe.
// A failure in the constructor comes here before AddWaitSource, so RemoveWaitSource is also called
// for a source not yet added.
void TStatusProbe::Close() {
    RemoveWaitSource(*this);
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FDeadline.reset();
}

// Closes before it calls back, so the callback finds Open() false.
void TStatusProbe::Fail(const std::string& reason) {
    Close();
    if (FOnFailed) FOnFailed(reason);
}

void TStatusProbe::Send(const std::string& bytes) { FOut += bytes; }

void TStatusProbe::Prepare(std::vector<pollfd>& fds, int& timeoutMs) {
    if (FFd < 0) return;
    // With nothing to write, POLLOUT must be left out: an idle socket is writable nearly all the
    // time and would keep waking the loop.
    const bool writing = FPhase == TPhase::Connecting || !FOut.empty();
    fds.push_back(pollfd{FFd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
    if (FDeadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*FDeadline - std::chrono::steady_clock::now());
        // A deadline already past gives 0, so the loop wakes at once and Dispatch can fail the
        // probe; the upper bound keeps the value within an int.
        const int ms = left.count() < 0 ? 0 : static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
        // A negative timeoutMs means no limit so far, and the shortest wait wins: with 5000 left,
        // -1 becomes 5000 but 200 stays 200.
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    }
}

void TStatusProbe::Dispatch(std::span<const pollfd> fds) {
    if (FFd < 0) return;
    const short revents = fds.empty() ? 0 : fds[0].revents;
    if ((revents & POLLOUT) != 0) {
        if (FPhase == TPhase::Connecting) FPhase = TPhase::Authenticating;
        WriteOut();
    }
    // WriteOut and ReadIn can both close the probe, hence the new check of FFd before each
    // following step. Hang-ups and errors go to ReadIn too, where recv reports them.
    if (FFd >= 0 && (revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadIn();
    if (FFd >= 0 && FDeadline && std::chrono::steady_clock::now() >= *FDeadline) {
        Fail("the session bus or org.a11y.Bus does not answer");
    }
}

void TStatusProbe::WriteOut() {
    while (!FOut.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by
        // default would end the program.
        const ssize_t n = ::send(FFd, FOut.data(), FOut.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            Fail(std::string("the session bus went away: ") + std::strerror(errno));
            return;
        }
        // After a partial send the rest stays in FOut, and Prepare asks for POLLOUT until it is
        // gone.
        FOut.erase(0, static_cast<std::size_t>(n));
    }
}

void TStatusProbe::ReadIn() {
    std::array<char, 4096> buffer{};
    // Reads until the socket has no more (EAGAIN), gathering in FIn, since a line or a message may
    // arrive in pieces.
    while (FFd >= 0) {
        const ssize_t n = ::recv(FFd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            // The bus closed: nothing more to learn, and no reason to
            // trouble the user when accessibility was never asked for.
            if (FForced) {
                Fail("the session bus closed the connection");
            } else {
                Close();
            }
            return;
        }
        FIn.append(buffer.data(), static_cast<std::size_t>(n));
        // A well-behaved bus sends small messages; anything this large is
        // not what was asked for.
        if (FIn.size() > (1U << 20)) {
            Fail("the session bus sent more than was asked for");
            return;
        }
    }
    // One read can hold the login answer and the first messages. The loop ends when HandleAuthLine
    // changes the phase, and what is left in FIn is then parsed as messages in the same call.
    while (FFd >= 0 && FPhase == TPhase::Authenticating) {
        const std::size_t end = FIn.find("\r\n");
        if (end == std::string::npos) return;
        const std::string line = FIn.substr(0, end);
        FIn.erase(0, end + 2);
        HandleAuthLine(line);
    }
    if (FFd >= 0 && FPhase == TPhase::Running) HandleMessages();
}

void TStatusProbe::HandleAuthLine(const std::string& line) {
    if (line.compare(0, 3, "OK ") != 0) {
        Fail("the session bus refused the connection (" + line + ")");
        return;
    }
    FPhase = TPhase::Running;
    // The order matters: BEGIN ends the text part of the protocol, and the bus expects Hello as
    // the first call. The matches come before the questions, so a change made after the answer is
    // still heard. These calls get the serials 1 to 3, GetAll 4 and GetAddress 5.
    Send("BEGIN\r\n");
    Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", nullptr);
    Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
         g_variant_new("(s)",
                       "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                       "path='/org/a11y/bus',arg0='org.a11y.Status'"));
    Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
         g_variant_new("(s)",
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.a11y.Bus'"));
    AskStatus();
    WriteOut();
}

// Without auto-start: a desktop that wants accessibility runs the bus
// launcher itself, and asking must not start one.
void TStatusProbe::AskStatus() {
    FStatusCall = Call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
                       g_variant_new("(s)", "org.a11y.Status"));
    FAddressCall = Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr);
    // Clearing the old answers makes Decide wait for new ones, and the new serials make late
    // replies to earlier questions be ignored.
    FEnabled.reset();
    FAddress.reset();
    FDeadline = std::chrono::steady_clock::now() + AnswerTimeout;
}

std::uint32_t TStatusProbe::Call(const char* destination, const char* path, const char* interface, const char* method,
                                 GVariant* body) {
    std::unique_ptr<GDBusMessage, TObjectDeleter> message(
        g_dbus_message_new_method_call(destination, path, interface, method));
    // g_variant_new returns a floating reference, which the message takes over, so callers do not
    // free the body.
    if (body != nullptr) g_dbus_message_set_body(message.get(), body);
    g_dbus_message_set_flags(message.get(), G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
    // Incremented first, because D-Bus does not allow the serial 0.
    const std::uint32_t serial = ++FSerial;
    g_dbus_message_set_serial(message.get(), serial);
    gsize size = 0;
    guchar* blob = g_dbus_message_to_blob(message.get(), &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    if (blob != nullptr) {
        Send(std::string(reinterpret_cast<const char*>(blob), size));
        g_free(blob);
    }
    return serial;
}

void TStatusProbe::HandleMessages() {
    // A message's header tells its length after its first 16 bytes.
    constexpr std::size_t HeaderStart = 16;
    while (FFd >= 0 && FIn.size() >= HeaderStart) {
        const gssize needed =
            g_dbus_message_bytes_needed(reinterpret_cast<guchar*>(FIn.data()), HeaderStart, nullptr);
        if (needed <= 0) {
            Fail("the session bus sent a message that cannot be read");
            return;
        }
        if (FIn.size() < static_cast<std::size_t>(needed)) return;
        std::unique_ptr<GDBusMessage, TObjectDeleter> message(g_dbus_message_new_from_blob(
            reinterpret_cast<guchar*>(FIn.data()), static_cast<gsize>(needed), G_DBUS_CAPABILITY_FLAGS_NONE, nullptr));
        FIn.erase(0, static_cast<std::size_t>(needed));
        if (message == nullptr) continue;  // not understood: not one we asked for
        GVariant* body = g_dbus_message_get_body(message.get());
        const std::uint32_t replyTo = g_dbus_message_get_reply_serial(message.get());
        switch (g_dbus_message_get_message_type(message.get())) {
            case G_DBUS_MESSAGE_TYPE_METHOD_RETURN:
                if (replyTo == FStatusCall && body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(a{sv})"))) {
                    std::unique_ptr<GVariant, TVariantDeleter> dict(g_variant_get_child_value(body, 0));
                    FEnabled = BooleanIn(dict.get(), "IsEnabled") || BooleanIn(dict.get(), "ScreenReaderEnabled");
                } else if (replyTo == FAddressCall && body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
                    const gchar* address = nullptr;
                    g_variant_get(body, "(&s)", &address);
                    FAddress = address != nullptr ? address : "";
                }
                break;
            case G_DBUS_MESSAGE_TYPE_ERROR:
                // No launcher (ServiceUnknown) or no such property: off,
                // until the launcher appears.
                if (replyTo == FStatusCall) FEnabled = false;
                if (replyTo == FAddressCall) FAddress = "";
                break;
            case G_DBUS_MESSAGE_TYPE_SIGNAL: {
                const char* member = g_dbus_message_get_member(message.get());
                if (member == nullptr || body == nullptr) break;
                if (std::strcmp(member, "PropertiesChanged") == 0 &&
                    g_variant_is_of_type(body, G_VARIANT_TYPE("(sa{sv}as)"))) {
                    std::unique_ptr<GVariant, TVariantDeleter> changed(g_variant_get_child_value(body, 1));
                    if (BooleanIn(changed.get(), "IsEnabled") || BooleanIn(changed.get(), "ScreenReaderEnabled")) {
                        FEnabled = true;
                        if (!FAddress || FAddress->empty()) {
                            FAddressCall = Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr);
                            FAddress.reset();
                        }
                    }
                } else if (std::strcmp(member, "NameOwnerChanged") == 0 &&
                           g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) {
                    const gchar* owner = nullptr;
                    g_variant_get_child(body, 2, "&s", &owner);
                    if (owner != nullptr && *owner != '\0') {
                        FReported = false;
                        AskStatus();
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    Decide();
    WriteOut();
}

void TStatusProbe::Decide() {
    if (FFd < 0 || FReported || !FAddress || (!FForced && !FEnabled)) return;
    FDeadline.reset();
    if (!FForced && !*FEnabled) return;  // listening on for a change
    FReported = true;
    FOnEnabled(*FAddress);
}

}  // namespace pickchar
