#pragma once
// The pick box: a control that chooses one character out of a list of
// characters with descriptions, written as "1 : Yes, 0 : No, ...", and that
// reads as a Boolean Checked, so it can stand in for a check box with named
// states.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/controls/Controls.h"
#include "platform/core/Locale.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {

enum class TPickCharType : std::uint8_t {
    pctCustom,
    pctYesNo,
    pctTrueFalse,
    pctOnOff,
    pctDayOfWeek,
    pctLongDayNames,
};
constexpr TPickCharType pctCustom = TPickCharType::pctCustom;
constexpr TPickCharType pctYesNo = TPickCharType::pctYesNo;
constexpr TPickCharType pctTrueFalse = TPickCharType::pctTrueFalse;
constexpr TPickCharType pctOnOff = TPickCharType::pctOnOff;
constexpr TPickCharType pctDayOfWeek = TPickCharType::pctDayOfWeek;
constexpr TPickCharType pctLongDayNames = TPickCharType::pctLongDayNames;
constexpr std::size_t PickCharTypeCount = 6;

enum class TPickCharMode : std::uint8_t {
    pcmAddHint,        // the choice list text is added to Hint when loading ends
    pcmArrowWrap,      // stepping past one end of the list wraps to the other
    pcmCaseSensitive,  // an unlisted character is not retried in the other case
    pcmClickChecked,   // a left click steps to the next listed character
    pcmEnterChecked,   // Enter steps to the next listed character
    pcmEnterNext,      // Enter moves the focus to the next control
};
using TPickCharModes = TSet<TPickCharMode, std::uint8_t>;
constexpr TPickCharMode pcmAddHint = TPickCharMode::pcmAddHint;
constexpr TPickCharMode pcmArrowWrap = TPickCharMode::pcmArrowWrap;
constexpr TPickCharMode pcmCaseSensitive = TPickCharMode::pcmCaseSensitive;
constexpr TPickCharMode pcmClickChecked = TPickCharMode::pcmClickChecked;
constexpr TPickCharMode pcmEnterChecked = TPickCharMode::pcmEnterChecked;
constexpr TPickCharMode pcmEnterNext = TPickCharMode::pcmEnterNext;

// The press state. pkStepping holds back the announcement of a selection
// change while a step runs inside Click, which announces it once itself.
enum class TPickState : std::uint8_t {
    pkDisabled,
    pkPressed,
    pkStepBack,
    pkStepForward,
    pkStepping,
    pkIdle,
};
constexpr TPickState pkDisabled = TPickState::pkDisabled;
constexpr TPickState pkPressed = TPickState::pkPressed;
constexpr TPickState pkStepBack = TPickState::pkStepBack;
constexpr TPickState pkStepForward = TPickState::pkStepForward;
constexpr TPickState pkStepping = TPickState::pkStepping;
constexpr TPickState pkIdle = TPickState::pkIdle;

// The one exception class of the pick box; always raised with a finished
// message in the language of the unit's locale.
class PICKCHAR_API EPickCharError : public Exception {
public:
    using Exception::Exception;
};

// Folds 'A'..'Z' to 'a'..'z'; every other byte is returned unchanged.
constexpr TChar LoCase(TChar c) { return (c >= 'A' && c <= 'Z') ? static_cast<TChar>(c + 32) : c; }

// The colour resolved to RGB with `amount` added to (Lighten) or taken from
// (Darken) each channel, each kept within 0..255. The disabled look draws
// its embossed texts in these colours with the amount 128.
PICKCHAR_API TColor LightenColor(TColor color, int amount);
PICKCHAR_API TColor DarkenColor(TColor color, int amount);

// The preset choice lists, indexed by box type; empty for pctCustom and for
// a value outside the enumeration. Read-only once the unit is initialized.
PICKCHAR_API const std::string& BoxTypeStrings(TPickCharType type);

// Builds the preset table from a locale: the built-in lists, the two
// day-name lists from the locale's names, and the English true/false list
// unless the locale is Japanese. The locale also decides the language of
// every message raised afterwards. The unit's initialization calls it with
// UserLocale() before any pick box exists; tests call it with their own.
PICKCHAR_API void InitBoxTypeStrings(const TLocaleInfo& locale);
// The unit's finalization: releases the preset strings.
PICKCHAR_API void DoneBoxTypeStrings();

class PICKCHAR_API TPickChar : public TCustomControl {
public:
    explicit TPickChar(TComponent* AOwner);
    ~TPickChar() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    // taLeftJustify puts the caption at the left and the box at the right
    // edge; taRightJustify the reverse. Other alignments are ignored.
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TColor BoxColor() const { return FBoxColor; }
    void SetBoxColor(TColor value);
    // The box font is owned and never replaced; assigning copies the given
    // font's attributes into it. A null font changes nothing.
    TFont* BoxFont() const { return FBoxFont.get(); }
    void SetBoxFont(const TFont* value);
    TPickCharType BoxType() const { return FBoxType; }
    void SetBoxType(TPickCharType value);
    int BoxWidth() const { return FBoxWidth; }
    void SetBoxWidth(int value);
    TPickCharModes Modes() const { return FModes; }
    void SetModes(TPickCharModes value);
    TChar SelChar() const { return FSelChar; }
    void SetSelChar(TChar value);
    const std::string& SelectStr() const { return FSelectStr; }
    void SetSelectStr(const std::string& value);
    // The description of a character as the list holds it (trimmed, "Medium"
    // for 'M' in "S : Small, M : Medium"); empty for a character the list
    // does not hold. SelItem is the one of SelChar, which the box shows.
    const std::string& Items(TChar key) const;
    const std::string& SelItem() const { return Items(FSelChar); }

    bool Checked() const { return GetChecked(); }

    // The pick box's own virtual operations, in slot order.
    virtual bool GetChecked() const;
    virtual void SetChecked(bool value);
    virtual void SelectPrev();
    virtual void SelectNext();

    void WndProc(TMessage& message) override;

protected:
    void Loaded() override;
    // Draws box, bevel, description, focus outline and caption. The only
    // field it writes is the press state, brought in line with Enabled.
    void Paint() override;

    // Input. The key and mouse methods fire their event first and then act
    // on the key or button as the handler left it; Click steps first and
    // fires OnClick last.
    void Click() override;
    void KeyDown(TWord& Key, TShiftState Shift) override;
    void KeyUp(TWord& Key, TShiftState Shift) override;
    void KeyPress(TChar& Key) override;
    std::int64_t GetDlgCode() const override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMDialogChar(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMFocusChanged(TMessage& message);

    // Stores, replaces or removes (for a text that is blank once trimmed)
    // the description of one character of '!'..'~'.
    void StoreItem(TChar key, const std::string& text);
    // Sizes the box to FLongestItem and the control to box and caption, or
    // only repaints while reading, without AutoSize or without a list.
    void AdjustBounds();
    void BoxFontChanged(TObject* Sender);
    void CMFontChanged(TMessage& message);
    void CMTextChanged(TMessage& message);
    std::unique_ptr<TAccessible> CreateAccessible() override;

    // Fields in declaration order; the choice list (FItems .. FItemChars) is
    // written only by the SelectStr setter and StoreItem.
    TLeftRight FAlignment;
    bool FAutoSize;
    std::int32_t FBevelWidth;
    TColor FBoxColor;
    std::unique_ptr<TFont> FBoxFont;
    TPickCharType FBoxType;
    std::int32_t FBoxWidth;
    TPickCharModes FModes;
    TChar FSelChar;
    std::string FSelectStr;
    // Descriptions of '!'..'~', indexed by c - '!'; empty = not listed.
    std::array<std::string, 94> FItems;
    std::int32_t FMargin;
    TPickState FPressState;
    TChar FLastChar;   // highest listed character, 0 when none
    TChar FFirstChar;  // lowest listed character, 255 when none
    // Most bytes of the descriptions stored since the list was last cleared.
    std::string FLongestItem;
    std::bitset<256> FItemChars;

private:
    // The descriptions for assistive technology read the list and step as
    // the accelerator does.
    friend class TPickCharAccessible;
    friend class TPickCharListAccessible;
    friend class TPickCharItemAccessible;
    bool Listed(TChar c) const { return FItemChars.test(c); }
    // Where box and caption stand, by Alignment; both span the full height.
    TRect BoxRect() const;
    TRect CaptionRect() const;
    // Draws `text` in the canvas's font and brush: on one line centred in
    // `rect`, or word-wrapped as a block centred in it with its accelerator
    // underlined. `offset` moves the rectangle's left and top only.
    void DrawCenteredText(TRect rect, const std::string& text, bool singleLine, int offset);
    // Invalidate, then, outside a step, Changed and the base Click.
    void AnnounceSelection();
    // Tells a running accessibility bridge of a new selection, or of a
    // new list.
    void AccessibleSelectionChanged();
    void AccessibleListChanged();
    // One step forward and one OnClick, as the caption's accelerator takes
    // them; also the accessible action.
    void StepAsAccelerator();
    // The entry of a character of '!'..'~'.
    std::string& Item(TChar key) { return FItems[static_cast<std::size_t>(key - '!')]; }
    const std::string& Item(TChar key) const { return FItems[static_cast<std::size_t>(key - '!')]; }
};

}  // namespace pickchar
