#pragma once
// The pick box as assistive technology sees it: a combo box named by its
// caption whose text and value are the selected description, checked when
// Checked is true, with one action that steps it as a click does. Its one
// child is a list of its listed characters in stepping order, one item
// each ("1 : Yes"), the selected one selected; selecting an item through
// the list selects that character.

#include <array>
#include <memory>
#include <string>

#include "platform/core/Classes.h"
#include "platform/controls/ControlAccessible.h"
#include "platform/core/Export.h"

namespace pickchar {

class TPickChar;
class TPickCharListAccessible;

class PICKCHAR_API TPickCharItemAccessible : public TAccessible {
public:
    TPickCharItemAccessible(TPickCharListAccessible& list, TChar key) : FList(list), FKey(key) {}

    TAccessibleRole Role() const override { return TAccessibleRole::arListItem; }
    std::string Name() const override;
    TAccessibleStates States() const override;
    TAccessible* Parent() const override;
    int IndexInParent() const override;
    TChar Key() const { return FKey; }

private:
    TPickCharListAccessible& FList;
    TChar FKey;
};

class PICKCHAR_API TPickCharListAccessible : public TAccessible {
public:
    explicit TPickCharListAccessible(TPickChar& box) : FBox(box) {}

    TAccessibleRole Role() const override { return TAccessibleRole::arList; }
    std::string Name() const override { return {}; }
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override { return {TAccessibleFacet::afSelection}; }
    TAccessible* Parent() const override;
    int IndexInParent() const override { return 0; }
    int ChildCount() const override;
    TAccessible* Child(int index) const override;
    int SelectedChild() const override;
    bool SelectChild(int index) override;

    TPickChar& Box() const { return FBox; }
    // The position of a listed character in stepping order, or -1.
    int IndexOf(TChar key) const;
    // The list was replaced: the items of the old one answer as defunct.
    void ItemsReplaced();

private:
    TPickChar& FBox;
    // Made on first use; indexed by key - '!'.
    mutable std::array<std::unique_ptr<TPickCharItemAccessible>, 94> FItems;
};

class PICKCHAR_API TPickCharAccessible : public TControlAccessible {
public:
    explicit TPickCharAccessible(TPickChar& box);

    TAccessibleRole Role() const override { return TAccessibleRole::arComboBox; }
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override {
        return {TAccessibleFacet::afAction, TAccessibleFacet::afText, TAccessibleFacet::afValue};
    }
    int ChildCount() const override { return 1; }
    TAccessible* Child(int index) const override;
    std::string Text() const override;
    int ValueIndex() const override;
    int ValueCount() const override;
    int ActionCount() const override { return 1; }
    std::string ActionName(int index) const override { return index == 0 ? "click" : std::string(); }
    bool DoAction(int index) override;
    std::string KeyBinding() const override;

    TPickCharListAccessible& List() { return *FList; }

private:
    TPickChar& FBox;
    std::unique_ptr<TPickCharListAccessible> FList;
};

}  // namespace pickchar
