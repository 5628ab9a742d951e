#pragma once
// TWinControl: a control with a handle of its own (a rectangle of its
// form's native window, which exists while the form's window does), that
// holds other controls, takes the focus and the keyboard.

#include <cstdint>
#include <vector>

#include "platform/controls/Control.h"
#include "platform/core/Export.h"

namespace pickchar {

using TTabOrder = std::int16_t;
enum class TImeMode : std::uint8_t {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese, imSHanguel, imHanguel
};

using TKeyEvent = TEvent<void(TObject* Sender, TWord& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, TChar& Key)>;

class PICKCHAR_API TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    // Controls without a window first, then windowed ones, each in the order
    // in which they were inserted.
    int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    TControl* Controls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The visible child at `p` (client coordinates), the topmost first.
    TControl* ControlAtPos(TPoint p, bool allowDisabled) const;

    bool HandleAllocated() const { return FHandleAllocated; }
    // Destroys the handle and creates it again, which repaints the control.
    void RecreateWnd();

    // Holds the input focus: the window exists and has the system focus.
    bool Focused() const;
    // Lies on a form, and it and every parent below the form are visible
    // and enabled.
    virtual bool CanFocus() const;
    // Makes the control the active control of its form; raises
    // EInvalidOperation where it cannot take the focus.
    virtual void SetFocus();

    TTabOrder TabOrder() const;
    void SetTabOrder(TTabOrder value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode value) { FImeMode = value; }
    // Whether the control takes text input, so that its keys go through the
    // input method while it has the focus. The layer's controls (labels,
    // check boxes, forms) take none, so their keys never meet the input
    // method; an edit control would say yes.
    virtual bool TakesTextInput() const { return false; }

    // The windowed children in tab order.
    const std::vector<TWinControl*>& TabList() const { return FTabList; }
    // The windowed descendants in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    // Sends the message to each child until one sets a non-zero result.
    void Broadcast(TMessage& message);

    // Lays out the children now (ControlLayout.cpp): the aligned ones in the
    // client area that AdjustClientRect leaves, the top and bottom ones
    // first, each kind in the order of its edge (the topmost alTop first,
    // the lowest alBottom first, ...), then left and right, then the
    // client ones in what is left; then the anchored ones. It runs by
    // itself when the size changes or an aligned child changes, and waits
    // while the control is loading, until its Loaded.
    void Realign();
    // Hold the layout while many children are put in place, then run it
    // once, as a resource's are laid out when it is loaded: each kind in
    // the order of the places they were given. Pairs nest.
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();

    const TNotifyEvent& OnEnter() const { return FOnEnter; }
    void SetOnEnter(TNotifyEvent h) { FOnEnter = std::move(h); }
    const TNotifyEvent& OnExit() const { return FOnExit; }
    void SetOnExit(TNotifyEvent h) { FOnExit = std::move(h); }
    const TKeyEvent& OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(TKeyEvent h) { FOnKeyDown = std::move(h); }
    const TKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }
    void SetOnKeyPress(TKeyPressEvent h) { FOnKeyPress = std::move(h); }
    const TKeyEvent& OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(TKeyEvent h) { FOnKeyUp = std::move(h); }

    void WndProc(TMessage& message) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    virtual void KeyDown(TWord& Key, TShiftState Shift);
    virtual void KeyUp(TWord& Key, TShiftState Shift);
    virtual void KeyPress(TChar& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // The keys that the control takes itself (DLGC_* flags); none by default.
    virtual std::int64_t GetDlgCode() const { return 0; }
    // The part of the client area that aligned children share, in client
    // coordinates: all of it, unless a frame or a caption takes some.
    virtual void AdjustClientRect(TRect& /*rect*/) const {}
    void Loaded() override;
    bool HasWindow() const override { return FHandleAllocated; }
    // Hooks around the handle's life.
    virtual void CreateWnd() {}
    virtual void DestroyWnd() {}
    // Creates or destroys the handles of this control and its windowed
    // descendants as the form's window comes and goes.
    void UpdateHandles(bool allocate);

private:
    friend class TControl;
    friend class TCustomForm;
    bool DoKey(TWMKey message, void (TWinControl::*handler)(TWord&, TShiftState));
    bool DoKeyPress(TChar& key);
    void WMChar(TMessage& message);
    void RemoveFocus(bool removing);
    void AlignControls();
    // One round of the layout; false when a handler that ran in it freed
    // this control.
    bool LayOutChildren();

    std::vector<TControl*> FControls;     // without a window
    std::vector<TWinControl*> FWinControls;
    std::vector<TWinControl*> FTabList;   // in tab order
    bool FHandleAllocated = false;
    TTabOrder FPendingTabOrder = -1;  // asked for before the control had a parent
    bool FTabStop = false;
    TImeMode FImeMode = TImeMode::imDontCare;
    // Above zero while the children are being laid out; a request made
    // meanwhile (by a handler, or by a child whose size changed) runs
    // the layout again when it ends.
    int FAlignLevel = 0;
    bool FRealignPending = false;
    TNotifyEvent FOnEnter;
    TNotifyEvent FOnExit;
    TKeyEvent FOnKeyDown;
    TKeyPressEvent FOnKeyPress;
    TKeyEvent FOnKeyUp;
};

}  // namespace pickchar
