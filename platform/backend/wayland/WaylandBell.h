#pragma once
// The default beep on Wayland, whose core protocol has no bell: the
// compositor's xdg_system_bell_v1 where both it and the wayland-protocols
// the program was built with have it, else the desktop's bell sound (the
// freedesktop sound theme's "bell") through libcanberra. Where neither
// works, standard error says so once. libcanberra is started at the first
// beep, not before: it loads its sound driver then.

#include <string>

#include "platform/backend/wayland/WaylandHeaders.h"

struct ca_context;

namespace pickchar {

class TWaylandBell {
public:
    TWaylandBell() = default;
    ~TWaylandBell();
    TWaylandBell(const TWaylandBell&) = delete;
    TWaylandBell& operator=(const TWaylandBell&) = delete;

    // Rings the desktop's sound; false when it cannot be had (then and
    // ever after).
    bool Ring();
    // Says once why no bell sounds: `compositor` tells what the compositor
    // lacked.
    void SayCannotRing(const std::string& compositor);

private:
    ca_context* FContext = nullptr;
    bool FFailed = false;
    std::string FError;
    bool FSaid = false;
};

}  // namespace pickchar
