#pragma once
// The system's default beep, as the pick box and the layer sound it. It is
// the controls' word for the backend's bell, so a component rings it
// without knowing which window system is in use.

#include "platform/core/Export.h"

namespace pickchar {

// `type` 0 is the default beep, the only one there is.
PICKCHAR_API void MessageBeep(unsigned type);

}  // namespace pickchar
