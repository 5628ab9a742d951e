/*
 * Turns the layer's role and state values into ATK's by using each value as an index into a
 * constant table. The wrapper code asks for single roles and state pairs when it answers clients
 * or signals a change, and has a whole set of states added when a client asks for an object's
 * states.
 */
#include "platform/a11y/AtkRoles.h"

#include <array>

namespace pickchar {

namespace {

// Rows are found by position, so they must stand in the order of the enumeration: role value 5
// reads the sixth row, ATK_ROLE_CHECK_BOX.
constexpr std::array<AtkRole, AccessibleRoleCount> Roles = {
    ATK_ROLE_UNKNOWN,       // arUnknown
    ATK_ROLE_APPLICATION,   // arApplication
    ATK_ROLE_FRAME,         // arFrame
    ATK_ROLE_PANEL,         // arPanel
    ATK_ROLE_LABEL,         // arLabel
    ATK_ROLE_CHECK_BOX,     // arCheckBox
    ATK_ROLE_COMBO_BOX,     // arComboBox
    ATK_ROLE_LIST,          // arList
    ATK_ROLE_LIST_ITEM,     // arListItem
    ATK_ROLE_TEXT,          // arText
    ATK_ROLE_PUSH_BUTTON,   // arPushButton
    ATK_ROLE_FILLER,        // arFiller
    ATK_ROLE_GROUPING,      // arGrouping
    ATK_ROLE_ALERT,         // arAlert
    ATK_ROLE_DIALOG,        // arDialog
};
// A role added after arDialog with the count raised stops the build here; without this, the array
// would silently fill the missing row with zero. The order of the rows is not checked.
static_assert(static_cast<std::size_t>(TAccessibleRole::arDialog) + 1 == AccessibleRoleCount,
              "every role has a row in the table");

constexpr std::array<TAtkStatePair, AccessibleStateCount> States = {{
    {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE},   // asEnabled
    {ATK_STATE_VISIBLE, ATK_STATE_INVALID},     // asVisible
    {ATK_STATE_SHOWING, ATK_STATE_INVALID},     // asShowing
    {ATK_STATE_FOCUSABLE, ATK_STATE_INVALID},   // asFocusable
    {ATK_STATE_FOCUSED, ATK_STATE_INVALID},     // asFocused
    {ATK_STATE_CHECKABLE, ATK_STATE_INVALID},   // asCheckable
    {ATK_STATE_CHECKED, ATK_STATE_INVALID},     // asChecked
    {ATK_STATE_SELECTABLE, ATK_STATE_INVALID},  // asSelectable
    {ATK_STATE_SELECTED, ATK_STATE_INVALID},    // asSelected
    {ATK_STATE_ACTIVE, ATK_STATE_INVALID},      // asActive
    {ATK_STATE_SINGLE_LINE, ATK_STATE_INVALID}, // asSingleLine
    {ATK_STATE_MULTI_LINE, ATK_STATE_INVALID},  // asMultiLine
    {ATK_STATE_EDITABLE, ATK_STATE_INVALID},    // asEditable
    {ATK_STATE_DEFAULT, ATK_STATE_INVALID},     // asDefault
}};
static_assert(static_cast<std::size_t>(TAccessibleState::asDefault) + 1 == AccessibleStateCount,
              "every state has a row in the table");

}  // namespace

// A value outside the enumeration reads as unknown rather than as a wrong role.
AtkRole AtkRoleOf(TAccessibleRole role) {
    // A negative value would become a huge index here, so the one upper bound below catches it
    // too.
    const auto i = static_cast<std::size_t>(role);
    return i < Roles.size() ? Roles[i] : ATK_ROLE_UNKNOWN;
}

// A value outside the table gives a pair with no state in either half.
TAtkStatePair AtkStatesOf(TAccessibleState state) {
    const auto i = static_cast<std::size_t>(state);
    return i < States.size() ? States[i] : TAtkStatePair{ATK_STATE_INVALID, ATK_STATE_INVALID};
}

void AddAtkStates(AtkStateSet* set, TAccessibleStates states) {
    for (std::size_t i = 0; i < AccessibleStateCount; ++i) {
        const auto state = static_cast<TAccessibleState>(i);
        if (!states.Contains(state)) continue;
        const TAtkStatePair pair = AtkStatesOf(state);
        atk_state_set_add_state(set, pair.First);
        // Most rows have no second state, and ATK_STATE_INVALID only marks that, so it must not
        // enter the set.
        if (pair.Second != ATK_STATE_INVALID) atk_state_set_add_state(set, pair.Second);
    }
}

}  // namespace pickchar
