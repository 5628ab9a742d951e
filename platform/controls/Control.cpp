/*
 * Gives controls their place, text, colour, font, visibility, mouse input and accessibility. A
 * typical setter returns early when nothing changes, stores the value, then sends the control a
 * message through Perform, so descendants can react in WndProc. Mouse messages pass from WndProc
 * to the WM methods, which keep the capture and the press flags, and on to the virtual methods
 * that fire the events. Where a handler may free the control, a TControlRef taken beforehand
 * tells, as ClearReferences sets it to null.
 */
#include "platform/controls/Control.h"

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/Forms.h"
#include "platform/core/Locale.h"
#include "platform/controls/Menus.h"

namespace pickchar {

// The class info below is given this table's address, so the table has to outlive the call; hence
// the static.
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

// Gives the character after the first ampersand: `S` for `&Save`, 0 when there is no ampersand or
// it ends the caption.
char32_t AccelChar(const std::string& caption) {
    std::size_t at = caption.find('&');
    if (at == std::string::npos || at + 1 >= caption.size()) return 0;
    ++at;
    return NextTypedChar(caption, at);
}

bool IsAccel(char32_t key, const std::string& caption) {
    const char32_t accel = AccelChar(caption);
    return accel != 0 && SameCharIgnoringCase(accel, key);
}

// Engraves the text: the light copy goes one pixel down and right first, then the dark one in
// place; the other order would let the light copy cover the dark. `rect` is a copy, so the
// caller's stays put, but the canvas font is left in clBtnShadow.
void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect rect, unsigned format) {
    OffsetRect(rect, 1, 1);
    canvas.Font()->SetColor(clBtnHighlight);
    canvas.DrawText(text, rect, format);
    OffsetRect(rect, -1, -1);
    canvas.Font()->SetColor(clBtnShadow);
    canvas.DrawText(text, rect, format);
}

// Climbs to the topmost parent, so a form placed inside another form yields the outer one. A form
// without a parent yields itself; null, or a top that is no form, yields null.
TCustomForm* GetParentForm(const TControl* control) {
    const TControl* top = control;
    while (top != nullptr && top->Parent() != nullptr) top = top->Parent();
    return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(top));
}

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
                .Enum("Align", &TControl::Align, &TControl::SetAlign,
                      {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}, alNone)
                .Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, {"akLeft", "akTop", "akRight", "akBottom"})
                .StoredWhen(&TControl::IsAnchorsStored)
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
                .String("Text", &TControl::Text, &TControl::SetText, std::string())
                .Boolean("Visible", &TControl::Visible, &TControl::SetVisible, true)
                .Event("OnClick", &TControl::OnClick, &TControl::SetOnClick)
                .Event("OnDblClick", &TControl::OnDblClick, &TControl::SetOnDblClick)
                .Event("OnDragDrop", &TControl::OnDragDrop, &TControl::SetOnDragDrop)
                .Event("OnDragOver", &TControl::OnDragOver, &TControl::SetOnDragOver)
                .Event("OnEndDrag", &TControl::OnEndDrag, &TControl::SetOnEndDrag)
                .Event("OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown)
                .Event("OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove)
                .Event("OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp)
                .Event("OnResize", &TControl::OnResize, &TControl::SetOnResize)
                .Event("OnStartDrag", &TControl::OnStartDrag, &TControl::SetOnStartDrag);
        });
    return info;
}
const TClassInfo& TControl::ClassType() const { return StaticClassInfo(); }

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // Changes made directly on the font object reach the control through this hook. It captures
    // `this`, which holds because the control owns the font.
    FFont->SetOnChange([this](TObject* sender) { FontChanged(sender); });
}

TControl::~TControl() {
    // First, so a client of the accessibility bridge sees the control as
    // gone before any of it is taken apart.
    FAccessible.reset();
    if (FParent != nullptr) FParent->RemoveControl(this);
    ClearReferences();
}

// Takes links off the head of the list until none is left. Clearing the target makes a TControlRef
// to this control compare equal to null, which the `self` tests after event handlers rely on. The
// neighbours are cleared too, so a link that outlives the control points at no other link.
void TControl::ClearReferences() {
    while (TControlLink* link = FReferences) {
        FReferences = link->FNext;
        link->FTarget = nullptr;
        link->FPrev = nullptr;
        link->FNext = nullptr;
    }
}

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    // Thrown before the old parent is left, so a refused change alters nothing. Null is allowed
    // and takes the control out of its parent.
    if (AParent != nullptr && AParent == this) throw EInvalidOperation("A control cannot be its own parent");
    if (FParent != nullptr) FParent->RemoveControl(this);
    if (AParent != nullptr) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* parent) {
    // A parent that is no TWinControl, null included, is ignored, so this cannot detach a control.
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

void TControl::SetName(const std::string& value) {
    // The text follows the name only while the two are equal: a control named and captioned
    // Button1 becomes OkButton in both, while one captioned OK keeps its text. The test comes
    // before the renaming, which loses the old name. While the control or an owning control loads,
    // the text is left alone.
    const bool changeText = FControlStyle.Contains(TControlStyleItem::csSetCaption) &&
                            !ComponentState().Contains(TComponentStateItem::csLoading) && Name() == Text() &&
                            (Owner() == nullptr || dynamic_cast<TControl*>(Owner()) == nullptr ||
                             !Owner()->ComponentState().Contains(TComponentStateItem::csLoading));
    TComponent::SetName(value);
    if (changeText) SetText(value);
}

void TControl::SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
void TControl::SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
void TControl::SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
void TControl::SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }

// A move by the control's own code is a new placement for its anchors; one
// by its parent's layout is not. The size's change is told (WM_SIZE) once
// the control stands in its new place, but not while it is loading, as
// nothing is laid out then and Loaded lays it out.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // Worked out before the fields are overwritten. Moving Left from 10 to 20 alone is no resize
    // and sends no WM_SIZE.
    const bool resized = (AWidth != FWidth || AHeight != FHeight) &&
                         !ComponentState().Contains(TComponentStateItem::csLoading);
    Invalidate();  // the old place
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();  // the new one
    // Skipped during a move by the parent's layout, which would otherwise ask for a new layout
    // from within its own.
    if (!FAnchorMove) {
        UpdateAnchorRules();
        if (FAlign != alNone) RequestAlign();
    }
    if (resized) Perform(WM_SIZE);
}

// Adds up the positions from this control to the child of the topmost parent, whose own place is
// left out. A button at (8, 4) in a panel at (10, 20) on a form is at (18, 24); the form itself is
// at (0, 0).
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
    // An edit box's OnChange runs here and may free the box.
    const TControlRef<TControl> self = this;
    Perform(CM_TEXTCHANGED);
    if (self == nullptr) return;
    AccessibleChanged(TAccessibleChange::acName);
    AccessibleChanged(TAccessibleChange::acText);
}

void TControl::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    // A colour of its own ends following the parent. Setting the present colour returns above and
    // leaves ParentColor as it was.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

// Turning it on fetches the parent's colour at once, through the message; turning it off keeps the
// current colour. Without a parent only the flag changes.
void TControl::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    if (FParent != nullptr && value) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetFont(TFont* value) {
    // Assigns into the control's own font instead of keeping the pointer; null changes nothing.
    if (value != nullptr) FFont->Assign(*value);
}

void TControl::SetParentFont(bool value) {
    if (FParentFont == value) return;
    FParentFont = value;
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
    AccessibleTreeChanged(TAccessibleChange::acStates);
}

void TControl::SetVisible(bool value) {
    if (FVisible == value) return;
    // Invalidate does nothing for a hidden control, so hiding has to call it before FVisible
    // changes, and showing after.
    if (!value) Invalidate();  // the place it leaves
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    if (value) Invalidate();
    if (FAlign != alNone) RequestAlign();
    AccessibleTreeChanged(TAccessibleChange::acStates);
}

bool TControl::Showing() const {
    for (const TControl* c = this; c != nullptr; c = c->FParent) {
        if (!c->FVisible) return false;
    }
    return true;
}

void TControl::SetShowHint(bool value) {
    // Unlike in SetColor, an equal value goes on while ParentShowHint is set, so choosing a value
    // explicitly ends following the parent.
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

std::int64_t TControl::Perform(std::uint32_t msg, std::int64_t wparam, std::int64_t lparam) {
    return Perform(TMessage{msg, wparam, lparam, 0});
}

// Works on its own copy of the message, so the result can be returned even when a handler has
// freed the control.
std::int64_t TControl::Perform(TMessage message) {
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message) {
    // A control that tells no double clicks takes the second press of one
    // as a press of its own, as a push button does.
    if (!FControlStyle.Contains(TControlStyleItem::csDoubleClicks) && TWMMouse(message).DoubleClick()) {
        // The step from double click to press is taken from the left button and used for whichever
        // button it was, so the three pairs must be spaced alike.
        message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    }
    switch (message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            WMLButtonDown(TWMMouse(message));
            break;
        case WM_LBUTTONUP:
            WMLButtonUp(TWMMouse(message));
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            DoMouseDown(TWMMouse(message));
            break;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            DoMouseUp(TWMMouse(message));
            break;
        case WM_MOUSEMOVE: {
            const TWMMouse mouse(message);
            MouseMove(mouse.Shift(), mouse.Pos().X, mouse.Pos().Y);
            break;
        }
        case WM_CANCELMODE:
            WMCancelMode(message);
            break;
        case WM_SIZE:
            Resize();
            break;
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED:
        case CM_COLORCHANGED:
            Invalidate();
            break;
        case CM_PARENTFONTCHANGED:
            // A control with a font of its own ignores the parent's change. The assignment clears
            // the flag through FontChanged, so it is set again afterwards; colour and hints below
            // work the same way through their setters.
            if (FParentFont && FParent != nullptr) {
                FFont->Assign(*FParent->Font());
                FParentFont = true;
            }
            break;
        case CM_PARENTCOLORCHANGED:
            if (FParentColor && FParent != nullptr) {
                SetColor(FParent->Color());
                FParentColor = true;
            }
            break;
        case CM_PARENTSHOWHINTCHANGED:
            if (FParentShowHint && FParent != nullptr) {
                SetShowHint(FParent->ShowHint());
                FParentShowHint = true;
            }
            break;
        default:
            break;
    }
}

void TControl::WMLButtonDown(TWMMouse message) {
    if (FControlStyle.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(true);
    FControlState.Include(TControlStateItem::csLButtonDown);
    // The second press of a double click marks no click as pending, so its
    // release calls no Click.
    if (message.DoubleClick()) {
        if (FControlStyle.Contains(TControlStyleItem::csClickEvents)) {
            // OnDblClick may free the control, or its form: then nothing is pressed.
            const TControlRef<TControl> self = this;
            DblClick();
            if (self == nullptr) return;
        }
    } else if (FControlStyle.Contains(TControlStyleItem::csClickEvents)) {
        // Marks a click for the release to complete. A double click thus gives OnMouseDown,
        // OnClick, OnMouseUp, then OnDblClick, OnMouseDown, OnMouseUp.
        FControlState.Include(TControlStateItem::csClicked);
    }
    DoMouseDown(message);
}

void TControl::WMLButtonUp(TWMMouse message) {
    // Capture and press flags are cleared before Click runs, so a handler that opens a modal form
    // finds no press still pending.
    if (FControlStyle.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(false);
    FControlState.Exclude(TControlStateItem::csLButtonDown);
    if (FControlState.Contains(TControlStateItem::csClicked)) {
        FControlState.Exclude(TControlStateItem::csClicked);
        // OnClick may free the control, or its form: then nothing is released.
        const TControlRef<TControl> self = this;
        // On a control 75 wide, a press at X = 10 released at X = 200 calls no Click, but
        // OnMouseUp still fires.
        if (ClientRect().Contains(message.Pos())) Click();
        if (self == nullptr) return;
    }
    DoMouseUp(message);
}

void TControl::WMCancelMode(TMessage&) {
    if (MouseCapture()) {
        SetMouseCapture(false);
        // A release outside: the mouse-up event fires, the click does not.
        if (FControlState.Contains(TControlStateItem::csLButtonDown)) {
            // (-1, -1) lies outside the client area, so WMLButtonUp drops the pending click
            // without calling Click. Going through WndProc lets a descendant's MouseUp run too,
            // which is how a TButtonControl stops looking pressed.
            Perform(TWMMouse::Make(WM_LBUTTONUP, {}, TPoint{-1, -1}));
        }
    } else {
        FControlState.Exclude(TControlStateItem::csLButtonDown);
    }
}

// The second press of a double click is reported with ssDouble.
void TControl::DoMouseDown(TWMMouse message) {
    TShiftState shift = message.Shift();
    if (message.DoubleClick()) shift.Include(ssDouble);
    MouseDown(message.Button(), shift, message.Pos().X, message.Pos().Y);
}

void TControl::DoMouseUp(TWMMouse message) {
    MouseUp(message.Button(), message.Shift(), message.Pos().X, message.Pos().Y);
}

// This and the mouse methods below are where descendants step in: TButton and TCheckBox override
// Click, TButtonControl the press and release. An override that leaves out the inherited call
// silences the event.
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

bool TControl::HasWindow() const { return FParent != nullptr && FParent->HandleAllocated(); }

void TControl::Invalidate() {
    if (!HasWindow() || !Showing()) return;
    InvalidateFormRect(FormRect());
}

void TControl::InvalidateFormRect(const TRect& r) {
    if (TCustomForm* form = GetParentForm(this)) form->InvalidateRect(r);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, 0); }

bool TControl::MouseCapture() const { return Application != nullptr && Application->CaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
    // Letting go does nothing unless this control is the holder, so it cannot take the capture
    // from another.
    if (Application == nullptr || MouseCapture() == value) return;
    Application->SetCaptureControl(value ? this : nullptr);
}

void TControl::PaintControl(HDC) {}

TAccessible* TControl::Accessible() {
    // Made on first request. Once csDestroying is set none is made, so the object dropped at the
    // start of the destructor does not come back.
    if (FAccessible == nullptr && !ComponentState().Contains(TComponentStateItem::csDestroying)) {
        FAccessible = CreateAccessible();
    }
    return FAccessible.get();
}

std::unique_ptr<TAccessible> TControl::CreateAccessible() { return std::make_unique<TControlAccessible>(*this); }

void TControl::AccessibleChanged(TAccessibleChange change) {
    if (AccessibilityBridge() == nullptr) return;
    // Without an accessible object no client holds one for this control, so there is nobody to
    // tell. Focus is the exception: it creates the object, so that a newly focused control can be
    // announced.
    if (FAccessible == nullptr && change != TAccessibleChange::acFocus) return;
    NotifyAccessible(Accessible(), change);
}

void TControl::AccessibleTreeChanged(TAccessibleChange change) {
    if (AccessibilityBridge() == nullptr) return;
    // The walk goes on to the children even when this control has no accessible object, as one of
    // them may.
    AccessibleChanged(change);
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->AccessibleTreeChanged(change);
    }
}

}  // namespace pickchar
