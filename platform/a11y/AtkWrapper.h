#pragma once
// The ATK object that stands for one TAccessible. It only translates: every
// answer comes from the description it wraps, and once that is gone
// (detached) the object answers as defunct and calls nothing. One GObject
// type per combination of facets (action, selection, text, value, window),
// made on first use; every type offers the component interface (extents,
// focus).

#include <atk/atk.h>

#include "platform/controls/Accessible.h"

namespace pickchar {

// Where wrappers find the wrappers of other objects (parent, children).
class TAtkRegistry {
public:
    virtual ~TAtkRegistry() = default;
    // The one wrapper of `object`, made when needed; null for null. The
    // registry keeps the reference.
    virtual AtkObject* WrapperFor(TAccessible* object) = 0;
    // The wrapper if one has been made, else null.
    virtual AtkObject* ExistingWrapper(TAccessible* object) const = 0;
};

// A new wrapper of `object`, with one reference for the caller.
AtkObject* NewAtkWrapper(TAccessible& object, TAtkRegistry& registry);
// The description is being destroyed: no call reaches it from now on, and
// clients are told the object is defunct.
void DetachAtkWrapper(AtkObject* wrapper);

// Compare what the description says now with what was last reported and
// emit the ATK signals for what differs; nothing when nothing changed.
// `holdFocused` leaves "focused" as it was last reported, for the focus
// announcement that follows.
void EmitAtkStateChanges(AtkObject* wrapper, bool holdFocused = false);
// The object took the focus: its state changes, "focused" among them even
// when it was last reported so (a window that got the focus back, a wrapper
// made just now), as screen readers follow the focus by that state.
void EmitAtkFocusGained(AtkObject* wrapper);
// The role follows the object's state (a form shown modally is a dialog,
// a panel with a caption a panel).
void EmitAtkRoleChange(AtkObject* wrapper);
void EmitAtkNameChange(AtkObject* wrapper);
void EmitAtkTextChange(AtkObject* wrapper);
// The caret moved or the text's selection changed.
void EmitAtkCaretChange(AtkObject* wrapper);
// Children added or removed since the client last listed them.
void EmitAtkChildrenChange(AtkObject* wrapper);
// The states of the wrapped children that already have wrappers (a new
// selection changes their "selected").
void EmitAtkChildStateChanges(AtkObject* wrapper);

}  // namespace pickchar
