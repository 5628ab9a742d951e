#pragma once
// TCustomForm and TForm: top-level windows, with the input events their
// native windows queue.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/controls/ControlRef.h"
#include "platform/controls/ModalResult.h"
#include "platform/controls/WinControl.h"
#include "platform/backend/Backend.h"

namespace pickchar {

class TNativeWindow;
class TSurface;

// What closing a form does: nothing (the form stays), hide it, or free it.
enum class TCloseAction : std::uint8_t { caNone, caHide, caFree };
constexpr TCloseAction caNone = TCloseAction::caNone;
constexpr TCloseAction caHide = TCloseAction::caHide;
constexpr TCloseAction caFree = TCloseAction::caFree;

// Told as the form closes, with caHide; the handler may change the action.
using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
// Asked before the form closes; setting CanClose false keeps it open.
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

// An input event of a native window, queued until the loop takes it. A key
// is queued untranslated and translated only when it is taken.
struct PICKCHAR_API TInputEvent {
    enum class TKind : std::uint8_t {
        Key, MouseDown, MouseUp, MouseMove, MouseLeave, FocusIn, FocusOut, Close, Resize, Composition
    };
    TControlRef<TCustomForm> Form;
    TKind Kind = TKind::Key;
    std::shared_ptr<const TNativeKey> NativeKey;
    TComposition Composition;
    TShiftState Shift;
    TMouseButton Button = TMouseButton::mbLeft;
    TPoint Pos;
    bool DoubleClick = false;
};

// A top-level window. Its controls are rectangles of its native window;
// the form paints them into the window's back buffer: the background where
// it shows and something changed, then the controls in z-order, each
// clipped to itself and translated to its origin. Left and Top are the screen position, Width and Height the size
// of the client area.
class PICKCHAR_API TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TWinControl* ActiveControl() const { return FActiveControl; }
    // Raises EInvalidOperation ("Cannot focus a disabled or invisible
    // window") for a control that cannot take the focus, except while loading.
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void SetFocus() override;
    bool CanFocus() const override;
    // The form's window holds the system focus.
    bool Active() const { return FActive; }
    // The control that holds the system focus (the form itself when none).
    TWinControl* FocusedControl() const;

    // Shows the window and asks for the focus; OnShow runs when a hidden
    // form becomes visible, before it is activated or painted.
    void Show();
    void Hide();
    // Asks OnCloseQuery, then runs OnClose and does what its action says;
    // closing the main form ends Run. A modal form only takes mrCancel as
    // its ModalResult, and its loop closes it.
    void Close();
    // Whether the form may close now: OnCloseQuery's answer, true without one.
    virtual bool CloseQuery();
    // Frees the form once the message being handled and those before it
    // are done, so a handler of the form or of its controls may call it;
    // for a form made with new, as CreateForm makes them.
    void Release();
    const TCloseEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent h) { FOnClose = std::move(h); }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent h) { FOnCloseQuery = std::move(h); }
    const TNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent h) { FOnShow = std::move(h); }

    // Shows the form as a modal dialog (FormModal.cpp): the program's other
    // shown forms are disabled, and messages are handled until ModalResult
    // is set (by a button's ModalResult, SetModalResult, or closing the
    // window, which gives mrCancel) and the form agrees to close; then it
    // is hidden, the others are enabled again and the form that was active
    // gets the focus back. Returns the ModalResult; mrCancel when the
    // application is terminated or the form is freed meanwhile, and when
    // the program hides it (Hide) before a result is set. Raises
    // EInvalidOperation for a form that is visible, disabled or modal
    // already, and, as Run does, when the loop would wait on a backend
    // without input (headless) with nothing left that could end it.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    // Shown by ShowModal, and not closed yet.
    bool Modal() const { return FModal; }

    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }

    // Decides again whether keys go through the input method, as after a
    // change of the focused control's TakesTextInput or ImeMode.
    void UpdateInputMethod();
    // Where the caret of `control` lies, in its client coordinates: passed
    // to the window while the control's keys go through the input method,
    // which places its candidates there.
    void SetCompositionSpot(const TWinControl& control, const TRect& caret);

    // Creates the native window (and so every handle) if it does not exist.
    void HandleNeeded();
    TNativeWindow* NativeWindow() const { return FWindow.get(); }

    // Marks a part of the form (client coordinates) for the next paint.
    void InvalidateRect(const TRect& rect);
    bool NeedsPaint() const { return !FInvalid.empty(); }
    // Paints every invalid part now and shows it.
    void PaintInvalid();
    // The back buffer, painted up to date; for screenshots.
    TSurface& Surface();
    void SaveScreenshot(const std::string& path);

    void WndProc(TMessage& message) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // Reads the form resource registered for this form's class; a form
    // class calls it from its constructor. Raises EResNotFound when the
    // program has none for the class, EReadError when it cannot be read.
    void ReadFormResource();
    void Loaded() override;
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    friend class TWinControl;
    friend class TControl;
    friend class TApplication;
    class TEventSink;

    // The bounds of the native window: the form's, within what a window
    // can be. The first time the size must shrink, standard error says so.
    TRect WindowBounds();
    void SetFocusedControl(TWinControl* control);
    void SetWindowFocus();
    void DefocusControl(TWinControl* control, bool removing);
    void Activate();
    void Deactivate();
    void AccessibleShownChanged();
    void CMDialogKey(TMessage& message);
    void DoShow();
    void DoClose(TCloseAction& action);
    // What ends a modal loop once ModalResult is set: asks CloseQuery and
    // OnClose, which may keep the form open (ModalResult goes back to
    // mrNone) or free it after the loop.
    void CloseModal();
    void PaintRect(const TRect& rect, const std::vector<TRect>& damage, bool damageAll);
    std::vector<TRect> BackgroundParts(const TRect& rect, const std::vector<TRect>& damage, bool damageAll) const;
    void PaintChildren(TWinControl& parent, TPoint origin, const TRect& clip);
    void HandleInput(const TInputEvent& event);
    void HandleKey(const TNativeKey& key);
    void DispatchKeyDown(TWord key, TShiftState shift, const std::string& chars);
    void DispatchKeyUp(TWord key, TShiftState shift);
    void DispatchCommit(const std::string& text);
    void DispatchComposition(const TComposition& composition);
    void PostChars(TWinControl* target, const std::string& chars, TShiftState shift);
    void DispatchMouse(std::uint32_t msg, TShiftState shift, TPoint p);
    TControl* MouseTarget(TPoint p, TPoint& local);
    void SetMouseControl(TControl* control);

    std::unique_ptr<TEventSink> FSink;
    std::unique_ptr<TNativeWindow> FWindow;
    TControlRef<TWinControl> FActiveControl;
    TControlRef<TWinControl> FFocusedControl;
    TControlRef<TControl> FMouseControl;  // under the pointer, for hints and enter/leave
    // The control whose keys go through the input method now (null while
    // they go to no input method), and the last control they went to: text
    // the input method commits after the focus has left that control, for
    // keys it took before, still belongs to it.
    TControlRef<TWinControl> FInputMethodControl;
    TControlRef<TWinControl> FComposer;
    bool FActive = false;
    TShiftState FButtons;  // mouse buttons held down
    bool FKeyPreview = false;
    bool FSizeLimitReported = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    std::vector<TRect> FInvalid;  // form client coordinates, disjoint enough to merge cheaply
    // Every rectangle invalidated since the last paint, unmerged, for where
    // the background must be painted again; all of it once there are too
    // many to keep.
    std::vector<TRect> FDamage;
    bool FDamageAll = false;
    std::unique_ptr<TCanvas> FCanvas;
    bool FModal = false;
    TModalResult FModalResult = mrNone;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
    TNotifyEvent FOnShow;
};

class PICKCHAR_API TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

private:
    bool IsFormColorStored() const { return Color() != clBtnFace; }
};

}  // namespace pickchar
