#pragma once
// TEdit: the one-line edit box, the layer's control that takes text.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/Clipboard.h"
#include "platform/controls/CustomControl.h"
#include "platform/core/Export.h"
#include "platform/graphics/EditLine.h"

namespace pickchar {

// A box of one line of text (UTF-8) that the user types into, with a caret
// and a selection, the clipboard's Ctrl+A/C/X/V (and Ctrl+Insert,
// Shift+Insert, Shift+Delete), and the input method: what it composes
// shows underlined at the caret until it commits. The text scrolls
// sideways to keep the caret in view. Offsets (SelStart, SelLength) are
// bytes of Text and always lie between graphemes; MaxLength counts
// characters (code points). Text set by the program is taken as it is;
// MaxLength and ReadOnly limit only what the user types, pastes or cuts.
class PICKCHAR_API TEdit : public TCustomControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    int MaxLength() const { return FMaxLength; }
    // 0: no limit. A limit below the text's length leaves the text alone.
    void SetMaxLength(int value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // Selects the whole text when the focus arrives by the keyboard.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }

    std::size_t SelStart() const;
    // Moves the caret (to the grapheme boundary at or before `value`) and
    // selects nothing.
    void SetSelStart(std::size_t value);
    std::size_t SelLength() const;
    // Selects from SelStart on.
    void SetSelLength(std::size_t value);
    std::string SelText() const;
    // Replaces the selection, as typing does but whatever ReadOnly and
    // MaxLength say; the caret ends after the new text.
    void SetSelText(const std::string& value);
    void SelectAll();
    // These do what their keys do (Delete, Ctrl+C, Ctrl+X, Ctrl+V): a
    // read-only box keeps its text and beeps. A paste asks the clipboard
    // for its text, which arrives later and is typed in at the caret if the
    // box still has the focus then.
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // Fires when Text changes, by the user or by the program.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent h) { FOnChange = std::move(h); }

    bool TakesTextInput() const override { return !FReadOnly; }
    void WndProc(TMessage& message) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    virtual void Change();
    void Paint() override;
    void KeyDown(TWord& Key, TShiftState Shift) override;
    void KeyPress(TChar& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    std::int64_t GetDlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    std::unique_ptr<TAccessible> CreateAccessible() override;

    // The caret and the other end of the selection (bytes of Text): the
    // selection runs between them.
    std::size_t FCaret = 0;
    std::size_t FAnchor = 0;
    // What the input method composes, shown in place of the selection.
    TComposition FComposition;
    // How far the text is scrolled: the x of the text's left edge left of
    // the text area's.
    int FScroll = 0;

private:
    friend class TEditAccessible;

    // Geometry, shared by painting and the mouse (EditPaint.cpp). Text
    // coordinates run from the text's left edge, the composition shown.
    TRect TextRect() const;
    int LineTop();
    // Text laid out, and the composition; made again when they changed.
    const TEditLine& Line();
    TEditLine& CompositionLine();
    // Where a caret before `index` of Text stands.
    int TextX(std::size_t index);
    // The text coordinate of a client x.
    int TextXAt(int x) const;
    int CaretTextX();
    // The caret in client coordinates, one pixel wide.
    TRect CaretRect();
    // The caret stop of Text that a client x is nearest.
    std::size_t IndexAt(int x);
    void ScrollToCaret();
    void PaintText(const TRect& area);

    // Editing (Edit.cpp, EditInput.cpp).
    void Select(std::size_t anchor, std::size_t caret);
    void MoveCaret(std::size_t caret, bool extend);
    // What one WM_CHAR typed: a command (a control character) or text.
    void TypedChars(const std::string& typed);
    // Replaces the selection with what the user typed or pasted, cut to
    // MaxLength between two graphemes; beeps when some of it did not fit,
    // or when the box is read-only.
    void TypeText(const std::string& text);
    // A read-only box beeps at what would change its text, and refuses it.
    bool RefusedAsReadOnly();
    void DeleteSelection();
    // Delete and Backspace: the selection, or else the grapheme after (or
    // before) the caret.
    void DeleteGrapheme(bool forward);
    void ReplaceSelection(const std::string& text);
    void Paste(std::optional<std::string> text);
    void CompositionChanged(const TComposition& composition);
    void UpdateCompositionSpot();
    bool IsEditColorStored() const;

    int FMaxLength = 0;
    bool FReadOnly = false;
    bool FAutoSelect = true;
    // The caret and selection follow the pointer while the left button is
    // held after a press in the box.
    bool FMouseSelecting = false;
    // A change of Text made by the box itself, which places the caret; any
    // other change puts it at the start.
    bool FEditing = false;
    // The bytes of the character WM_CHAR is typing, as KeyPress let them through.
    std::string FTyped;
    TEditLine FLine;
    bool FLineValid = false;
    std::unique_ptr<TEditLine> FCompositionLine;
    TClipboardRequest FPaste;
    TNotifyEvent FOnChange;
};

}  // namespace pickchar
