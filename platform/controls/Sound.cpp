/*
 * Passes each beep to the backend, whatever type is asked for.
 */
#include "platform/controls/Sound.h"

#include "platform/backend/Backend.h"

namespace pickchar {

void MessageBeep(unsigned) { Backend().Beep(); }

}  // namespace pickchar
