/*
 * Implements the behaviour shared by visual controls: their place in a tree of parents, the
 * messages that drive them, focus and tab order, and painting through a canvas. Setters return
 * early when nothing changes, store the new value, and then send a CM_ message through Perform to
 * WndProc, which repaints and, in a windowed control, hands inherited font, colour and hint
 * settings down to the children. Mouse and key messages enter through WndProc too and end in the
 * On... events. A parent keeps plain and windowed children in separate lists plus a tab list, and
 * InsertControl and RemoveControl keep these in step with each child's FParent. Changes also go to
 * the accessibility bridge when there is one.
 */
#include "platform/controls/Controls.h"

#include <algorithm>

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/Forms.h"
#include "platform/core/Locale.h"
#include "platform/controls/Menus.h"

namespace pickchar {

const TIdentMap& CursorIdents() {
    static const TIdentMap idents = {
        {0, "crDefault"},   {-1, "crNone"},    {-2, "crArrow"},      {-3, "crCross"},   {-4, "crIBeam"},
        {-5, "crSize"},     {-6, "crSizeNESW"}, {-7, "crSizeNS"},    {-8, "crSizeNWSE"}, {-9, "crSizeWE"},
        {-10, "crUpArrow"}, {-11, "crHourGlass"}, {-12, "crDrag"},   {-13, "crNoDrop"}, {-14, "crHSplit"},
        {-15, "crVSplit"},  {-16, "crMultiDrag"}, {-17, "crSQLWait"}, {-18, "crNo"},    {-19, "crAppStart"},
        {-20, "crHelp"},    {-21, "crHandPoint"}, {-22, "crSizeAll"},
    };
    return idents;
}

// X goes into the low 32 bits and Y into the high 32. The step through an unsigned 32-bit value
// stops a negative X from spreading its sign over Y: {-1, 2} packs as 0x00000002FFFFFFFF.
std::int64_t PointToLParam(TPoint p) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Y)) << 32) |
                                     static_cast<std::uint32_t>(p.X));
}

// The casts through a signed 32-bit value bring negative coordinates back, which a captured mouse
// to the left of or above the control needs: a low half of 0xFFFFFFFF reads as -1.
TPoint LParamToPoint(std::int64_t lparam) {
    const auto bits = static_cast<std::uint64_t>(lparam);
    return TPoint{static_cast<int>(static_cast<std::int32_t>(bits & 0xFFFFFFFFu)),
                  static_cast<int>(static_cast<std::int32_t>(bits >> 32))};
}

std::int64_t ShiftToLParam(TShiftState shift) { return static_cast<std::int64_t>(shift.ToBits()); }
TShiftState LParamToShift(std::int64_t lparam) { return TShiftState::FromBits(static_cast<std::uint64_t>(lparam)); }

// The character after the first '&', so "Save &As" gives 'A'. Without an '&', or with one that
// ends the caption, the result is 0, which IsAccel treats as no accelerator.
char32_t AccelChar(const std::string& caption) {
    std::size_t at = caption.find('&');
    if (at == std::string::npos || at + 1 >= caption.size()) return 0;
    ++at;
    return NextTypedChar(caption, at);
}

bool IsAccel(char32_t key, const std::string& caption) {
    const char32_t accel = AccelChar(caption);
    // The test for 0 keeps a caption without an accelerator from matching a key of 0.
    return accel != 0 && SameCharIgnoringCase(accel, key);
}

// Climbs to the topmost parent and returns it only if it is a form; a tree that hangs in no form
// yet, or a null control, gives null. A form without a parent is its own result.
TCustomForm* GetParentForm(const TControl* control) {
    const TControl* top = control;
    while (top != nullptr && top->Parent() != nullptr) top = top->Parent();
    return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(top));
}

// For callers that cannot go on without a form: it throws where GetParentForm returns null.
TCustomForm* ValidParentForm(const TControl* control) {
    TCustomForm* form = GetParentForm(control);
    if (form == nullptr) throw EInvalidOperation(Format("Control '%s' has no parent window", {control->Name()}));
    return form;
}

// --- TControl ---------------------------------------------------------------

const TClassInfo& TControl::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TControl>(
        "TControl", &TComponent::StaticClassInfo(), [](TClassBuilder<TControl>& b) {
            b.Integer("Left", &TControl::Left, &TControl::SetLeft)
                .Integer("Top", &TControl::Top, &TControl::SetTop)
                .Integer("Width", &TControl::Width, &TControl::SetWidth)
                .Integer("Height", &TControl::Height, &TControl::SetHeight)
                .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault, &CursorIdents())
                .String("Hint", &TControl::Hint, &TControl::SetHint, std::string())
                .Integer("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext, 0);
            // Offered to descendants, which publish what they show.
            b.Protected()
                .String("Caption", &TControl::Caption, &TControl::SetCaption, std::string())
                .Integer("Color", &TControl::Color, &TControl::SetColor, std::nullopt, &ColorIdents())
                .StoredWhen(&TControl::IsColorStored)
                .Integer("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, crDrag, &CursorIdents())
                .Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, {"dmManual", "dmAutomatic"},
                      TDragMode::dmManual)
                .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
                .Object("Font", &TControl::Font)
                .StoredWhen(&TControl::IsFontStored)
                .Boolean("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, true)
                .Boolean("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true)
                .Boolean("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true)
                .Component("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
                .Boolean("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
                .StoredWhen(&TControl::IsShowHintStored)
                .Boolean("Visible", &TControl::Visible, &TControl::SetVisible, true)
                .Event("OnClick", &TControl::OnClick, &TControl::SetOnClick)
                .Event("OnDblClick", &TControl::OnDblClick, &TControl::SetOnDblClick)
                .Event("OnDragDrop", &TControl::OnDragDrop, &TControl::SetOnDragDrop)
                .Event("OnDragOver", &TControl::OnDragOver, &TControl::SetOnDragOver)
                .Event("OnEndDrag", &TControl::OnEndDrag, &TControl::SetOnEndDrag)
                .Event("OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown)
                .Event("OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove)
                .Event("OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp)
                .Event("OnStartDrag", &TControl::OnStartDrag, &TControl::SetOnStartDrag);
        });
    return info;
}
const TClassInfo& TControl::ClassType() const { return StaticClassInfo(); }

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // The control owns this font, so the captured `this` stays valid while the font can call back.
    // Edits made directly on the font object reach FontChanged this way as well as those through
    // SetFont.
    FFont->SetOnChange([this](TObject* sender) { FontChanged(sender); });
}

TControl::~TControl() {
    // First, so a client of the accessibility bridge sees the control as
    // gone before any of it is taken apart.
    FAccessible.reset();
    // The application object may already be gone when a control is destroyed.
    if (Application != nullptr) Application->ControlDestroying(this);
    // Applies to plain controls: a windowed one has left its parent in ~TWinControl, so FParent is
    // null by now.
    if (FParent != nullptr) FParent->RemoveControl(this);
}

// FParent itself is written by RemoveControl and InsertControl, which keep it in step with the
// parents' lists. Between the two calls the control has no parent; a null AParent leaves it that
// way.
void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    if (AParent != nullptr && AParent == this) throw EInvalidOperation("A control cannot be its own parent");
    if (FParent != nullptr) FParent->RemoveControl(this);
    if (AParent != nullptr) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* parent) {
    // A parent component that is not a windowed control cannot hold controls and is ignored.
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

void TControl::SetName(const std::string& value) {
    // The caption follows the name only while the two are equal: renaming "Button1" to "OkButton"
    // changes a caption of "Button1" but leaves "OK" alone. This has to be worked out before
    // TComponent::SetName, after which the old name is lost. While the control, or an owner that
    // is itself a control, is loading, the caption is left as it is.
    const bool changeText = FControlStyle.Contains(TControlStyleItem::csSetCaption) &&
                            !ComponentState().Contains(TComponentStateItem::csLoading) && Name() == Text() &&
                            (Owner() == nullptr || dynamic_cast<TControl*>(Owner()) == nullptr ||
                             !Owner()->ComponentState().Contains(TComponentStateItem::csLoading));
    TComponent::SetName(value);
    if (changeText) SetText(value);
}

// The four side setters go through SetBounds, so that a single place compares, stores and
// repaints.
void TControl::SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
void TControl::SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
void TControl::SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
void TControl::SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // FormRect reads the fields at the moment of the call, so the old area has to be invalidated
    // before they change; otherwise the control's former image would stay on the form.
    Invalidate();  // the old place
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();  // the new one
}

// Adds up Left and Top from this control to the last one that has a parent. The topmost control's
// own position is left out, as it is the origin: a button at (10, 5) in a panel at (100, 50) on a
// form gives (110, 55), and the form itself gives (0, 0).
TPoint TControl::FormOrigin() const {
    // Summed in 64 bits, which only a chain of 2^32 parents could leave.
    long long x = 0;
    long long y = 0;
    for (const TControl* c = this; c != nullptr && c->FParent != nullptr; c = c->FParent) {
        x += c->FLeft;
        y += c->FTop;
    }
    return TPoint{ClampToInt(x), ClampToInt(y)};
}

TRect TControl::FormRect() const {
    const TPoint o = FormOrigin();
    return Bounds(o.X, o.Y, FWidth, FHeight);
}

void TControl::SetText(const TCaption& value) {
    if (FText == value) return;
    FText = value;
    // Sent after FText is stored, so whoever handles the message reads the new text.
    Perform(CM_TEXTCHANGED);
    AccessibleChanged(TAccessibleChange::acName);
    // Reported besides the name because a control's description may offer the caption as its text
    // too, as a label's does.
    AccessibleChanged(TAccessibleChange::acText);
}

void TControl::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    // A colour set directly is the control's own, so it stops following the parent. The
    // CM_PARENTCOLORCHANGED handler, which also comes through here, turns the flag on again
    // afterwards.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    // Turning the flag on fetches the parent's colour at once through WndProc. Turning it off
    // keeps the present colour, and without a parent the fetch waits for InsertControl, which
    // sends the same message.
    if (FParent != nullptr && value) Perform(CM_PARENTCOLORCHANGED);
}

// Copies the settings into the control's own font, whose object stays the same and keeps its
// OnChange callback; a null value is ignored.
void TControl::SetFont(TFont* value) {
    if (value != nullptr) FFont->Assign(*value);
}

void TControl::SetParentFont(bool value) {
    if (FParentFont == value) return;
    FParentFont = value;
    // As with ParentColor: the parent's font is fetched only when the flag goes on and there is a
    // parent to ask.
    if (FParent != nullptr && value) Perform(CM_PARENTFONTCHANGED);
}

void TControl::FontChanged(TObject*) {
    // A font of its own; a parent's font that arrives through
    // CM_PARENTFONTCHANGED sets ParentFont back afterwards.
    FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
    // The whole subtree is told, because the states of a child's description depend on its parents
    // being enabled, although the child's own Enabled did not change.
    AccessibleTreeChanged(TAccessibleChange::acStates);
}

void TControl::SetVisible(bool value) {
    if (FVisible == value) return;
    // Invalidate does nothing for a control that is not showing, so a control being hidden is
    // invalidated while FVisible is still true, and one being shown only after it has become true.
    if (!value) Invalidate();  // the place it leaves
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    if (value) Invalidate();
    AccessibleTreeChanged(TAccessibleChange::acStates);
}

// Visible here and in every parent up to the top; one hidden parent is enough to make it false,
// whatever the control's own FVisible says.
bool TControl::Showing() const {
    for (const TControl* c = this; c != nullptr; c = c->FParent) {
        if (!c->FVisible) return false;
    }
    return true;
}

void TControl::SetShowHint(bool value) {
    // Setting the value it already has still matters while the control follows its parent, as that
    // makes the value its own.
    if (FShowHint == value && !FParentShowHint) return;
    FShowHint = value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (FParentShowHint == value) return;
    FParentShowHint = value;
    if (FParent != nullptr && value) Perform(CM_PARENTSHOWHINTCHANGED);
}

// Runs the message through WndProc at once, without any queue, and returns what the handlers left
// in Result, which is 0 if none of them set it.
std::int64_t TControl::Perform(std::uint32_t msg, std::int64_t wparam, std::int64_t lparam) {
    TMessage message{msg, wparam, lparam, 0};
    WndProc(message);
    return message.Result;
}

// The handling common to all controls. TWinControl::WndProc takes its own messages first and
// passes the rest here; a message without a case is ignored and leaves Result as it was.
void TControl::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN:
            WMLButtonDown(message, false);
            break;
        case WM_LBUTTONDBLCLK:
            WMLButtonDown(message, true);
            break;
        case WM_LBUTTONUP:
            WMLButtonUp(message);
            break;
        // The right and middle buttons neither capture the mouse nor lead to Click or DblClick; a
        // double press only adds ssDouble to the shift state of the mouse-down event.
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            DoMouseDown(message, TMouseButton::mbRight,
                        message.Msg == WM_RBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
            break;
        case WM_RBUTTONUP:
            DoMouseUp(message, TMouseButton::mbRight);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            DoMouseDown(message, TMouseButton::mbMiddle,
                        message.Msg == WM_MBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
            break;
        case WM_MBUTTONUP:
            DoMouseUp(message, TMouseButton::mbMiddle);
            break;
        case WM_MOUSEMOVE: {
            // Mouse messages carry the point in LParam and the shift state in WParam, whereas key
            // messages carry the key in WParam and the shift state in LParam.
            const TPoint p = LParamToPoint(message.LParam);
            MouseMove(LParamToShift(message.WParam), p.X, p.Y);
            break;
        }
        case WM_CANCELMODE:
            WMCancelMode(message);
            break;
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED:
        case CM_COLORCHANGED:
            Invalidate();
            break;
        case CM_PARENTFONTCHANGED:
            // The flag is tested again because a windowed parent sends this to each child,
            // including those with a font of their own.
            if (FParentFont && FParent != nullptr) {
                FFont->Assign(*FParent->Font());
                // Assign ends in FontChanged, which takes any change for a font of the control's
                // own and clears the flag, so it is set back once the copy is done.
                FParentFont = true;
            }
            break;
        case CM_PARENTCOLORCHANGED:
            if (FParentColor && FParent != nullptr) {
                // In a windowed control this sends CM_COLORCHANGED, whose handler notifies the
                // children in turn. A new colour so travels down the tree and stops at each
                // control that has ParentColor off.
                SetColor(FParent->Color());
                FParentColor = true;
            }
            break;
        case CM_PARENTSHOWHINTCHANGED:
            if (FParentShowHint && FParent != nullptr) {
                SetShowHint(FParent->ShowHint());
                // SetShowHint has just cleared the flag, as it does for any value set directly.
                FParentShowHint = true;
            }
            break;
        default:
            break;
    }
}

void TControl::WMLButtonDown(TMessage& message, bool doubleClick) {
    // Captured before any handler runs, so that the release comes back to this control even when
    // the mouse has left it by then.
    if (FControlStyle.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(true);
    FControlState.Include(TControlStateItem::csLButtonDown);
    // The second press of a double click marks no click as pending, so its
    // release calls no Click.
    if (doubleClick) {
        if (FControlStyle.Contains(TControlStyleItem::csClickEvents)) DblClick();
    } else if (FControlStyle.Contains(TControlStyleItem::csClickEvents)) {
        // Only remembers that a click may follow; WMLButtonUp decides when the button is released.
        // Controls without csClickEvents never get this mark and so never call Click from the
        // mouse.
        FControlState.Include(TControlStateItem::csClicked);
    }
    // Comes last, so on a double click OnDblClick runs before OnMouseDown.
    DoMouseDown(message, TMouseButton::mbLeft, doubleClick ? TShiftState{ssDouble} : TShiftState{});
}

void TControl::WMLButtonUp(TMessage& message) {
    // The capture, the button state and the pending click are all cleared before Click, so a
    // handler that runs for long, such as one that shows a modal form, does not keep the mouse
    // captured or leave the press half finished.
    if (FControlStyle.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(false);
    FControlState.Exclude(TControlStateItem::csLButtonDown);
    if (FControlState.Contains(TControlStateItem::csClicked)) {
        FControlState.Exclude(TControlStateItem::csClicked);
        // A press that is dragged off the control and released outside makes no click, but
        // DoMouseUp still reports the release.
        if (ClientRect().Contains(LParamToPoint(message.LParam))) Click();
    }
    DoMouseUp(message, TMouseButton::mbLeft);
}

void TControl::WMCancelMode(TMessage&) {
    if (MouseCapture()) {
        SetMouseCapture(false);
        // A release outside: the mouse-up event fires, the click does not.
        if (FControlState.Contains(TControlStateItem::csLButtonDown)) {
            // The point (-1, -1) lies left of and above the client area, so WMLButtonUp finds no
            // click there and goes on to the mouse-up event.
            Perform(WM_LBUTTONUP, 0, PointToLParam({-1, -1}));
        }
    } else {
        FControlState.Exclude(TControlStateItem::csLButtonDown);
    }
}

void TControl::DoMouseDown(const TMessage& message, TMouseButton button, TShiftState extra) {
    const TPoint p = LParamToPoint(message.LParam);
    // LParamToShift is given WParam on purpose, since that is where mouse messages keep the shift
    // state. `extra` adds ssDouble for the second press of a double click.
    MouseDown(button, LParamToShift(message.WParam) + extra, p.X, p.Y);
}

void TControl::DoMouseUp(const TMessage& message, TMouseButton button) {
    const TPoint p = LParamToPoint(message.LParam);
    MouseUp(button, LParamToShift(message.WParam), p.X, p.Y);
}

void TControl::Click() {
    if (FOnClick) FOnClick(this);
}

void TControl::DblClick() {
    if (FOnDblClick) FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

// A plain control draws in its parent's window, so what counts is whether the parent has a handle.
bool TControl::HasWindow() const { return FParent != nullptr && FParent->HandleAllocated(); }

void TControl::Invalidate() {
    // Without a window, or under a hidden parent, nothing of the control is on the screen and
    // there is nothing to repaint.
    if (!HasWindow() || !Showing()) return;
    InvalidateFormRect(FormRect());
}

// Takes the rectangle in the form's coordinates, as FormRect gives it. A control that is in no
// form does nothing.
void TControl::InvalidateFormRect(const TRect& r) {
    if (TCustomForm* form = GetParentForm(this)) form->InvalidateRect(r);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, 0); }

// The application holds the capture, so at most one control has it at a time.
bool TControl::MouseCapture() const { return Application != nullptr && Application->CaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
    // Asking to release a capture that this control does not hold returns here, so a control
    // cannot take the capture away from another one by passing false.
    if (Application == nullptr || MouseCapture() == value) return;
    Application->SetCaptureControl(value ? this : nullptr);
}

void TControl::PaintControl(HDC) {}

TAccessible* TControl::Accessible() {
    // No description is made for a control that is being destroyed: the destructors drop it first,
    // and a late request must not bring it back. Such a request gets null.
    if (FAccessible == nullptr && !ComponentState().Contains(TComponentStateItem::csDestroying)) {
        FAccessible = CreateAccessible();
    }
    return FAccessible.get();
}

std::unique_ptr<TAccessible> TControl::CreateAccessible() { return std::make_unique<TControlAccessible>(*this); }

void TControl::AccessibleChanged(TAccessibleChange change) {
    if (AccessibilityBridge() == nullptr) return;
    // A control that nobody has asked about has no description, and so nobody to tell about its
    // changes. Focus is the exception: a client has to hear of the newly focused control even if
    // it never met it, so the description is made for it.
    if (FAccessible == nullptr && change != TAccessibleChange::acFocus) return;
    NotifyAccessible(Accessible(), change);
}

void TControl::AccessibleTreeChanged(TAccessibleChange change) {
    // AccessibleChanged makes the same test; here it saves the walk through the whole subtree when
    // no bridge is there.
    if (AccessibilityBridge() == nullptr) return;
    AccessibleChanged(change);
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->AccessibleTreeChanged(change);
    }
}

// --- TWinControl ------------------------------------------------------------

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
    // The parent calls UpdateHandles on a windowed child that leaves, so this has to happen while
    // the TWinControl part still exists; in ~TControl it would be too late.
    if (Parent() != nullptr) Parent()->RemoveControl(this);
    // Children that others own outlive this control: they lose their parent
    // without calling back into a control that is going away.
    for (TControl* c : FControls) c->FParent = nullptr;
    for (TWinControl* c : FWinControls) c->FParent = nullptr;
    FControls.clear();
    FWinControls.clear();
    FTabList.clear();
}

// Counts the plain controls first and the windowed ones after them: with 2 plain and 3 windowed
// controls, index 3 is the second windowed one. An index past the end, or a negative one, which
// turns into a huge unsigned number, throws out_of_range from at().
TControl* TWinControl::Controls(int index) const {
    const auto i = static_cast<std::size_t>(index);
    if (i < FControls.size()) return FControls[i];
    return FWinControls.at(i - FControls.size());
}

void TWinControl::InsertControl(TControl* control) {
    if (control->FParent != nullptr) control->FParent->RemoveControl(control);
    // Set before everything below, as SetTabOrder, the CM_PARENT... messages and Invalidate all
    // look at the parent.
    control->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
        // A tab order set before there was a parent was only stored. Now that the control stands
        // at the end of the tab list, it is moved to that place, and SetTabOrder forgets the
        // stored value.
        if (w->FPendingTabOrder >= 0) w->SetTabOrder(w->FPendingTabOrder);
        // A child has a handle only if its parent has one; if this control has none yet, the child
        // gets its own from the later UpdateHandles call.
        if (FHandleAllocated) w->UpdateHandles(true);
    } else {
        FControls.push_back(control);
    }
    // The child takes over the colour, font and hint setting here for each of them it is set to
    // inherit; its handlers test the flags.
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTSHOWHINTCHANGED);
    control->Invalidate();
    AccessibleChanged(TAccessibleChange::acChildren);
}

void TWinControl::RemoveControl(TControl* control) {
    if (control->FParent != this) return;
    // Done while FParent is still set, as both the window and the position in the form are found
    // through it.
    control->Invalidate();
    if (TCustomForm* form = GetParentForm(this)) form->ControlDestroying(control);
    // Compared as plain controls: a control that is being destroyed may no
    // longer be known as windowed.
    std::erase(FControls, control);
    auto windowed = std::find_if(FWinControls.begin(), FWinControls.end(),
                                 [control](const TWinControl* w) { return w == control; });
    if (windowed != FWinControls.end()) {
        TWinControl* w = *windowed;
        FWinControls.erase(windowed);
        std::erase(FTabList, w);
        // Takes the handles away from the child and everything below it, so a control without a
        // parent is left with none.
        w->UpdateHandles(false);
    }
    control->FParent = nullptr;
    // A container that is itself going away does not announce the loss of its children one by one.
    if (!ComponentState().Contains(TComponentStateItem::csDestroying)) AccessibleChanged(TAccessibleChange::acChildren);
}

// A control counts as containing itself, and a null control is contained nowhere.
bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c != nullptr; c = c->Parent()) {
        if (c == this) return true;
    }
    return false;
}

// `p` is in this control's coordinates, and only direct children are looked at. HitTest gets the
// point relative to the child: (30, 20) over a child at (10, 5) asks it about (20, 15). Both lists
// are searched from the back, so of two overlapping children the later one wins.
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
        // Set before CreateWnd and cleared only after DestroyWnd, so during both calls the handle
        // counts as allocated. The children follow after this control has been dealt with, in
        // either direction.
        FHandleAllocated = true;
        CreateWnd();
    } else {
        DestroyWnd();
        FHandleAllocated = false;
    }
    for (TWinControl* c : FWinControls) c->UpdateHandles(allocate);
}

// Replaces only this control's own window: FHandleAllocated stays true throughout and the children
// are not visited.
void TWinControl::RecreateWnd() {
    if (!FHandleAllocated) return;
    DestroyWnd();
    CreateWnd();
    Invalidate();
}

bool TWinControl::Focused() const {
    const TCustomForm* form = GetParentForm(this);
    // Being the form's focused control is not enough: the form must also be active, so in an
    // inactive form no control is focused.
    return FHandleAllocated && form != nullptr && form->Active() && form->FocusedControl() == this;
}

bool TWinControl::CanFocus() const {
    const TCustomForm* form = GetParentForm(this);
    if (form == nullptr) return false;
    // Checks the control and each parent below the form, but not the form's own Visible and
    // Enabled. For the form itself the loop does not run and the answer is true.
    for (const TControl* c = this; c != form; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled()) return false;
    }
    return true;
}

void TWinControl::SetFocus() {
    TCustomForm* form = GetParentForm(this);
    if (form == nullptr) throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
    form->FocusControl(this);
}

TTabOrder TWinControl::TabOrder() const {
    // Without a parent there is no list to have a place in, so the value waiting for InsertControl
    // is returned.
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
    // Taken out first, so `count` and the new place refer to the list without this control: in A,
    // B, C, giving A the order 1 leaves B, C and results in B, A, C.
    std::erase(list, this);
    const auto count = static_cast<TTabOrder>(list.size());
    // A negative order or one past the end puts the control last.
    const TTabOrder at = (value < 0 || value > count) ? count : value;
    list.insert(list.begin() + at, this);
    Parent()->AccessibleChanged(TAccessibleChange::acChildren);
}

void TWinControl::SetTabStop(bool value) { FTabStop = value; }

// Depth first, each control ahead of its own children: a panel holding an edit, followed by a
// button, gives panel, edit, button.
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
        // Steps with wrap-around; adding n before subtracting 1 keeps the backward step from going
        // negative. With 4 controls, forward from 3 gives 0 and backward from 0 gives 3.
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        // The starting control is tried last of all, just before the loop ends, so `current`
        // itself is returned when it is the only one that qualifies.
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    // With tab stops the search covers the controls nested inside children too; without them it
    // stays among the direct children, whether or not they are tab stops.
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
        // The first control that sets Result has taken the message, and those after it do not see
        // it. Plain controls are asked before windowed ones.
        if (message.Result != 0) return;
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::KeyDown(TWord& Key, TShiftState Shift) {
    // The key is passed by reference, so a handler can replace it or set it to 0 to swallow it.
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
// zeroes the key ends the processing of the message.
bool TWinControl::DoKeyDown(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    // The test against `this` keeps the form, which arrives here too in its own call, from
    // previewing its own key without end.
    if (form != nullptr && form != this && form->KeyPreview() &&
        static_cast<TWinControl*>(form)->DoKeyDown(message)) return true;
    // Read after the preview, so a key that the form's handler replaced is the one this control
    // gets.
    auto key = static_cast<TWord>(message.WParam);
    KeyDown(key, LParamToShift(message.LParam));
    message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview() &&
        static_cast<TWinControl*>(form)->DoKeyUp(message)) return true;
    auto key = static_cast<TWord>(message.WParam);
    KeyUp(key, LParamToShift(message.LParam));
    // Written back so that the caller, which may be the control whose form is previewing, goes on
    // with the changed key.
    message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview() &&
        static_cast<TWinControl*>(form)->DoKeyPress(message)) return true;
    auto key = static_cast<TChar>(message.WParam);
    KeyPress(key);
    message.WParam = key;
    // A key of 0 means that it was dealt with, here or by the form's preview above.
    return key == 0;
}

// A character message carries a whole typed character (NextTypedChar), so
// an accelerator is one character, whatever its bytes; KeyPress then takes
// the character's bytes one by one.
void TWinControl::WMChar(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (message.Msg == WM_SYSCHAR) {
        // Alt+character: only ever an accelerator (Alt+Space is the system menu's).
        if (form != nullptr && message.WParam != ' ') form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
        return;
    }
    // A control that does not take characters itself lets its form offer
    // each one as an accelerator first.
    if (form != nullptr && (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0 &&
        form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0) {
        return;
    }
    for (const char byte : TypedCharBytes(static_cast<char32_t>(message.WParam))) {
        // The cast to unsigned char keeps bytes above 127 positive in WParam. Each byte gets a
        // message of its own, so a handler that zeroes one does not affect the others.
        TMessage key{message.Msg, static_cast<unsigned char>(byte), message.LParam, 0};
        DoKeyPress(key);
    }
}

void TWinControl::RemoveFocus(bool removing) {
    // The form keeps track of the focus, so it is the one that has to move it; a control in no
    // form has none to give up.
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

// The cases for keys, characters and broadcasts return without reaching TControl::WndProc, which
// has no part in them. Those for a change of state do their own work and call it as well, so that
// the control is also repainted.
void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            DoKeyDown(message);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            DoKeyUp(message);
            return;
        case WM_CHAR:
        case WM_SYSCHAR:
            WMChar(message);
            return;
        case WM_GETDLGCODE:
            message.Result = GetDlgCode();
            return;
        case CM_ENABLEDCHANGED:
            // A control without a parent, such as a top-level form, skips this step, as there is
            // no form above it to move the focus to another control.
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
            // Each windowed child that gets the message broadcasts it to its own children, so it
            // runs through the whole tree below this control until one of them answers with a
            // nonzero Result.
            Broadcast(message);
            return;
        case CM_CHANGED:
            // Climbs from parent to parent until a descendant's WndProc handles it, or ends at the
            // top.
            if (Parent() != nullptr) Parent()->WndProc(message);
            return;
        case CM_FONTCHANGED:
        case CM_COLORCHANGED:
        case CM_SHOWHINTCHANGED: {
            // The control itself is dealt with first, then each child gets the matching
            // CM_PARENT... message. Children that inherit the setting take it over and pass it on
            // in the same way; the others ignore it.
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

// --- TCustomControl ---------------------------------------------------------

const TClassInfo& TCustomControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TCustomControl>("TCustomControl", &TWinControl::StaticClassInfo(), [](auto&) {});
    return info;
}
const TClassInfo& TCustomControl::ClassType() const { return StaticClassInfo(); }

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

// The canvas draws on `dc` through `attached`, which has to stay in scope until Paint has
// returned.
void TCustomControl::PaintControl(HDC dc) {
    const TCanvasDC attached(*FCanvas, dc);
    // The window's background is erased in its colour first, as for any
    // window, unless the control paints every pixel itself.
    if (!ControlStyle().Contains(TControlStyleItem::csOpaque)) {
        // Paint therefore starts with a solid brush in the control's colour, unless csOpaque is
        // set, in which case the brush is as it was left.
        FCanvas->Brush()->SetColor(Color());
        FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        FCanvas->FillRect(ClientRect());
    }
    Paint();
}

void TCustomControl::Paint() {}

// --- TGraphicControl --------------------------------------------------------

const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TGraphicControl>("TGraphicControl", &TControl::StaticClassInfo(), [](auto&) {});
    return info;
}
const TClassInfo& TGraphicControl::ClassType() const { return StaticClassInfo(); }

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

// Nothing is erased first: the control has no window of its own, so wherever Paint draws nothing,
// what the parent has drawn shows through.
void TGraphicControl::PaintControl(HDC dc) {
    const TCanvasDC attached(*FCanvas, dc);
    Paint();
}

void TGraphicControl::Paint() {}

}  // namespace pickchar
