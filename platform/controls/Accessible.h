#pragma once
// How the layer's objects describe themselves to assistive technology
// (screen readers): a role, a name, states, a text value, actions, a
// selection among children, and a place on the screen. Controls, forms and
// the application implement TAccessible; an accessibility bridge, loaded
// only when the desktop asks for one, translates these descriptions for the
// desktop's accessibility bus. Nothing here knows the bus.
//
// The bridge lives in a separate module, so every type it shares with the
// layer is an interface defined wholly in this header: the module calls
// through virtual functions only and needs no symbol of the layer.

#include <cstdint>
#include <string>

#include "platform/core/Export.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/core/Set.h"
#include "platform/backend/KeyStroke.h"

namespace pickchar {

enum class TAccessibleRole : std::uint8_t {
    arUnknown,
    arApplication,
    arFrame,        // a form's window
    arPanel,        // a plain container control
    arLabel,
    arCheckBox,
    arComboBox,     // shows one choice of a list it holds
    arList,
    arListItem,
    arText,         // a box of text the user edits
    arPushButton,
    arFiller,       // a container without a name of its own
    arGrouping,     // a frame round related controls, named by its caption
    arAlert,        // a message window that asks the user something
    arDialog,       // a form shown modally, which the user answers before going on
};
constexpr std::size_t AccessibleRoleCount = 15;

enum class TAccessibleState : std::uint8_t {
    asEnabled,     // can be used; also read as "sensitive"
    asVisible,     // meant to be seen (Visible)
    asShowing,     // visible with every parent, on a shown form
    asFocusable,
    asFocused,
    asCheckable,
    asChecked,
    asSelectable,
    asSelected,
    asActive,      // the form whose window holds the keyboard focus
    asSingleLine,
    asMultiLine,
    asEditable,    // its text can be changed
    asDefault,     // the button that Enter clicks
};
constexpr std::size_t AccessibleStateCount = 14;
using TAccessibleStates = TSet<TAccessibleState, std::uint32_t>;

// What an object offers beyond name, role, states, children and extents.
// The bridge makes one kind of wrapper per combination.
enum class TAccessibleFacet : std::uint8_t {
    afAction,     // ActionCount, ActionName, DoAction
    afSelection,  // SelectedChild, SelectChild
    afText,       // Text, read as text
    afValue,      // Text with ValueIndex and ValueCount, read as a value
    afWindow,     // a top-level window that is activated and deactivated
};
using TAccessibleFacets = TSet<TAccessibleFacet, std::uint8_t>;

// What changed on an object, as the layer tells the bridge. The bridge
// compares with what it last reported and sends only real changes.
enum class TAccessibleChange : std::uint8_t {
    acStates,      // any state may have changed
    acName,
    acText,        // the text and value
    acSelection,   // which child is selected
    acChildren,    // children came, went or changed order
    acFocus,       // the object took the keyboard focus
    acActivated,   // a window became the active one
    acDeactivated,
    acCaret,       // the caret or the selection of the text moved
};

// One object as assistive technology sees it. Indexes out of range answer
// null, -1, an empty string or false; nothing raises. An object is owned by
// what it describes and lives no longer: its destructor tells the bridge,
// which answers for it as defunct from then on.
class PICKCHAR_API TAccessible {
public:
    TAccessible() = default;
    TAccessible(const TAccessible&) = delete;
    TAccessible& operator=(const TAccessible&) = delete;
    // Out of line: detaches the bridge's wrapper.
    virtual ~TAccessible();

    virtual TAccessibleRole Role() const = 0;
    // Without the accelerator's '&'.
    virtual std::string Name() const = 0;
    virtual std::string Description() const { return {}; }
    virtual TAccessibleStates States() const = 0;
    virtual TAccessibleFacets Facets() const { return {}; }

    virtual TAccessible* Parent() const = 0;
    virtual int ChildCount() const { return 0; }
    virtual TAccessible* Child(int /*index*/) const { return nullptr; }
    // The position among the parent's children, -1 without a parent.
    virtual int IndexInParent() const;

    // On the screen, in pixels; empty while not showing.
    virtual TRect ScreenBounds() const { return {}; }
    // Asks for the keyboard focus; false where it cannot be taken. GrabFocus,
    // DoAction and SelectChild answer at once and act once the loop next
    // runs: what they set off runs the program's handlers, which must not
    // run inside the bridge's handling of a client's call.
    virtual bool GrabFocus() { return false; }

    // The text shown (a label's caption, a pick box's description).
    virtual std::string Text() const { return {}; }
    // With afText: the caret and the selected characters [start, end) of
    // Text, counted in characters; TextSelection is false when nothing is
    // selected. The setters answer whether they were done.
    virtual int CaretOffset() const { return 0; }
    virtual bool SetCaretOffset(int /*offset*/) { return false; }
    virtual bool TextSelection(int& /*start*/, int& /*end*/) const { return false; }
    virtual bool SetTextSelection(int /*start*/, int /*end*/) { return false; }
    // With afText: the word that character `offset` (0 to the text's
    // length) lies in or follows, with the blanks after it, as [start, end):
    // what a reader says after a move by words, where the object's own word
    // stops are. False where the text has none: it reads as one word.
    virtual bool TextWordAt(int /*offset*/, int& /*start*/, int& /*end*/) const { return false; }
    // With afValue: the text's position among ValueCount choices, or -1.
    virtual int ValueIndex() const { return -1; }
    virtual int ValueCount() const { return 0; }

    // With afAction. DoAction answers whether the action will run; a
    // disabled object runs none.
    virtual int ActionCount() const { return 0; }
    virtual std::string ActionName(int /*index*/) const { return {}; }
    virtual bool DoAction(int /*index*/) { return false; }
    // The key that runs the first action, as "<Alt>p"; empty when none.
    virtual std::string KeyBinding() const { return {}; }

    // With afSelection: one child at most is selected; SelectChild answers
    // whether it will be.
    virtual int SelectedChild() const { return -1; }
    virtual bool SelectChild(int /*index*/) { return false; }
};

// The running bridge, as the layer sees it.
class PICKCHAR_API TAccessibilityBridge {
public:
    virtual ~TAccessibilityBridge() = default;
    virtual void Changed(TAccessible& object, TAccessibleChange change) = 0;
    // `object` is being destroyed; no call reaches it afterwards.
    virtual void Destroyed(TAccessible& object) = 0;
    // A key of the active form, before the form handles it: true when
    // assistive technology took it (a screen reader's command), and then
    // no control sees it.
    virtual bool OfferKey(const TKeyStroke& key) = 0;
};

// The bridge in use, null while accessibility is off (almost always).
PICKCHAR_API TAccessibilityBridge* AccessibilityBridge();
PICKCHAR_API void SetAccessibilityBridge(TAccessibilityBridge* bridge);

// Tells the bridge, if one runs, that something changed on `object`.
inline void NotifyAccessible(TAccessible* object, TAccessibleChange change) {
    if (TAccessibilityBridge* bridge = AccessibilityBridge(); bridge != nullptr && object != nullptr) {
        bridge->Changed(*object, change);
    }
}

// A caption without the accelerator's '&' ("&&" stays one '&').
PICKCHAR_API std::string StripAccelerator(const std::string& caption);
// The key binding of a caption's accelerator, as "<Alt>p"; empty when none.
PICKCHAR_API std::string AcceleratorBinding(const std::string& caption);

}  // namespace pickchar
