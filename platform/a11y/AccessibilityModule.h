#pragma once
// The contract between the layer and the accessibility bridge module,
// which the layer loads with dlopen only when the desktop asks for
// accessibility. Everything here is defined in this header, so the module
// needs no symbol of the program that loads it.

#include <string>

#include "platform/controls/Accessible.h"
#include "platform/core/Export.h"
#include "platform/backend/WaitSources.h"

namespace pickchar {

struct PICKCHAR_API TAccessibilityModuleStart {
    static constexpr int CurrentVersion = 3;
    int Version = CurrentVersion;
    TAccessible* Root = nullptr;       // the application
    std::string BusAddress;            // the accessibility bus; empty: the bridge looks for it
    std::string ToolkitName;
    std::string ToolkitVersion;
    // Called from the bridge's Dispatch when a client (a screen reader)
    // starts listening: the bridge sends nothing before that, so the layer
    // then tells what the client has missed, the active window and its focus.
    void (*ClientsListening)() = nullptr;
};

// The running bridge: the layer's TAccessibilityBridge, and a wait source
// through which the loop serves the bridge's D-Bus traffic.
class PICKCHAR_API TAccessibilityModule : public TAccessibilityBridge, public TWaitSource {
public:
    // Tells the desktop the windows are gone and lets go of the bus. The
    // object is unusable afterwards; it is never freed, as the bridge's
    // types live as long as the process. The entry point may start the
    // bridge again afterwards, on another bus.
    virtual void Stop() = 0;
};

// The module's one exported function: the running bridge, or null with the
// reason in `error`.
using TAccessibilityModuleEntry = TAccessibilityModule* (*)(const TAccessibilityModuleStart& start,
                                                             std::string& error);
constexpr const char* AccessibilityModuleEntryName = "pickchar_accessibility_start";
constexpr const char* AccessibilityModuleFileName = "libpickchar-a11y.so";

}  // namespace pickchar
