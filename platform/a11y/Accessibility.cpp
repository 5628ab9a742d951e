#include "platform/a11y/Accessibility.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/Version.h"
#include "platform/a11y/AccessibilityModule.h"
#include "platform/a11y/StatusProbe.h"
#include "platform/backend/Backend.h"

namespace pickchar {

namespace {

// Gives no value both for an unset or empty variable and for one it cannot read, so the caller
// goes on to the next rule; only the latter writes a warning.
std::optional<bool> Switch(const char* value, const char* name, std::string& warning) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    if (std::strcmp(value, "1") == 0) return true;
    if (std::strcmp(value, "0") == 0) return false;
    warning = std::string(name) + "='" + value + "' is neither 1 nor 0 and is ignored";
    return std::nullopt;
}

struct TUnit {
    TAccessibilityState State = TAccessibilityState::asOff;
    bool Started = false;
    std::unique_ptr<TStatusProbe> Probe;
    TAccessibilityModule* Module = nullptr;
    // The codes of the keys whose press assistive technology took: their
    // releases go with them.
    std::vector<std::uint16_t> TakenKeys;
    // Until then keys go to the form without being offered: the registry
    // (or the screen reader it asks) left an offer unanswered.
    std::optional<std::chrono::milliseconds> OffersPausedUntil;
};

// An offer holds the whole program until it is answered. A screen reader
// answers in milliseconds; the ATK-AT-SPI bridge gives up after half a
// second (at-spi2-core 2.46) and the key goes to the form. An offer that
// took this long went unanswered: the registry or the screen reader has
// stalled, and asking again at every key would hold each press and each
// release as long, a window frozen for as long as the stall lasts.
constexpr std::chrono::milliseconds UnansweredOffer{400};
// So keys go straight to the form for a while; then one is offered again.
constexpr std::chrono::milliseconds OffersPause{5000};

TUnit& Unit() {
    static TUnit unit;
    return unit;
}

void Report(const std::string& text) {
    std::fprintf(stderr, "%s: accessibility: %s\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
}

// The module beside the layer: next to the library or program that holds
// this code (in pickchar/, or in ../<libdir>/pickchar/ from a program's
// folder), else where it is installed. A program that links the layer
// statically from a package installed elsewhere finds it on its own library
// path, which the package's link flags give it (LoadModule).
std::vector<std::string> ModuleCandidates() {
    std::vector<std::string> candidates;
    // A file named here is the sole candidate: if it is missing, the search fails rather than load
    // another module.
    if (const char* file = std::getenv("PICKCHAR_A11Y_MODULE"); file != nullptr && *file != '\0') {
        candidates.emplace_back(file);
        return candidates;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ModuleCandidates), &info) != 0 && info.dli_fname != nullptr) {
        const std::string_view file = info.dli_fname;
        const std::size_t slash = file.rfind('/');
        const std::string dir = slash == std::string_view::npos ? std::string(".") : std::string(file.substr(0, slash));
        candidates.push_back(dir + "/pickchar/" + AccessibilityModuleFileName);
        candidates.push_back(dir + "/../" PICKCHAR_LIBDIR "/pickchar/" + AccessibilityModuleFileName);
    }
    candidates.push_back(std::string(PICKCHAR_A11Y_INSTALL_DIR "/") + AccessibilityModuleFileName);
    return candidates;
}

TAccessibilityModuleEntry EntryOf(void* handle, const std::string& path, std::string& error) {
    auto entry = reinterpret_cast<TAccessibilityModuleEntry>(dlsym(handle, AccessibilityModuleEntryName));
    if (entry == nullptr) error = path + " is not the accessibility module";
    return entry;
}

// Never unloaded: the GLib types the module registers live on.
constexpr int ModuleFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

TAccessibilityModuleEntry LoadModule(std::string& error) {
    std::string tried;
    for (const std::string& path : ModuleCandidates()) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        void* handle = dlopen(path.c_str(), ModuleFlags);
        if (handle == nullptr) {
            const char* why = dlerror();
            error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
            return nullptr;
        }
        return EntryOf(handle, path, error);
    }
    // Unless a file was named, the bare name is looked for where the loader
    // looks for libraries: the run path of the program that holds this
    // code, LD_LIBRARY_PATH.
    const char* named = std::getenv("PICKCHAR_A11Y_MODULE");
    if (named == nullptr || *named == '\0') {
        if (void* handle = dlopen(AccessibilityModuleFileName, ModuleFlags)) {
            return EntryOf(handle, AccessibilityModuleFileName, error);
        }
        tried += std::string(", and ") + AccessibilityModuleFileName + " on the program's library path";
    }
    error = "the accessibility module was not found (looked for " + tried +
            "); PICKCHAR_A11Y_MODULE may name its file";
    return nullptr;
}

// What a client that starts listening has missed: the active form, then
// its focus, as a screen reader would have heard them.
void TellWhatIsShown() {
    if (Application == nullptr) return;
    for (int i = 0; i < Application->FormCount(); ++i) {
        TCustomForm* form = Application->Forms(i);
        if (!form->Active()) continue;
        NotifyAccessible(form->Accessible(), TAccessibleChange::acActivated);
        NotifyAccessible(form->FocusedControl()->Accessible(), TAccessibleChange::acFocus);
    }
}

void StopBridge() {
    TUnit& unit = Unit();
    if (unit.Module == nullptr) return;
    SetAccessibilityBridge(nullptr);
    RemoveWaitSource(*unit.Module);
    unit.Module->Stop();
    unit.Module = nullptr;
    unit.TakenKeys.clear();
    unit.OffersPausedUntil.reset();
}

// Loads and starts the bridge; true when it runs. A bridge that runs
// already moves to the new bus: the accessibility bus went away and a new
// one came, where the program must register again.
bool StartBridge(const std::string& address) {
    TUnit& unit = Unit();
    StopBridge();
    std::string error;
    TAccessibilityModuleEntry entry = LoadModule(error);
    if (entry != nullptr && Application != nullptr) {
        TAccessibilityModuleStart start;
        start.Root = Application->Accessible();
        start.BusAddress = address;
        start.ToolkitName = "PickChar";
        // "major.minor", the form clients have been told so far.
        start.ToolkitVersion = std::to_string(PICKCHAR_VERSION_MAJOR) + "." + std::to_string(PICKCHAR_VERSION_MINOR);
        start.ClientsListening = &TellWhatIsShown;
        unit.Module = entry(start, error);
    }
    if (unit.Module == nullptr) {
        unit.State = TAccessibilityState::asFailed;
        Report(error.empty() ? "the bridge did not start" : error);
        return false;
    }
    AddWaitSource(*unit.Module);
    SetAccessibilityBridge(unit.Module);
    unit.State = TAccessibilityState::asRunning;
    return true;
}

}  // namespace

// The first switch with a valid value decides, so PICKCHAR_ACCESSIBILITY=1 wins over
// NO_AT_BRIDGE=1. With PICKCHAR_ACCESSIBILITY=yes a warning is set and GNOME_ACCESSIBILITY is
// looked at next.
TAccessibilityRequest AccessibilityRequest(TGetEnv getenv, std::string& warning) {
    if (auto own = Switch(getenv("PICKCHAR_ACCESSIBILITY"), "PICKCHAR_ACCESSIBILITY", warning)) {
        return *own ? TAccessibilityRequest::arForcedOn : TAccessibilityRequest::arForcedOff;
    }
    if (auto desktop = Switch(getenv("GNOME_ACCESSIBILITY"), "GNOME_ACCESSIBILITY", warning)) {
        return *desktop ? TAccessibilityRequest::arForcedOn : TAccessibilityRequest::arForcedOff;
    }
    if (const char* no = getenv("NO_AT_BRIDGE"); no != nullptr && std::strcmp(no, "1") == 0) {
        return TAccessibilityRequest::arForcedOff;
    }
    return TAccessibilityRequest::arAskDesktop;
}

std::string SessionBusAddress(TGetEnv getenv) {
    if (const char* address = getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return address;
    }
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        const std::string socketPath = std::string(runtime) + "/bus";
        struct stat st {};
        // A path that exists but is no socket counts as no bus.
        if (stat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socketPath;
    }
    return {};
}

namespace {
// std::getenv returns char*, so its address does not fit TGetEnv; this wrapper's does.
const char* Environment(const char* name) { return std::getenv(name); }
}  // namespace

void StartAccessibility() {
    TUnit& unit = Unit();
    // Started is never cleared, so a call after StopAccessibility does nothing either.
    if (unit.Started) return;
    unit.Started = true;
    std::string warning;
    const TAccessibilityRequest request = AccessibilityRequest(&Environment, warning);
    if (!warning.empty()) Report(warning);
    if (request == TAccessibilityRequest::arForcedOff) return;
    const bool forced = request == TAccessibilityRequest::arForcedOn;
    const std::string bus = SessionBusAddress(&Environment);
    if (bus.empty()) {
        // Forced on without a session bus: the bridge may still find the
        // accessibility bus (AT_SPI_BUS_ADDRESS, the X root window).
        if (forced) StartBridge({});
        return;
    }
    // Set before the probe exists, since its failure handler acts only in this state.
    unit.State = TAccessibilityState::asAsking;
    unit.Probe = std::make_unique<TStatusProbe>(
        UnixSocketOfBusAddress(bus), forced,
        [](const std::string& address) { StartBridge(address); },
        [forced](const std::string& reason) {
            TUnit& u = Unit();
            // Once StartBridge has run, the state is asRunning or asFailed, and a late failure of
            // the probe must not overwrite it.
            if (u.State != TAccessibilityState::asAsking) return;
            // A failed probe is an error to report just when the environment forced the bridge on;
            // otherwise accessibility quietly stays off.
            u.State = forced ? TAccessibilityState::asFailed : TAccessibilityState::asOff;
            if (forced) Report(reason);
        });
}

void StopAccessibility() {
    TUnit& unit = Unit();
    unit.Probe.reset();
    StopBridge();
    if (unit.State != TAccessibilityState::asFailed) unit.State = TAccessibilityState::asOff;
}

TAccessibilityState AccessibilityState() { return Unit().State; }

bool AccessibilityTakesKey(const TNativeKey& native) {
    TAccessibilityBridge* bridge = AccessibilityBridge();
    if (bridge == nullptr) return false;
    const std::optional<TKeyStroke> key = native.Stroke();
    if (!key) return false;
    std::vector<std::uint16_t>& taken = Unit().TakenKeys;
    const auto pressTaken = std::find(taken.begin(), taken.end(), key->Code);
    // A release whose press was taken goes too, whatever the answer: a
    // control must not see the release of a key it never saw pressed.
    const bool releaseOfTaken = !key->Press && pressTaken != taken.end();
    if (releaseOfTaken) taken.erase(pressTaken);
    std::optional<std::chrono::milliseconds>& paused = Unit().OffersPausedUntil;
    const std::chrono::milliseconds asked = Backend().Now();
    if (paused && asked < *paused) return releaseOfTaken;
    const bool took = bridge->OfferKey(*key);
    const std::chrono::milliseconds answered = Backend().Now();
    if (answered - asked >= UnansweredOffer) {
        paused = answered + OffersPause;
    } else {
        paused.reset();
    }
    if (took && key->Press && pressTaken == taken.end()) taken.push_back(key->Code);
    return took || releaseOfTaken;
}

}  // namespace pickchar
