#pragma once
// What the probe programs share beside their form: the lines they print
// (Say, from probe_form.h), which the scripts driving them wait for, and
// their start on the backend the environment chooses.

#include <cstdio>
#include <string>

#include "platform/backend/x11/X11Backend.h"
#include "platform/controls/Forms.h"
#include "probe_form.h"

namespace pickchar::probe {

// "<what> 0x<window id>": the form's X window, for the script's xdotool;
// 0x0 on another backend.
inline std::string WindowLine(const char* what, const TCustomForm& form) {
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%lx", what, TX11Backend::WindowId(*form.NativeWindow()));
    return line;
}

// Initializes the application on the backend the environment chooses,
// titled `name`. Without a display it says why on standard error and
// returns false.
inline bool StartProbe(const char* name) {
    try {
        Application->Initialize();
    } catch (const EWindowSystemError& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.Message().c_str());
        return false;
    }
    Application->SetTitle(name);
    return true;
}

}  // namespace pickchar::probe
