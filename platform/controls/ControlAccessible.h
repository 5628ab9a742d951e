#pragma once
// The descriptions for assistive technology of the layer's own objects:
// any control, a form, the application, a label, a check box, a push
// button, a panel and a group box. A control
// makes its description on first use (TControl::Accessible); descendants
// that look different to a screen reader derive from these.

#include <string>
#include <vector>

#include "platform/controls/Accessible.h"
#include "platform/core/Export.h"

namespace pickchar {

class TControl;
class TCustomForm;
class TApplication;
class TLabel;
class TCheckBox;
class TButton;
class TPanel;
class TGroupBox;

// Where a control lies on the screen, in the display's device pixels: its
// form's position plus its origin in the form, under the window's device
// scale; relative to its window where the window system tells no window's
// place (Wayland). The one place where a control's extents are worked out.
PICKCHAR_API TRect ScreenRectOf(const TControl& control);

// Enabled with every parent, and showing: what a control needs before it
// runs an action or takes a selection for assistive technology. Such a
// request is answered at once and carried out after it, from the loop
// (TApplication::PostCall), if the control is still operable then: what
// it runs (an OnClick that shows a modal form) must not run inside the
// bridge's handling of the bus, which would stop serving the bus until
// the form closed.
PICKCHAR_API bool Operable(const TControl& control);

// A control: its caption without '&' as the name, its states from Enabled,
// Visible, the focus and its parents, and, for a windowed control, its
// children in tab order followed by the controls without a window.
class PICKCHAR_API TControlAccessible : public TAccessible {
public:
    explicit TControlAccessible(TControl& control) : FControl(control) {}

    TAccessibleRole Role() const override { return TAccessibleRole::arPanel; }
    std::string Name() const override;
    std::string Description() const override;
    TAccessibleStates States() const override;
    TAccessible* Parent() const override;
    int ChildCount() const override;
    TAccessible* Child(int index) const override;
    TRect ScreenBounds() const override;
    bool GrabFocus() override;

protected:
    TControl& Control() const { return FControl; }

private:
    std::vector<TControl*> ChildControls() const;
    TControl& FControl;
};

// A form: a frame named by its caption, or a dialog while ShowModal shows
// it; active while its window holds the focus.
class PICKCHAR_API TFormAccessible : public TControlAccessible {
public:
    explicit TFormAccessible(TCustomForm& form);

    TAccessibleRole Role() const override;
    std::string Name() const override;
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override { return {TAccessibleFacet::afWindow}; }
    TAccessible* Parent() const override;

private:
    TCustomForm& FForm;
};

// The application: named after the program, its shown forms as children.
class PICKCHAR_API TApplicationAccessible : public TAccessible {
public:
    explicit TApplicationAccessible(TApplication& application) : FApplication(application) {}

    TAccessibleRole Role() const override { return TAccessibleRole::arApplication; }
    std::string Name() const override;
    TAccessibleStates States() const override { return {}; }
    TAccessible* Parent() const override { return nullptr; }
    int ChildCount() const override;
    TAccessible* Child(int index) const override;

private:
    std::vector<TCustomForm*> ShownForms() const;
    TApplication& FApplication;
};

// A label: its caption as name and text.
class PICKCHAR_API TLabelAccessible : public TControlAccessible {
public:
    explicit TLabelAccessible(TLabel& label);

    TAccessibleRole Role() const override { return TAccessibleRole::arLabel; }
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override { return {TAccessibleFacet::afText}; }
    std::string Text() const override { return Name(); }
};

// A check box: checked or not, and one action that toggles it as a click
// does.
class PICKCHAR_API TCheckBoxAccessible : public TControlAccessible {
public:
    explicit TCheckBoxAccessible(TCheckBox& box);

    TAccessibleRole Role() const override { return TAccessibleRole::arCheckBox; }
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override { return {TAccessibleFacet::afAction}; }
    int ActionCount() const override { return 1; }
    std::string ActionName(int index) const override { return index == 0 ? "toggle" : std::string(); }
    bool DoAction(int index) override;
    std::string KeyBinding() const override;

private:
    TCheckBox& FBox;
};

// A push button: one action that clicks it, as Space does; default while
// Enter would click it.
class PICKCHAR_API TButtonAccessible : public TControlAccessible {
public:
    explicit TButtonAccessible(TButton& button);

    TAccessibleRole Role() const override { return TAccessibleRole::arPushButton; }
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override { return {TAccessibleFacet::afAction}; }
    int ActionCount() const override { return 1; }
    std::string ActionName(int index) const override { return index == 0 ? "click" : std::string(); }
    bool DoAction(int index) override;
    std::string KeyBinding() const override;

private:
    TButton& FButton;
};

// A panel: a panel when it has a caption to name it, else a filler that
// only holds its controls.
class PICKCHAR_API TPanelAccessible : public TControlAccessible {
public:
    explicit TPanelAccessible(TPanel& panel);
    TAccessibleRole Role() const override;
};

// A group box: the group of its controls, named by its caption.
class PICKCHAR_API TGroupBoxAccessible : public TControlAccessible {
public:
    explicit TGroupBoxAccessible(TGroupBox& box);
    TAccessibleRole Role() const override { return TAccessibleRole::arGrouping; }
};

}  // namespace pickchar
