#include "platform/a11y/AtkBridge.h"

#include <atk-bridge.h>
#include <atspi/atspi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pickchar {

namespace {

// ATK asks its utility class for the root and the toolkit; only one bridge
// runs in a process, so these are the process's.
TAtkBridge* Running = nullptr;
std::string ToolkitName;
std::string ToolkitVersion;

AtkObject* GetRoot() { return Running != nullptr ? Running->Root() : nullptr; }
const gchar* GetToolkitName() { return ToolkitName.c_str(); }
const gchar* GetToolkitVersion() { return ToolkitVersion.c_str(); }

// The key listeners, as ATK programs keep them: the ATK-AT-SPI bridge adds
// its own once a client listens (last of all its listeners) and removes it
// when the last client goes.
struct TKeyListener {
    guint Id;
    AtkKeySnoopFunc Listen;
    gpointer Data;
};
std::vector<TKeyListener> KeyListeners;
guint LastKeyListener = 0;

guint AddKeyListener(AtkKeySnoopFunc listen, gpointer data) {
    if (listen == nullptr) return 0;
    KeyListeners.push_back(TKeyListener{++LastKeyListener, listen, data});
    if (Running != nullptr) Running->ClientsListening();
    return LastKeyListener;
}

void RemoveKeyListener(guint id) {
    std::erase_if(KeyListeners, [id](const TKeyListener& l) { return l.Id == id; });
}

void RegisterUtility() {
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = GetRoot;
    util->get_toolkit_name = GetToolkitName;
    util->get_toolkit_version = GetToolkitVersion;
    util->add_key_event_listener = AddKeyListener;
    util->remove_key_event_listener = RemoveKeyListener;
    // The class reference is kept: the functions must stay in place.
}

// Sets an environment variable for the bridge's start and puts the old
// value back afterwards, so children of the program do not inherit it.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name) {
        if (value.empty()) return;
        if (const char* old = std::getenv(name)) FOld = old;
        setenv(name, value.c_str(), 1);
        FSet = true;
    }
    ~TScopedEnv() {
        if (!FSet) return;
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
    bool FSet = false;
};

}  // namespace

TAtkBridge* TAtkBridge::Start(const TAccessibilityModuleStart& start, std::string& error) {
    if (start.Version != TAccessibilityModuleStart::CurrentVersion || start.Root == nullptr) {
        error = "the accessibility module does not match the program";
        return nullptr;
    }
    if (Running != nullptr) {
        error = "the accessibility bridge is already running";
        return nullptr;
    }
    // Never freed: GLib types and the ATK-AT-SPI bridge's state outlive a
    // stop, and a later start would find them.
    static TAtkBridge* const bridge = new TAtkBridge;
    ToolkitName = start.ToolkitName;
    ToolkitVersion = start.ToolkitVersion;
    RegisterUtility();
    Running = bridge;
    bridge->FContext = g_main_context_default();
    bridge->FTellClients = start.ClientsListening;
    bridge->FClientsListening = false;
    bridge->FRoot = bridge->WrapperFor(start.Root);
    // With the address known, the bridge asks no one for it, which would
    // block on a bus that does not answer. Without one, and without a
    // session bus, it may still find the accessibility bus (from
    // AT_SPI_BUS_ADDRESS or the display's root window), but D-Bus must not
    // start a session bus of its own to ask: it, and the accessibility bus
    // it would start, would outlive the program.
    const bool noSessionBus = start.BusAddress.empty() && std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr;
    int result = -1;
    {
        const TScopedEnv address("AT_SPI_BUS_ADDRESS", start.BusAddress);
        const TScopedEnv session("DBUS_SESSION_BUS_ADDRESS", noSessionBus ? "disabled:" : "");
        // The connection the ATK-AT-SPI bridge takes: libatspi keeps it and
        // hands the same one to the bridge. Without it the bridge cannot
        // start, and asking twice would wait twice.
        if (DBusConnection* bus = atspi_get_a11y_bus()) {
            bridge->FKeystrokes.Attach(bus);
            result = atk_bridge_adaptor_init(nullptr, nullptr);
        }
    }
    if (result != 0) {
        error = "the accessibility bus cannot be reached";
        bridge->Stop();
        return nullptr;
    }
    bridge->FRunning = true;
    bridge->FKeystrokes.Ask();
    return bridge;
}

AtkObject* TAtkBridge::WrapperFor(TAccessible* object) {
    if (object == nullptr) return nullptr;
    if (AtkObject* existing = ExistingWrapper(object)) return existing;
    AtkObject* wrapper = NewAtkWrapper(*object, *this);
    FWrappers.emplace(object, wrapper);
    return wrapper;
}

AtkObject* TAtkBridge::ExistingWrapper(TAccessible* object) const {
    const auto found = FWrappers.find(object);
    return found != FWrappers.end() ? found->second : nullptr;
}

void TAtkBridge::Changed(TAccessible& object, TAccessibleChange change) {
    if (FRunning) FNotices.Add(object, change);
}

bool TAtkBridge::OfferKey(const TKeyStroke& key) {
    if (!FRunning || KeyListeners.empty()) return false;
    // The reader hears what the keys before did before it hears this one,
    // whether this one is offered or not.
    FNotices.Flush();
    // The only key listener is the ATK-AT-SPI bridge's. A client that
    // registers for keys is heard of when the loop next serves the bus, so
    // a key pressed before its registration arrives goes unoffered.
    if (!FKeystrokes.KeysWanted()) return false;
    AtkKeyEventStruct event{};
    event.type = key.Press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.Modifiers;
    event.keyval = key.Symbol;
    event.length = static_cast<gint>(key.Text.size());
    std::string text = key.Text;
    event.string = text.data();
    event.keycode = key.Code;
    event.timestamp = key.Time;
    // A listener may remove itself; each hears the key, as in ATK programs.
    const std::vector<TKeyListener> listeners = KeyListeners;
    bool taken = false;
    for (const TKeyListener& l : listeners) {
        if (l.Listen(&event, l.Data) != 0) taken = true;
    }
    return taken;
}

void TAtkBridge::Destroyed(TAccessible& object) {
    FNotices.Forget(object);
    const auto found = FWrappers.find(&object);
    if (found == FWrappers.end()) return;
    AtkObject* wrapper = found->second;
    FWrappers.erase(found);
    if (wrapper == FRoot) FRoot = nullptr;
    // Clients holding the object hear that it is defunct; a client's later
    // call finds it detached.
    DetachAtkWrapper(wrapper);
    g_object_unref(wrapper);
}

void TAtkBridge::Prepare(std::vector<pollfd>& fds, int& timeoutMs) {
    if (FRunning) FNotices.Flush();
    FPollCount = 0;
    FAcquired = g_main_context_acquire(FContext) != FALSE;
    if (!FAcquired) return;
    if (g_main_context_prepare(FContext, &FPriority)) timeoutMs = 0;
    gint timeout = -1;
    if (FPollFds.empty()) FPollFds.resize(8);
    while (true) {
        const gint n = g_main_context_query(FContext, FPriority, &timeout, FPollFds.data(),
                                            static_cast<gint>(FPollFds.size()));
        if (n <= static_cast<gint>(FPollFds.size())) {
            FPollCount = n;
            break;
        }
        FPollFds.resize(static_cast<std::size_t>(n));
    }
    for (int i = 0; i < FPollCount; ++i) {
        const GPollFD& g = FPollFds[static_cast<std::size_t>(i)];
        fds.push_back(pollfd{g.fd, static_cast<short>(g.events), 0});
    }
    if (timeout >= 0 && (timeoutMs < 0 || timeout < timeoutMs)) timeoutMs = timeout;
}

void TAtkBridge::Dispatch(std::span<const pollfd> fds) {
    if (!FAcquired) return;
    for (int i = 0; i < FPollCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        FPollFds[index].revents = index < fds.size() ? static_cast<gushort>(fds[index].revents) : 0;
    }
    if (g_main_context_check(FContext, FPriority, FPollFds.data(), FPollCount)) g_main_context_dispatch(FContext);
    ReleaseContext();
    // Told outside the ATK-AT-SPI bridge's own handlers, now that they have
    // all returned.
    if (FClientsListening && FRunning) {
        FClientsListening = false;
        if (FTellClients != nullptr) FTellClients();
    }
}

void TAtkBridge::ReleaseContext() {
    if (!FAcquired) return;
    g_main_context_release(FContext);
    FAcquired = false;
}

void TAtkBridge::Stop() {
    ReleaseContext();
    if (FRunning) {
        FRunning = false;
        atk_bridge_adaptor_cleanup();
    }
    FKeystrokes.Detach();
    for (auto& [object, wrapper] : FWrappers) {
        DetachAtkWrapper(wrapper);
        g_object_unref(wrapper);
    }
    FWrappers.clear();
    FNotices.Clear();
    FRoot = nullptr;
    Running = nullptr;
}

}  // namespace pickchar

extern "C" __attribute__((visibility("default"))) pickchar::TAccessibilityModule* pickchar_accessibility_start(
    const pickchar::TAccessibilityModuleStart& start, std::string& error) {
    return pickchar::TAtkBridge::Start(start, error);
}
