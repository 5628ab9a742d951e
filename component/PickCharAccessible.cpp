/*
 * Answers accessibility queries by reading the pick box's current fields, so a change of selection
 * needs no update here. The box's object owns the list, the list makes items as they are asked
 * for, and an item goes back through the list for its position and the box's text. Selecting and
 * stepping are posted to the application, so a result of true means the request was accepted, not
 * that it has run.
 */
#include "component/PickCharAccessible.h"

#include "component/PickChar.h"
#include "platform/controls/Forms.h"

namespace pickchar {

// --- Items -------------------------------------------------------------------------------

std::string TPickCharItemAccessible::Name() const {
    const TPickChar& box = FList.Box();
    // An item can outlive the listing of its character; its name is then empty.
    if (!box.Listed(FKey)) return {};
    return std::string(1, static_cast<char>(FKey)) + " : " + box.Item(FKey);
}

TAccessibleStates TPickCharItemAccessible::States() const {
    const TPickChar& box = FList.Box();
    TAccessibleStates states{TAccessibleState::asSelectable};
    if (box.Enabled()) states.Include(TAccessibleState::asEnabled);
    if (box.SelChar() == FKey) states.Include(TAccessibleState::asSelected);
    return states;
}

TAccessible* TPickCharItemAccessible::Parent() const { return &FList; }

int TPickCharItemAccessible::IndexInParent() const { return FList.IndexOf(FKey); }

// --- The list --------------------------------------------------------------------------------

TAccessibleStates TPickCharListAccessible::States() const {
    TAccessibleStates states;
    if (FBox.Enabled()) states.Include(TAccessibleState::asEnabled);
    return states;
}

TAccessible* TPickCharListAccessible::Parent() const { return FBox.Accessible(); }

// Positions follow character codes, not the order of the list text: in "1 : Yes, 0 : No", '0' (48)
// has index 0 and '1' (49) has index 1.
int TPickCharListAccessible::IndexOf(TChar key) const {
    if (!FBox.Listed(key)) return -1;
    int index = 0;
    for (unsigned c = FBox.FFirstChar; c < key; ++c) {
        if (FBox.Listed(static_cast<TChar>(c))) ++index;
    }
    return index;
}

int TPickCharListAccessible::ChildCount() const { return static_cast<int>(FBox.FItemChars.count()); }

TAccessible* TPickCharListAccessible::Child(int index) const {
    // An empty list has first 255 and last 0.
    if (index < 0 || FBox.FFirstChar > FBox.FLastChar) return nullptr;
    int seen = 0;
    for (unsigned c = FBox.FFirstChar; c <= FBox.FLastChar; ++c) {
        const auto key = static_cast<TChar>(c);
        if (!FBox.Listed(key)) continue;
        if (seen++ != index) continue;
        auto& item = FItems[static_cast<std::size_t>(key - '!')];
        // The item is kept, so repeated calls return the same object until ItemsReplaced drops it.
        if (item == nullptr) item = std::make_unique<TPickCharItemAccessible>(const_cast<TPickCharListAccessible&>(*this), key);
        return item.get();
    }
    return nullptr;
}

int TPickCharListAccessible::SelectedChild() const { return IndexOf(FBox.SelChar()); }

// As typing the character would: the selection announces itself with one
// OnClick. A box that cannot be used takes no selection.
bool TPickCharListAccessible::SelectChild(int index) {
    const auto* item = dynamic_cast<TPickCharItemAccessible*>(Child(index));
    if (item == nullptr || !Operable(FBox)) return false;
    // Copied out because the item may be destroyed before the posted call runs.
    const TChar key = item->Key();
    Application->PostCall(&FBox, [this, key] {
        if (Operable(FBox)) FBox.SetSelChar(key);
    });
    return true;
}

// The old items go before the notice, so a client that reacts by asking for children gets new
// ones.
void TPickCharListAccessible::ItemsReplaced() {
    for (auto& item : FItems) item.reset();
    NotifyAccessible(this, TAccessibleChange::acChildren);
}

// --- The box ------------------------------------------------------------------------------------

TPickCharAccessible::TPickCharAccessible(TPickChar& box)
    : TControlAccessible(box), FBox(box), FList(std::make_unique<TPickCharListAccessible>(box)) {}

TAccessibleStates TPickCharAccessible::States() const {
    TAccessibleStates states = TControlAccessible::States();
    // With an empty list Checked is not consulted and the state stays unchecked.
    if (FBox.FFirstChar <= FBox.FLastChar && FBox.Checked()) states.Include(TAccessibleState::asChecked);
    return states;
}

TAccessible* TPickCharAccessible::Child(int index) const { return index == 0 ? FList.get() : nullptr; }

std::string TPickCharAccessible::Text() const {
    // Item does not check its range, so a selected character outside '!'..'~' must be stopped
    // here.
    if (!FBox.Listed(FBox.SelChar())) return {};
    return FBox.Item(FBox.SelChar());
}

int TPickCharAccessible::ValueIndex() const { return FList->IndexOf(FBox.SelChar()); }

int TPickCharAccessible::ValueCount() const { return FList->ChildCount(); }

// As the caption's accelerator does: focus, one step forward, one OnClick.
bool TPickCharAccessible::DoAction(int index) {
    // CanFocus matters because Click calls SetFocus, which raises for a box that cannot take the
    // focus. The posted call tests again, since the box may have changed meanwhile.
    if (index != 0 || !Operable(FBox) || !FBox.CanFocus()) return false;
    Application->PostCall(&FBox, [this] {
        if (Operable(FBox) && FBox.CanFocus()) FBox.StepAsAccelerator();
    });
    return true;
}

std::string TPickCharAccessible::KeyBinding() const { return AcceleratorBinding(FBox.Caption()); }

}  // namespace pickchar
