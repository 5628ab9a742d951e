#pragma once
// The tables from the layer's roles and states to ATK's.

#include <atk/atk.h>

#include "platform/controls/Accessible.h"

namespace pickchar {

AtkRole AtkRoleOf(TAccessibleRole role);

// Each of the layer's states stands for one or two of ATK's (asEnabled
// gives both "enabled" and "sensitive").
struct TAtkStatePair {
    AtkStateType First;
    AtkStateType Second;  // ATK_STATE_INVALID when none
};
TAtkStatePair AtkStatesOf(TAccessibleState state);

// Adds what `states` stands for to `set`.
void AddAtkStates(AtkStateSet* set, TAccessibleStates states);

}  // namespace pickchar
