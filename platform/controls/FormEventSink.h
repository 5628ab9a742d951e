#pragma once
// The form's sink of its native window's events: each becomes an input
// event in the application's queue, except what runs no user code (showing
// the back buffer again, marking a new scale), which is done at once.
// Private to the form's files.

#include <memory>

#include "platform/controls/Application.h"
#include "platform/controls/Form.h"

namespace pickchar {

class TCustomForm::TEventSink : public TWindowEvents {
public:
    explicit TEventSink(TCustomForm& form) : FForm(form) {}

    void Key(std::shared_ptr<const TNativeKey> key) override {
        TInputEvent e = Make(TInputEvent::TKind::Key);
        e.NativeKey = std::move(key);
        Queue(std::move(e));
    }
    void MouseDown(TMouseButton button, TShiftState shift, TPoint p, bool doubleClick) override {
        TInputEvent e = Make(TInputEvent::TKind::MouseDown);
        e.Button = button;
        e.Shift = shift;
        e.Pos = p;
        e.DoubleClick = doubleClick;
        Queue(std::move(e));
    }
    void MouseUp(TMouseButton button, TShiftState shift, TPoint p) override {
        TInputEvent e = Make(TInputEvent::TKind::MouseUp);
        e.Button = button;
        e.Shift = shift;
        e.Pos = p;
        Queue(std::move(e));
    }
    void MouseMove(TShiftState shift, TPoint p) override {
        TInputEvent e = Make(TInputEvent::TKind::MouseMove);
        e.Shift = shift;
        e.Pos = p;
        Queue(std::move(e));
    }
    void MouseLeave() override { Queue(Make(TInputEvent::TKind::MouseLeave)); }
    void FocusIn() override { Queue(Make(TInputEvent::TKind::FocusIn)); }
    void FocusOut() override { Queue(Make(TInputEvent::TKind::FocusOut)); }
    void CloseRequested() override { Queue(Make(TInputEvent::TKind::Close)); }
    // Showing the back buffer again runs no user code, so it need not wait.
    // A part that is still to be painted is shown by that paint, and the
    // back buffer holds nothing worth showing there yet (a window that was
    // just mapped is exposed before its first paint).
    void Exposed(const TRect& rect) override {
        if (FForm.FWindow == nullptr) return;
        for (const TRect& invalid : FForm.FInvalid) {
            if (UnionRect(invalid, rect) == invalid) return;
        }
        FForm.FWindow->Present(rect);
    }
    // Marking runs no user code either; the paint follows when the queues
    // are empty.
    void ScaleChanged() override { FForm.InvalidateRect(FForm.ClientRect()); }
    void CompositionChanged(const TComposition& composition) override {
        TInputEvent e = Make(TInputEvent::TKind::Composition);
        e.Composition = composition;
        Queue(std::move(e));
    }
    void Resized(int width, int height) override {
        TInputEvent e = Make(TInputEvent::TKind::Resize);
        e.Pos = TPoint{width, height};
        Queue(std::move(e));
    }

private:
    TInputEvent Make(TInputEvent::TKind kind) {
        TInputEvent e;
        e.Form = &FForm;
        e.Kind = kind;
        return e;
    }
    static void Queue(TInputEvent e) {
        if (Application != nullptr) Application->QueueInput(std::move(e));
    }
    TCustomForm& FForm;
};

}  // namespace pickchar
