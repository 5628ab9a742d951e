#pragma once
// TControl, the base of every control: bounds, caption, colour and font,
// enabled and visible, hints, the message dispatch (WndProc), the mouse
// handling and the painting hook; with the types its events and styles use.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls/Accessible.h"
#include "platform/controls/ControlRef.h"
#include "platform/core/Export.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Messages.h"
#include "platform/controls/MessageRecords.h"

namespace pickchar {

class TWinControl;
class TCustomForm;
class TPopupMenu;

using TCaption = std::string;
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
PICKCHAR_API const TIdentMap& CursorIdents();

using THelpContext = std::int32_t;

enum class TDragMode : std::uint8_t { dmManual, dmAutomatic };
enum class TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// Something being dragged; no drag-and-drop behaviour is implemented, the
// type exists for the published drag events.
class PICKCHAR_API TDragObject : public TObject {};

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TDragObject*& DragObject)>;

enum class TControlStyleItem : std::uint8_t {
    csCaptureMouse,  // a left press captures the mouse until the release
    csClickEvents,   // a left press and release inside make a click
    csSetCaption,    // naming the control outside loading also sets its caption
    csOpaque,        // paints its whole rectangle, so the parent need not
    csDoubleClicks,  // a second press soon after reports a double click
};
using TControlStyle = TSet<TControlStyleItem, std::uint8_t>;

enum class TControlStateItem : std::uint8_t { csLButtonDown, csClicked, csFocusing };
using TControlState = TSet<TControlStateItem, std::uint8_t>;

// Where a control sits in its parent: nowhere in particular, or along an
// edge of what the parent's earlier aligned controls left, or in all of it.
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
constexpr TAlign alNone = TAlign::alNone;
constexpr TAlign alTop = TAlign::alTop;
constexpr TAlign alBottom = TAlign::alBottom;
constexpr TAlign alLeft = TAlign::alLeft;
constexpr TAlign alRight = TAlign::alRight;
constexpr TAlign alClient = TAlign::alClient;

// The edges of its parent whose distances a control keeps when the
// parent's size changes.
enum class TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind, std::uint8_t>;
constexpr TAnchorKind akLeft = TAnchorKind::akLeft;
constexpr TAnchorKind akTop = TAnchorKind::akTop;
constexpr TAnchorKind akRight = TAnchorKind::akRight;
constexpr TAnchorKind akBottom = TAnchorKind::akBottom;

// The anchors that an alignment implies: the edges it keeps the control on.
PICKCHAR_API TAnchors AnchorAlign(TAlign align);

// Raised where an operation cannot be done in the control's state, such as
// focusing a disabled control.
class PICKCHAR_API EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class PICKCHAR_API TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    // Moves and resizes in one step; the old and the new rectangle repaint.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
    // The control's origin in the client coordinates of its form.
    TPoint FormOrigin() const;

    // Aligned, the control fills a side of its parent's client area (or
    // all that is left of it) whenever the parent's size or its aligned
    // controls change; its anchors become the alignment's.
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    // Not aligned, the control keeps the distances it had to its parent's
    // anchored edges when it was placed (moved, resized, anchored, or put
    // on the parent); with neither edge of a direction anchored it keeps
    // its centre in proportion. [akLeft, akTop] keeps it where it is.
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);
    bool IsAnchorsStored() const { return FAnchors != AnchorAlign(FAlign); }

    const TCaption& Caption() const { return FText; }
    void SetCaption(const TCaption& value) { SetText(value); }
    const TCaption& Text() const { return FText; }
    void SetText(const TCaption& value);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Visible, and every parent up to the form visible too.
    bool Showing() const;

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value) { FCursor = value; }
    THelpContext HelpContext() const { return FHelpContext; }
    void SetHelpContext(THelpContext value) { FHelpContext = value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* value) { FPopupMenu = value; }

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }
    TControlState ControlState() const { return FControlState; }

    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent h) { FOnClick = std::move(h); }
    const TNotifyEvent& OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent h) { FOnDblClick = std::move(h); }
    const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent h) { FOnMouseDown = std::move(h); }
    const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent h) { FOnMouseMove = std::move(h); }
    const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent h) { FOnMouseUp = std::move(h); }
    const TDragDropEvent& OnDragDrop() const { return FOnDragDrop; }
    void SetOnDragDrop(TDragDropEvent h) { FOnDragDrop = std::move(h); }
    const TDragOverEvent& OnDragOver() const { return FOnDragOver; }
    void SetOnDragOver(TDragOverEvent h) { FOnDragOver = std::move(h); }
    const TEndDragEvent& OnEndDrag() const { return FOnEndDrag; }
    void SetOnEndDrag(TEndDragEvent h) { FOnEndDrag = std::move(h); }
    const TStartDragEvent& OnStartDrag() const { return FOnStartDrag; }
    void SetOnStartDrag(TStartDragEvent h) { FOnStartDrag = std::move(h); }
    // After the size changed, with the control's own aligned controls laid out.
    const TNotifyEvent& OnResize() const { return FOnResize; }
    void SetOnResize(TNotifyEvent h) { FOnResize = std::move(h); }

    // Sends a message to this control's WndProc and returns its result.
    std::int64_t Perform(std::uint32_t msg, std::int64_t wparam = 0, std::int64_t lparam = 0);
    // The same for a message made whole, such as a record's Make gives.
    std::int64_t Perform(TMessage message);
    // The one dispatch of messages; descendants handle theirs and pass the
    // rest to the base.
    virtual void WndProc(TMessage& message);

    // Asks for the whole control to be repainted after the current message;
    // requests coalesce. Does nothing while the control has no window.
    void Invalidate();
    // The change notification, handed up the chain of parents.
    void Changed();

    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void SetName(const std::string& value) override;

    // Paints the control into `dc`, which the paint cycle has clipped and
    // translated to the control's rectangle.
    virtual void PaintControl(HDC dc);

    // The description for assistive technology, made on first use and
    // freed first when the control goes.
    TAccessible* Accessible();

    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }
    bool IsShowHintStored() const { return !FParentShowHint; }

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    // The size changed (WM_SIZE), outside loading; fires OnResize.
    virtual void Resize();
    // Asks the parent to lay out its aligned controls again, for an aligned
    // control whose size, visibility or alignment changed.
    void RequestAlign();
    // Whether a point of the client area belongs to the control for the mouse.
    virtual bool HitTest(TPoint) const { return true; }
    // The handle exists: the control lies on a form whose window exists.
    virtual bool HasWindow() const;
    void FontChanged(TObject* Sender);
    // The rectangle of the control in form client coordinates.
    TRect FormRect() const;
    // Makes the description that Accessible returns.
    virtual std::unique_ptr<TAccessible> CreateAccessible();
    // The description if it has been made, else null.
    TAccessible* AccessibleIfMade() const { return FAccessible.get(); }
    // Tells a running accessibility bridge of a change. Nothing is sent
    // for a control whose description no one has asked for yet, except
    // that it took the focus.
    void AccessibleChanged(TAccessibleChange change);
    // The same for the control and all its descendants (Enabled and
    // Visible change what every one of them reports).
    void AccessibleTreeChanged(TAccessibleChange change);

private:
    friend class TWinControl;
    friend class TCustomForm;
    friend class TControlLink;
    void DoMouseDown(TWMMouse message);
    void DoMouseUp(TWMMouse message);
    void WMLButtonDown(TWMMouse message);
    void WMLButtonUp(TWMMouse message);
    void WMCancelMode(TMessage& message);
    void InvalidateFormRect(const TRect& r);
    // Remembers the bounds and the parent's size that the anchors keep to
    // (ControlLayout.cpp); while loading, or without a parent, that waits
    // for the parent's first layout.
    void UpdateAnchorRules();
    void RecordAnchorRules();
    // The bounds the anchors give in a parent of that client size.
    TRect AnchoredBounds(TSize parentSize) const;
    // Nulls every TControlRef to this control. Each destructor of the
    // chain calls it as soon as the control has left its parent; a form,
    // which has none, at once.
    void ClearReferences();

    TControlLink* FReferences = nullptr;  // the TControlRefs to this control
    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TCaption FText;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FEnabled = true;
    bool FVisible = true;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    THelpContext FHelpContext = 0;
    TCursor FDragCursor = crDrag;
    TDragMode FDragMode = TDragMode::dmManual;
    TPopupMenu* FPopupMenu = nullptr;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    // What the anchors keep to: the bounds and the parent's client size
    // when the control was placed; unknown until then.
    bool FAnchorRulesKnown = false;
    TRect FAnchorRules;
    TSize FOriginalParentSize;
    // Set by the parent while it lays the control out, so that move is not
    // taken for a new placement.
    bool FAnchorMove = false;
    TControlStyle FControlStyle{TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                                TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    TControlState FControlState;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
    TMouseEvent FOnMouseDown;
    TMouseMoveEvent FOnMouseMove;
    TMouseEvent FOnMouseUp;
    TDragDropEvent FOnDragDrop;
    TDragOverEvent FOnDragOver;
    TEndDragEvent FOnEndDrag;
    TStartDragEvent FOnStartDrag;
    TNotifyEvent FOnResize;
    std::unique_ptr<TAccessible> FAccessible;
};

// The form at the top of the control's chain of parents, or null when the
// top is not a form.
PICKCHAR_API TCustomForm* GetParentForm(const TControl* control);
// As GetParentForm, but raises EInvalidOperation when there is no form.
PICKCHAR_API TCustomForm* ValidParentForm(const TControl* control);

// True when `caption` holds a '&' that is not its last character and the
// character after the first such '&' is `key` (a typed character, as
// NextTypedChar gives it), compared without regard to case under the
// user's locale (SameCharIgnoringCase).
PICKCHAR_API bool IsAccel(char32_t key, const std::string& caption);

// The accelerator character of a caption (after its first '&'), or 0.
PICKCHAR_API char32_t AccelChar(const std::string& caption);

// A disabled control's caption, embossed: a light copy one pixel down and
// right under one in the shadow's colour, which the font keeps.
PICKCHAR_API void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect rect, unsigned format);

}  // namespace pickchar
