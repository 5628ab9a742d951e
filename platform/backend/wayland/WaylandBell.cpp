/*
 * Plays the desktop's bell sound through libcanberra, opening a context on the first ring and
 * keeping it for later ones. A failure in Ring is latched in FFailed, with the reason in FError.
 * SayCannotRing prints that reason, so it is meant to follow a Ring that returned false.
 */
#include "platform/backend/wayland/WaylandBell.h"

#include "platform/backend/wayland/WaylandLibraries.h"

#include <errno.h>

#include <cstdio>

namespace pickchar {

TWaylandBell::~TWaylandBell() {
    if (FContext != nullptr) Canberra()->ca_context_destroy(FContext);
}

// A bell that failed once is not tried again: without a sound device each
// try would have the sound library complain on standard error anew.
bool TWaylandBell::Ring() {
    if (FFailed) return false;
    const TCanberra* canberra = Canberra(&FError);
    if (canberra == nullptr) {
        FFailed = true;
        return false;
    }
    if (FContext == nullptr) {
        int error = canberra->ca_context_create(&FContext);
        if (error == CA_SUCCESS) {
            canberra->ca_context_change_props(FContext, CA_PROP_APPLICATION_NAME, program_invocation_short_name,
                                              nullptr);
            error = canberra->ca_context_open(FContext);
        }
        // A context that was created but would not open stays in FContext, for the destructor to
        // destroy.
        if (error != CA_SUCCESS) {
            FFailed = true;
            FError = canberra->ca_strerror(error);
            return false;
        }
    }
    // Returns without waiting for the sound to end; "permanent" asks for the sample to be kept
    // cached for later beeps.
    const int error = canberra->ca_context_play(FContext, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                                "Beep", CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
    if (error == CA_SUCCESS) return true;
    FFailed = true;
    FError = canberra->ca_strerror(error);
    return false;
}

void TWaylandBell::SayCannotRing(const std::string& compositor) {
    if (FSaid) return;
    FSaid = true;
    std::fprintf(stderr, "The bell cannot sound: %s, and the desktop's bell sound cannot be played (libcanberra: %s).\n",
                 compositor.c_str(), FError.c_str());
    std::fflush(stderr);
}

}  // namespace pickchar
