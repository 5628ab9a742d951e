#pragma once
// Wayland's client library and the protocol code generated from the XML
// files of wayland-protocols at build time, for the files of the Wayland
// backend only.

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#ifdef PICKCHAR_HAVE_XDG_SYSTEM_BELL
#include "xdg-system-bell-v1-client-protocol.h"
#endif
