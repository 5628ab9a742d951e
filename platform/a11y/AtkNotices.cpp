#include "platform/a11y/AtkNotices.h"

#include <algorithm>
#include <utility>

namespace pickchar {

namespace {

bool Inside(const TAccessible* object, const TAccessible* container) {
    for (const TAccessible* a = object; a != nullptr; a = a->Parent()) {
        if (a == container) return true;
    }
    return false;
}

}  // namespace

void TAtkNotices::Add(TAccessible& object, TAccessibleChange change) {
    const bool announces = change == TAccessibleChange::acFocus || change == TAccessibleChange::acActivated;
    if ((announces ? FRegistry.WrapperFor(&object) : FRegistry.ExistingWrapper(&object)) == nullptr) return;
    FPending.push_back(TPending{&object, change});
}

void TAtkNotices::Forget(TAccessible& object) {
    std::erase_if(FPending, [&](const TPending& p) { return p.Object == &object; });
    if (FFocused == &object) FFocused = nullptr;
}

void TAtkNotices::Clear() {
    FPending.clear();
    FFocused = nullptr;
}

// The object that took the focus is told last, whole: screen readers read
// it when they hear its "focused" (Orca reads a newly focused pick box with
// its value), so its other changes go before it, and a selection inside it,
// which they read with it, is not told apart. A selection inside the object
// that has kept the focus is told as its new active descendant, which a
// reader follows whatever the key was (Orca passes over a list's
// selection-changed after Space), and which says as much.
void TAtkNotices::Flush() {
    if (FPending.empty()) return;
    const std::vector<TPending> batch = std::exchange(FPending, {});
    TAccessible* focus = nullptr;
    for (const TPending& p : batch) {
        if (p.Change == TAccessibleChange::acFocus) focus = p.Object;
    }
    std::vector<TAccessible*> carets;
    for (const TPending& p : batch) {
        AtkObject* wrapper = FRegistry.ExistingWrapper(p.Object);
        if (wrapper == nullptr) continue;
        const bool holdFocused = p.Object == focus;
        switch (p.Change) {
            case TAccessibleChange::acStates:
                EmitAtkRoleChange(wrapper);
                EmitAtkStateChanges(wrapper, holdFocused);
                break;
            case TAccessibleChange::acName:
                EmitAtkRoleChange(wrapper);
                EmitAtkNameChange(wrapper);
                break;
            case TAccessibleChange::acText:
                EmitAtkTextChange(wrapper);
                break;
            case TAccessibleChange::acCaret:
                // Told after the batch's text changes, as the caret's
                // place is one in the text as it ended.
                if (std::find(carets.begin(), carets.end(), p.Object) == carets.end()) carets.push_back(p.Object);
                break;
            case TAccessibleChange::acSelection:
                TellSelection(*p.Object, wrapper, focus);
                break;
            case TAccessibleChange::acChildren:
                EmitAtkChildrenChange(wrapper);
                break;
            case TAccessibleChange::acFocus:
                break;
            case TAccessibleChange::acActivated:
            case TAccessibleChange::acDeactivated:
                // The window's activation goes before the focus inside it.
                EmitAtkStateChanges(wrapper, holdFocused);
                if (ATK_IS_WINDOW(wrapper)) {
                    g_signal_emit_by_name(wrapper, p.Change == TAccessibleChange::acActivated ? "activate" : "deactivate");
                }
                // The focus left the window or came into it: ATK tells no
                // object's focus twice in a row, and the control that has it
                // inside must be told, whatever was told before.
                G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                atk_focus_tracker_notify(nullptr);
                G_GNUC_END_IGNORE_DEPRECATIONS
                break;
        }
    }
    for (TAccessible* object : carets) {
        if (object == focus) continue;
        if (AtkObject* wrapper = FRegistry.ExistingWrapper(object)) EmitAtkCaretChange(wrapper);
    }
    if (focus == nullptr) return;
    FFocused = focus;
    AtkObject* wrapper = FRegistry.ExistingWrapper(focus);
    if (wrapper == nullptr) return;
    // "focused" first, then focus: the order screen readers expect. The
    // ATK-AT-SPI bridge sends focus: only from ATK's focus tracker, which
    // ATK has deprecated without a replacement.
    EmitAtkFocusGained(wrapper);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(wrapper);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // The caret and selection of an edit box that took the focus come after
    // it: a reader reads the box with its selection ("Bob selected") when
    // it hears the focus, and a selection told before it would be read on
    // its own first, away from the box.
    if (std::find(carets.begin(), carets.end(), focus) != carets.end()) EmitAtkCaretChange(wrapper);
}

void TAtkNotices::TellSelection(TAccessible& list, AtkObject* wrapper, const TAccessible* focus) {
    EmitAtkChildStateChanges(wrapper);
    if (focus != nullptr && Inside(&list, focus)) return;
    AtkObject* focused = FFocused != nullptr && Inside(&list, FFocused) &&
                                 FFocused->States().Contains(TAccessibleState::asFocused)
                             ? FRegistry.ExistingWrapper(FFocused)
                             : nullptr;
    AtkObject* selected = focused != nullptr ? FRegistry.WrapperFor(list.Child(list.SelectedChild())) : nullptr;
    if (selected != nullptr) {
        g_signal_emit_by_name(focused, "active-descendant-changed", selected);
    } else {
        g_signal_emit_by_name(wrapper, "selection-changed");
    }
}

}  // namespace pickchar
