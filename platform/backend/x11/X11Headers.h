#pragma once
// Xlib for the files of the X11 backend, and only for them: its macros
// (FocusIn, KeyPress, None, ...) would otherwise rewrite names of the
// layer. Included after every header of the layer.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace pickchar {
// FocusIn and FocusOut are also the names of TWindowEvents' calls.
inline constexpr int XFocusInEvent = FocusIn;
inline constexpr int XFocusOutEvent = FocusOut;
}  // namespace pickchar
#undef FocusIn
#undef FocusOut
