#pragma once
// When the accessibility bridge runs, and starting it. The bridge runs only
// when the desktop asks for it; otherwise nothing is loaded and no
// accessibility bus is touched.
//
// The decision, in this order:
//   1. PICKCHAR_ACCESSIBILITY=1 forces the bridge on, =0 off;
//   2. GNOME_ACCESSIBILITY=1 or =0 likewise (the desktop's own switch);
//   3. NO_AT_BRIDGE=1 keeps it off, as for every toolkit;
//   4. otherwise the session bus is asked: org.a11y.Status's IsEnabled or
//      ScreenReaderEnabled on org.a11y.Bus. Without a session bus it stays
//      off. The question is asked without waiting for the answer; while
//      accessibility is off the program keeps listening, so a screen reader
//      started later turns the bridge on.
// The bridge itself is a module (libpickchar-a11y.so) loaded with dlopen
// once it is wanted; PICKCHAR_A11Y_MODULE names another file for it.
// While it runs, a screen reader hears every key of the active form before
// the form handles it, and takes the ones that are its commands.

#include <optional>
#include <string>

#include "platform/core/Export.h"

namespace pickchar {

class TNativeKey;

enum class TAccessibilityRequest : unsigned char {
    arForcedOff,
    arForcedOn,
    arAskDesktop,
};

// What the environment says, by the rules above; `getenv` is the lookup,
// so tests can give their own. A value other than 1 or 0 in one of the two
// switches is reported in `warning` and ignored.
using TGetEnv = const char* (*)(const char*);
PICKCHAR_API TAccessibilityRequest AccessibilityRequest(TGetEnv getenv, std::string& warning);

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the socket
// "bus" in XDG_RUNTIME_DIR when there is one. Empty without a session bus.
PICKCHAR_API std::string SessionBusAddress(TGetEnv getenv);

enum class TAccessibilityState : unsigned char {
    asOff,        // not wanted, or not asked
    asAsking,     // waiting for the desktop's answer, or listening for a change
    asRunning,
    asFailed,     // wanted, but the module or the bus failed (reported on standard error)
};

// Decides and, when accessibility is wanted, starts the bridge (now or
// when the desktop answers). TApplication::Run calls it; a program with a
// loop of its own calls it once before the loop. Calling it again does
// nothing.
PICKCHAR_API void StartAccessibility();
// Stops the bridge and the asking; Run calls it when its loop ends.
PICKCHAR_API void StopAccessibility();
PICKCHAR_API TAccessibilityState AccessibilityState();

// The form calls this with each key before it handles it: true when
// assistive technology took the key (a screen reader's command; the release
// of a press it took goes with it), and then the form drops it. Only a test
// of a pointer while no bridge runs. An offer the registry leaves
// unanswered (it, or the screen reader, has stalled) holds the program
// until the bridge gives up, so for a few seconds after one the keys go to
// the form unasked.
PICKCHAR_API bool AccessibilityTakesKey(const TNativeKey& key);

}  // namespace pickchar
