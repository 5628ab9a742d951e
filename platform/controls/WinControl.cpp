#include "platform/controls/WinControl.h"

#include <algorithm>

#include "platform/controls/Forms.h"

namespace pickchar {

const TClassInfo& TWinControl::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TWinControl>(
        "TWinControl", &TControl::StaticClassInfo(), [](TClassBuilder<TWinControl>& b) {
            b.Protected()
                .Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1)
                .Boolean("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false)
                .Enum("ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode,
                      {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata",
                       "imKata", "imChinese", "imSHanguel", "imHanguel"},
                      TImeMode::imDontCare)
                .Event("OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter)
                .Event("OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit)
                .Event("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::SetOnKeyDown)
                .Event("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::SetOnKeyPress)
                .Event("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::SetOnKeyUp);
        });
    return info;
}
const TClassInfo& TWinControl::ClassType() const { return StaticClassInfo(); }

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // As in ~TControl, which runs after this.
    FAccessible.reset();
    if (Parent() != nullptr) Parent()->RemoveControl(this);
    ClearReferences();
    // Children that others own outlive this control: they lose their parent
    // without calling back into a control that is going away.
    for (TControl* c : FControls) c->FParent = nullptr;
    for (TWinControl* c : FWinControls) c->FParent = nullptr;
    FControls.clear();
    FWinControls.clear();
    FTabList.clear();
}

TControl* TWinControl::Controls(int index) const {
    const auto i = static_cast<std::size_t>(index);
    if (i < FControls.size()) return FControls[i];
    return FWinControls.at(i - FControls.size());
}

void TWinControl::InsertControl(TControl* control) {
    if (control->FParent != nullptr) control->FParent->RemoveControl(control);
    control->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
        if (w->FPendingTabOrder >= 0) w->SetTabOrder(w->FPendingTabOrder);
        if (FHandleAllocated) w->UpdateHandles(true);
    } else {
        FControls.push_back(control);
    }
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTSHOWHINTCHANGED);
    control->Invalidate();
    // Put on a parent: placed, for its anchors.
    control->UpdateAnchorRules();
    if (control->Align() != alNone) AlignControls();
    AccessibleChanged(TAccessibleChange::acChildren);
}

void TWinControl::RemoveControl(TControl* control) {
    if (control->FParent != this) return;
    control->Invalidate();
    // Compared as plain controls: a control that is being destroyed may no
    // longer be known as windowed.
    auto windowed = std::find_if(FWinControls.begin(), FWinControls.end(),
                                 [control](const TWinControl* w) { return w == control; });
    // A windowed control takes the focus with it, and whatever it holds.
    if (windowed != FWinControls.end()) (*windowed)->RemoveFocus(true);
    std::erase(FControls, control);
    if (windowed != FWinControls.end()) {
        TWinControl* w = *windowed;
        FWinControls.erase(windowed);
        std::erase(FTabList, w);
        w->UpdateHandles(false);
    }
    control->FParent = nullptr;
    // The room it took goes to the others.
    if (control->Align() != alNone) AlignControls();
    if (!ComponentState().Contains(TComponentStateItem::csDestroying)) AccessibleChanged(TAccessibleChange::acChildren);
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c != nullptr; c = c->Parent()) {
        if (c == this) return true;
    }
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
    auto hit = [&](TControl* c) {
        return c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(p) &&
               c->HitTest(TPoint{SatSub(p.X, c->Left()), SatSub(p.Y, c->Top())});
    };
    // Windowed children lie above the parent's own drawing, the last inserted on top.
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it) {
        if (hit(*it)) return *it;
    }
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        if (hit(*it)) return *it;
    }
    return nullptr;
}

void TWinControl::UpdateHandles(bool allocate) {
    if (FHandleAllocated == allocate) return;
    if (allocate) {
        FHandleAllocated = true;
        CreateWnd();
    } else {
        DestroyWnd();
        FHandleAllocated = false;
    }
    for (TWinControl* c : FWinControls) c->UpdateHandles(allocate);
}

void TWinControl::RecreateWnd() {
    if (!FHandleAllocated) return;
    DestroyWnd();
    CreateWnd();
    Invalidate();
}

bool TWinControl::Focused() const {
    const TCustomForm* form = GetParentForm(this);
    return FHandleAllocated && form != nullptr && form->Active() && form->FocusedControl() == this;
}

bool TWinControl::CanFocus() const {
    const TCustomForm* form = GetParentForm(this);
    if (form == nullptr) return false;
    for (const TControl* c = this; c != form; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled()) return false;
    }
    return true;
}

void TWinControl::SetFocus() { ValidParentForm(this)->FocusControl(this); }

TTabOrder TWinControl::TabOrder() const {
    if (Parent() == nullptr) return FPendingTabOrder;
    const auto& list = Parent()->FTabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return static_cast<TTabOrder>(it - list.begin());
}

void TWinControl::SetTabOrder(TTabOrder value) {
    if (Parent() == nullptr) {
        FPendingTabOrder = value;
        return;
    }
    FPendingTabOrder = -1;
    auto& list = Parent()->FTabList;
    std::erase(list, this);
    const auto count = static_cast<TTabOrder>(list.size());
    const TTabOrder at = (value < 0 || value > count) ? count : value;
    list.insert(list.begin() + at, this);
    Parent()->AccessibleChanged(TAccessibleChange::acChildren);
}

void TWinControl::SetTabStop(bool value) { FTabStop = value; }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    auto found = std::find(list.begin(), list.end(), current);
    // Without a current control the search starts at the far end, so the
    // first step lands on the first (or last) control.
    std::ptrdiff_t start = (found != list.end()) ? found - list.begin() : (goForward ? n - 1 : 0);
    std::ptrdiff_t i = start;
    do {
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
    if (next != nullptr) next->SetFocus();
}

void TWinControl::Broadcast(TMessage& message) {
    // A copy: a handler may add or remove controls.
    std::vector<TControl*> controls;
    controls.reserve(FControls.size() + FWinControls.size());
    controls.insert(controls.end(), FControls.begin(), FControls.end());
    controls.insert(controls.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : controls) {
        c->WndProc(message);
        if (message.Result != 0) return;
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::KeyDown(TWord& Key, TShiftState Shift) {
    if (FOnKeyDown) FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(TWord& Key, TShiftState Shift) {
    if (FOnKeyUp) FOnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(TChar& Key) {
    if (FOnKeyPress) FOnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (FOnEnter) FOnEnter(this);
}

void TWinControl::DoExit() {
    if (FOnExit) FOnExit(this);
}

// The form's key preview runs first and can swallow the key; a handler that
// zeroes the key ends the processing of the message, and so does one that
// frees the control (or its form).
// `handler` is KeyDown or KeyUp.
bool TWinControl::DoKey(TWMKey message, void (TWinControl::*handler)(TWord&, TShiftState)) {
    const TControlRef<TWinControl> self = this;
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview() &&
        (static_cast<TWinControl*>(form)->DoKey(message, handler) || self == nullptr)) {
        return true;
    }
    TWord key = message.Key();
    (this->*handler)(key, message.Shift());
    message.SetKey(key);
    return key == 0 || self == nullptr;
}

bool TWinControl::DoKeyPress(TChar& key) {
    const TControlRef<TWinControl> self = this;
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview() &&
        (static_cast<TWinControl*>(form)->DoKeyPress(key) || self == nullptr)) {
        return true;
    }
    KeyPress(key);
    return key == 0 || self == nullptr;
}

// A character message carries a whole typed character (NextTypedChar), so
// an accelerator is one character, whatever its bytes; KeyPress then takes
// the character's bytes one by one.
void TWinControl::WMChar(TMessage& message) {
    const TWMChar typed(message);
    TCustomForm* form = GetParentForm(this);
    const TMessage dialogChar = TCMDialogChar::Make(CM_DIALOGCHAR, typed.Char(), typed.Shift());
    if (message.Msg == WM_SYSCHAR) {
        // Alt+character: only ever an accelerator (Alt+Space is the system menu's).
        if (form != nullptr && typed.Char() != ' ') form->Perform(dialogChar);
        return;
    }
    // A control that does not take characters itself lets its form offer
    // each one as an accelerator first.
    if (form != nullptr && (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0 && form->Perform(dialogChar) != 0) {
        return;
    }
    const TControlRef<TWinControl> self = this;
    for (const char byte : TypedCharBytes(typed.Char())) {
        auto key = static_cast<TChar>(byte);
        DoKeyPress(key);
        if (self == nullptr) return;
    }
}

void TWinControl::RemoveFocus(bool removing) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            DoKey(TWMKey(message), &TWinControl::KeyDown);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            DoKey(TWMKey(message), &TWinControl::KeyUp);
            return;
        case WM_CHAR:
        case WM_SYSCHAR:
            WMChar(message);
            return;
        case WM_GETDLGCODE:
            message.Result = GetDlgCode();
            return;
        case WM_SIZE: {
            // The children stand in their places before OnResize runs,
            // unless one of their handlers freed this control.
            const TControlRef<TWinControl> self = this;
            AlignControls();
            if (self != nullptr) TControl::WndProc(message);
            return;
        }
        case CM_ENABLEDCHANGED:
            if (!Enabled() && Parent() != nullptr) RemoveFocus(false);
            // A window being disabled leaves any mouse mode, as a window
            // system's disabling does: a press in progress ends as a release
            // outside, with no click.
            if (!Enabled() && FHandleAllocated) Perform(WM_CANCELMODE);
            TControl::WndProc(message);
            return;
        case CM_VISIBLECHANGED:
            if (!Visible() && Parent() != nullptr) RemoveFocus(false);
            TControl::WndProc(message);
            return;
        case CM_FOCUSCHANGED:
        case CM_DIALOGCHAR:
        case CM_DIALOGKEY:
            Broadcast(message);
            return;
        case CM_CHANGED:
            if (Parent() != nullptr) Parent()->WndProc(message);
            return;
        case CM_FONTCHANGED:
        case CM_COLORCHANGED:
        case CM_SHOWHINTCHANGED: {
            TControl::WndProc(message);
            const std::uint32_t notify = message.Msg == CM_FONTCHANGED    ? CM_PARENTFONTCHANGED
                                         : message.Msg == CM_COLORCHANGED ? CM_PARENTCOLORCHANGED
                                                                          : CM_PARENTSHOWHINTCHANGED;
            for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(notify);
            return;
        }
        default:
            TControl::WndProc(message);
            return;
    }
}

}  // namespace pickchar
