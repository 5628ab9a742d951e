/*
 * Answers an accessibility bridge's questions about controls, forms and the application by reading
 * their state afresh at each call. Parent and Child link the descriptions into one tree: the
 * application lists its visible forms, a form its controls, and each step goes through Accessible,
 * which makes a description on first use. Requests that change something, such as taking the
 * focus, toggling or clicking, are tested, posted through Application->PostCall, and tested again
 * when they run. Their true result therefore means accepted, not done.
 */
#include "platform/controls/ControlAccessible.h"

#include <cerrno>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {

namespace {

// The form is shown on the screen: visible, with its window mapped.
bool FormShown(const TCustomForm* form) {
    return form != nullptr && form->Visible() && form->NativeWindow() != nullptr && form->NativeWindow()->IsShown();
}

// A control counts as enabled only if its whole chain of parents is: an enabled button on a
// disabled panel gives false.
bool EffectivelyEnabled(const TControl& control) {
    for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
        if (!c->Enabled()) return false;
    }
    return true;
}

}  // namespace

// Does not ask whether the form's window is mapped, so this can be true while asShowing is absent
// from the states.
bool Operable(const TControl& control) { return EffectivelyEnabled(control) && control.Showing(); }

// The screen is in device pixels: the window lies at its converted
// position, and the control at its converted place in the window's back
// buffer, each rounded as the backend rounds them.
TRect ScreenRectOf(const TControl& control) {
    const TCustomForm* form = GetParentForm(&control);
    if (form == nullptr) return {};
    // Before the form has a window, the backend's own scale stands in for the window's.
    const TDeviceScale scale = form->NativeWindow() != nullptr ? form->NativeWindow()->Scale() : Backend().Scale();
    // A form's own origin in itself is 0, 0.
    const TPoint origin = control.FormOrigin();
    const TRect inWindow = scale.Edges(Bounds(origin.X, origin.Y, control.Width(), control.Height()));
    // Where the backend cannot tell window positions, the result is relative to the window. At a
    // scale of 1, a control at 10 in a form at 200 gives a left of 210 when positions are known,
    // else 10.
    const bool placed = Backend().KnowsWindowPositions();
    const int left = placed ? scale.Edge(form->Left()) : 0;
    const int top = placed ? scale.Edge(form->Top()) : 0;
    return Rect(SatAdd(left, inWindow.Left), SatAdd(top, inWindow.Top), SatAdd(left, inWindow.Right),
                SatAdd(top, inWindow.Bottom));
}

// --- TControlAccessible -----------------------------------------------------------

std::string TControlAccessible::Name() const { return StripAccelerator(FControl.Caption()); }

// The short hint, the part before a '|'.
std::string TControlAccessible::Description() const {
    // "Save|Saves the file" gives "Save". Without a '|', find returns npos and substr keeps the
    // whole hint; a hint that starts with '|' gives an empty description.
    const std::string& hint = FControl.Hint();
    return hint.substr(0, hint.find('|'));
}

TAccessibleStates TControlAccessible::States() const {
    TAccessibleStates states;
    if (EffectivelyEnabled(FControl)) states.Include(TAccessibleState::asEnabled);
    if (FControl.Visible()) states.Include(TAccessibleState::asVisible);
    // asVisible above is the control's own flag; asShowing also needs visible parents and a mapped
    // form window.
    if (FControl.Showing() && FormShown(GetParentForm(&FControl))) states.Include(TAccessibleState::asShowing);
    // Focusable means having a window, even while disabled; GrabFocus decides through CanFocus
    // whether the focus can be taken now.
    if (const auto* w = dynamic_cast<const TWinControl*>(&FControl)) {
        states.Include(TAccessibleState::asFocusable);
        if (w->Focused()) states.Include(TAccessibleState::asFocused);
    }
    return states;
}

TAccessible* TControlAccessible::Parent() const {
    return FControl.Parent() != nullptr ? FControl.Parent()->Accessible() : nullptr;
}

// Windowed children in tab order, then the others in z-order, as a reader
// moving through the form should meet them.
std::vector<TControl*> TControlAccessible::ChildControls() const {
    std::vector<TControl*> children;
    const auto* parent = dynamic_cast<const TWinControl*>(&FControl);
    if (parent == nullptr) return children;
    const std::vector<TWinControl*>& windowed = parent->TabList();
    children.assign(windowed.begin(), windowed.end());
    // Controls lists those without a window first.
    const int unwindowed = parent->ControlCount() - static_cast<int>(windowed.size());
    for (int i = 0; i < unwindowed; ++i) children.push_back(parent->Controls(i));
    return children;
}

// Must agree with the size of ChildControls, since callers use it as the bound for Child; it gets
// the number without building the list.
int TControlAccessible::ChildCount() const {
    const auto* parent = dynamic_cast<const TWinControl*>(&FControl);
    return parent != nullptr ? parent->ControlCount() : 0;
}

TAccessible* TControlAccessible::Child(int index) const {
    // Built anew on each call, so an index holds only until the children or their tab order
    // change.
    const std::vector<TControl*> children = ChildControls();
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return children[static_cast<std::size_t>(index)]->Accessible();
}

TRect TControlAccessible::ScreenBounds() const {
    // States is virtual, so for a form its own override decides whether there are bounds to give.
    if (!States().Contains(TAccessibleState::asShowing)) return {};
    return ScreenRectOf(FControl);
}

// Taken after the answer: the control's OnEnter and its old one's OnExit
// may show a modal form.
bool TControlAccessible::GrabFocus() {
    auto* w = dynamic_cast<TWinControl*>(&FControl);
    if (w == nullptr || !w->CanFocus()) return false;
    Application->PostCall(w, [w] {
        // Asked again because the control may have been disabled or hidden since the call was
        // posted.
        if (w->CanFocus()) w->SetFocus();
    });
    return true;
}

// --- TFormAccessible -----------------------------------------------------------------

TFormAccessible::TFormAccessible(TCustomForm& form) : TControlAccessible(form), FForm(form) {}

// Read at each call, so the same form is a dialog while modal and a frame otherwise.
TAccessibleRole TFormAccessible::Role() const {
    return FForm.Modal() ? TAccessibleRole::arDialog : TAccessibleRole::arFrame;
}

// A title bar shows the caption as it is.
std::string TFormAccessible::Name() const { return FForm.Caption(); }

// Does not build on the base states: a form reports being active instead of focusable or focused.
TAccessibleStates TFormAccessible::States() const {
    TAccessibleStates states;
    if (FForm.Enabled()) states.Include(TAccessibleState::asEnabled);
    if (FForm.Visible()) states.Include(TAccessibleState::asVisible);
    if (FormShown(&FForm)) states.Include(TAccessibleState::asShowing);
    if (FForm.Active()) states.Include(TAccessibleState::asActive);
    return states;
}

TAccessible* TFormAccessible::Parent() const { return Application != nullptr ? Application->Accessible() : nullptr; }

// --- TApplicationAccessible --------------------------------------------------------------

std::string TApplicationAccessible::Name() const {
    if (!FApplication.Title().empty()) return FApplication.Title();
    // The C library's name for the running program, without its directory; <cerrno> declares it.
    return program_invocation_short_name;
}

std::vector<TCustomForm*> TApplicationAccessible::ShownForms() const {
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < FApplication.FormCount(); ++i) {
        TCustomForm* form = FApplication.Forms(i);
        // Indexes count visible forms only: with the second of three hidden, Child(1) is the
        // third.
        if (form->Visible()) forms.push_back(form);
    }
    return forms;
}

int TApplicationAccessible::ChildCount() const { return static_cast<int>(ShownForms().size()); }

TAccessible* TApplicationAccessible::Child(int index) const {
    const std::vector<TCustomForm*> forms = ShownForms();
    if (index < 0 || static_cast<std::size_t>(index) >= forms.size()) return nullptr;
    return forms[static_cast<std::size_t>(index)]->Accessible();
}

// --- TLabelAccessible ----------------------------------------------------------------------

TLabelAccessible::TLabelAccessible(TLabel& label) : TControlAccessible(label) {}

TAccessibleStates TLabelAccessible::States() const {
    TAccessibleStates states = TControlAccessible::States();
    const bool multiLine = Control().Caption().find('\n') != std::string::npos;
    // Exactly one of the two states is set; a single line break in the caption makes it
    // multi-line.
    states.Include(multiLine ? TAccessibleState::asMultiLine : TAccessibleState::asSingleLine);
    return states;
}

// --- TCheckBoxAccessible --------------------------------------------------------------------

TCheckBoxAccessible::TCheckBoxAccessible(TCheckBox& box) : TControlAccessible(box), FBox(box) {}

TAccessibleStates TCheckBoxAccessible::States() const {
    TAccessibleStates states = TControlAccessible::States();
    states.Include(TAccessibleState::asCheckable);
    // Any state other than cbChecked reports as checkable but not checked.
    if (FBox.State() == TCheckBoxState::cbChecked) states.Include(TAccessibleState::asChecked);
    return states;
}

bool TCheckBoxAccessible::DoAction(int index) {
    if (index != 0 || !Operable(FBox)) return false;
    // The call captures this description, which the box owns, so it must not run once the box is
    // gone.
    Application->PostCall(&FBox, [this] {
        if (Operable(FBox)) FBox.Toggle();
    });
    return true;
}

std::string TCheckBoxAccessible::KeyBinding() const { return AcceleratorBinding(FBox.Caption()); }

// --- TButtonAccessible -----------------------------------------------------------------------

TButtonAccessible::TButtonAccessible(TButton& button) : TControlAccessible(button), FButton(button) {}

TAccessibleStates TButtonAccessible::States() const {
    TAccessibleStates states = TControlAccessible::States();
    if (FButton.Default()) states.Include(TAccessibleState::asDefault);
    return states;
}

bool TButtonAccessible::DoAction(int index) {
    if (index != 0 || !Operable(FButton)) return false;
    // Posted so that the caller has its answer before the click's handler runs, which may take
    // long or show a modal form.
    Application->PostCall(&FButton, [this] {
        if (Operable(FButton)) FButton.Click();
    });
    return true;
}

std::string TButtonAccessible::KeyBinding() const { return AcceleratorBinding(FButton.Caption()); }

// --- TPanelAccessible, TGroupBoxAccessible ---------------------------------------------------

TPanelAccessible::TPanelAccessible(TPanel& panel) : TControlAccessible(panel) {}

TAccessibleRole TPanelAccessible::Role() const {
    // A panel without a caption only groups its children, so it is reported as filler; setting a
    // caption changes the role at the next call.
    return Name().empty() ? TAccessibleRole::arFiller : TAccessibleRole::arPanel;
}

TGroupBoxAccessible::TGroupBoxAccessible(TGroupBox& box) : TControlAccessible(box) {}

}  // namespace pickchar
