#pragma once
// A key press or release as assistive technology hears it: a screen reader
// hears every key before the form handles it (it echoes keys, and takes
// those that are its commands). In the terms of X and of the accessibility
// registry, whatever backend reported the key.

#include <cstdint>
#include <string>

namespace pickchar {

struct TKeyStroke {
    bool Press = true;            // false: a release
    std::uint32_t Symbol = 0;     // the X key symbol, with the modifiers' level (XK_Y for Shift+y)
    std::uint16_t Code = 0;       // the hardware key code, the same for a press and its release
    std::uint32_t Modifiers = 0;  // X's state bits before the event: Shift 1, Control 4, Alt (Mod1) 8
    // What a key of a graphic character types (UTF-8, "y"), or with Control
    // held; otherwise the symbol's name ("space", "Tab", "KP_Enter").
    std::string Text;
    std::uint32_t Time = 0;  // milliseconds, on the window system's clock
};

}  // namespace pickchar
