#include "component/PickChar.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "component/PickCharAccessible.h"
#include "platform/graphics/Graphics.h"
#include "platform/controls/Sound.h"

namespace pickchar {

// --- Presets and message language --------------------------------------------

namespace {

constexpr std::string_view YesNoList = "1 : Yes, 0 : No, Y : Yes, N : No";
constexpr std::string_view JapaneseTrueFalseList = "1 : 真, 0 : 偽, T : 真, F : 偽";
constexpr std::string_view EnglishTrueFalseList = "1 : True, 0 : False, T : True, F : False";
constexpr std::string_view OnOffList = "1 : ON, 0 : OFF";

struct TUnitState {
    std::array<std::string, PickCharTypeCount> BoxTypeStrings{
        std::string(), std::string(YesNoList), std::string(JapaneseTrueFalseList), std::string(OnOffList),
        std::string(), std::string()};
    TLanguageId Language = LANG_NEUTRAL;
};

// Held in a function so a pick box made during another unit's static
// initialization still finds the built-in lists.
TUnitState& Unit() {
    static TUnitState state;
    return state;
}

enum class TMessageId { InvalidSelectStr, InvalidString, InvalidChar };

// The language is looked up each time, so a message follows the locale the
// unit was last initialized with.
std::string_view MessagePattern(TMessageId id) {
    const bool japanese = Unit().Language == LANG_JAPANESE;
    switch (id) {
        case TMessageId::InvalidSelectStr:
            return japanese ? "SelectStrが不正です (%s)" : "Invalid SelectStr (%s)";
        case TMessageId::InvalidString:
            return japanese ? "無効文字列です (%s)" : "Invalid string (%s)";
        case TMessageId::InvalidChar:
            return japanese ? "無効文字です (%s : %s)" : "Invalid Char (%s : %s)";
    }
    return {};
}

[[noreturn]] void RaisePickCharError(TMessageId id, std::initializer_list<std::string_view> args) {
    throw EPickCharError(Format(MessagePattern(id), args));
}

std::string DayList(const std::array<std::string, 7>& names) {
    std::string text;
    for (std::size_t n = 1; n <= 7; ++n) {
        text += static_cast<char>('0' + n);
        text += " : ";
        text += names[n - 1];
        if (n < 7) text += ",  ";
    }
    return text;
}

bool IsKey(TChar c) { return c >= '!' && c <= '~'; }

// One pair of a choice list text: the key and its raw description.
struct TParsedPair {
    TChar Key;
    std::string Text;
};

// The choice list grammar. The text is read up to its first zero byte; a
// key is the last byte of '!'..'~' before spaces and a colon, and the
// description runs from the byte after the colon, whatever it is, to the
// next comma or the end.
template <class Store>
void ParseChoiceList(std::string_view value, Store&& store) {
    const std::size_t end = std::min(value.find('\0'), value.size());
    std::size_t p = 0;
    while (p < end) {
        const auto k = static_cast<TChar>(value[p]);
        ++p;
        if (!IsKey(k)) continue;
        while (p < end && value[p] == ' ') ++p;
        if (end - p < 2 || value[p] != ':') continue;
        ++p;
        std::string d(1, value[p]);
        ++p;
        while (p < end) {
            if (value[p] == ',') {
                ++p;
                break;
            }
            d.push_back(value[p]);
            ++p;
        }
        store(TParsedPair{k, std::move(d)});
    }
}

}  // namespace

const std::string& BoxTypeStrings(TPickCharType type) {
    static const std::string none;
    const auto index = static_cast<std::size_t>(type);
    return index < PickCharTypeCount ? Unit().BoxTypeStrings[index] : none;
}

void InitBoxTypeStrings(const TLocaleInfo& locale) {
    TUnitState& unit = Unit();
    unit = TUnitState();
    unit.Language = locale.PrimaryLanguage;
    unit.BoxTypeStrings[static_cast<std::size_t>(pctDayOfWeek)] = DayList(locale.ShortDayNames);
    unit.BoxTypeStrings[static_cast<std::size_t>(pctLongDayNames)] = DayList(locale.LongDayNames);
    if (!locale.IsJapanese()) {
        unit.BoxTypeStrings[static_cast<std::size_t>(pctTrueFalse)] = std::string(EnglishTrueFalseList);
    }
}

void DoneBoxTypeStrings() {
    for (std::string& s : Unit().BoxTypeStrings) std::string().swap(s);
}

namespace {

// The unit's initialization and finalization.
struct TPickCharUnit {
    TPickCharUnit() {
        RegisterClass(TPickChar::StaticClassInfo());
        InitBoxTypeStrings(UserLocale());
    }
    ~TPickCharUnit() { DoneBoxTypeStrings(); }
    TPickCharUnit(const TPickCharUnit&) = delete;
    TPickCharUnit& operator=(const TPickCharUnit&) = delete;
};
const TPickCharUnit PickCharUnit;

}  // namespace

// --- Class information ----------------------------------------------------------

const TClassInfo& TPickChar::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TPickChar>(
        "TPickChar", &TCustomControl::StaticClassInfo(), [](TClassBuilder<TPickChar>& b) {
            b.Creatable();
            b.Enum("Alignment", &TPickChar::Alignment, &TPickChar::SetAlignment,
                   LeftRightNames(), taRightJustify);
            b.Boolean("AutoSize", &TPickChar::AutoSize, &TPickChar::SetAutoSize, true);
            b.Integer("BoxColor", &TPickChar::BoxColor, &TPickChar::SetBoxColor,
                      static_cast<std::int64_t>(clWindow), &ColorIdents());
            b.Object("BoxFont", &TPickChar::BoxFont);
            b.Enum("BoxType", &TPickChar::BoxType, &TPickChar::SetBoxType,
                   {"pctCustom", "pctYesNo", "pctTrueFalse", "pctOnOff", "pctDayOfWeek", "pctLongDayNames"},
                   pctYesNo);
            b.Integer("BoxWidth", &TPickChar::BoxWidth, &TPickChar::SetBoxWidth, 20);
            b.Set("Modes", &TPickChar::Modes, &TPickChar::SetModes,
                  {"pcmAddHint", "pcmArrowWrap", "pcmCaseSensitive", "pcmClickChecked", "pcmEnterChecked",
                   "pcmEnterNext"},
                  TPickCharModes{pcmArrowWrap, pcmClickChecked});
            b.Char("SelChar", &TPickChar::SelChar, &TPickChar::SetSelChar);
            b.String("SelectStr", &TPickChar::SelectStr, &TPickChar::SetSelectStr);

            b.Publish("Caption");
            b.Publish("Color").Default(static_cast<std::int64_t>(clWindow));
            b.Publish("DragCursor");
            b.Publish("DragMode");
            b.Publish("Enabled");
            b.Publish("Font");
            b.Publish("ParentColor");
            b.Publish("ParentFont");
            b.Publish("ParentShowHint");
            b.Publish("PopupMenu");
            b.Publish("ShowHint");
            b.Publish("TabOrder");
            b.Publish("TabStop").Default(true);
            b.Publish("Visible");

            b.Publish("OnClick");
            b.Publish("OnDragDrop");
            b.Publish("OnDragOver");
            b.Publish("OnEndDrag");
            b.Publish("OnEnter");
            b.Publish("OnExit");
            b.Publish("OnKeyDown");
            b.Publish("OnKeyPress");
            b.Publish("OnKeyUp");
            b.Publish("OnMouseDown");
            b.Publish("OnMouseMove");
            b.Publish("OnMouseUp");
            b.Publish("OnStartDrag");
        });
    return info;
}
const TClassInfo& TPickChar::ClassType() const { return StaticClassInfo(); }

// --- Life ---------------------------------------------------------------------

// The member initializers are the defaults in the order Create sets them.
// FLastChar and FFirstChar start on the full range rather than the empty
// mark; the first list, assigned below, replaces both.
TPickChar::TPickChar(TComponent* AOwner)
    : TCustomControl(AOwner),
      FAlignment(taRightJustify),
      FAutoSize(true),
      FBevelWidth(2),
      FBoxColor(clWindow),
      FBoxFont(std::make_unique<TFont>()),
      FBoxType(pctCustom),
      FBoxWidth(20),
      FModes{pcmArrowWrap, pcmClickChecked},
      FSelChar(0),
      FMargin(2),
      FPressState(pkIdle),
      FLastChar(255),
      FFirstChar(0) {
    FBoxFont->SetOnChange([this](TObject* Sender) { BoxFontChanged(Sender); });
    // Paint covers every pixel, so the platform need not erase first.
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csOpaque});
    // Builds the list, sizes the box from "Yes" and selects '0'; no OnClick
    // handler can be attached yet.
    SetBoxType(pctYesNo);
    SetWidth(97);
    SetHeight(17);
    SetTabStop(true);
    SetImeMode(TImeMode::imDisable);
}

TPickChar::~TPickChar() {
    // The box font goes first, so nothing the base does while it winds down
    // can reach BoxFontChanged.
    FBoxFont.reset();
}

void TPickChar::Loaded() {
    TCustomControl::Loaded();
    FPressState = Enabled() ? pkIdle : pkDisabled;
    AdjustBounds();
    // The character stored while loading was taken unchecked.
    SetSelChar(FSelChar);
    if (FModes.Contains(pcmAddHint) && !ComponentState().Contains(TComponentStateItem::csDesigning) &&
        AnsiPos(FSelectStr, Hint()) == std::string::npos) {
        SetHint(Hint() + FSelectStr);
    }
}

// --- Plain setters ---------------------------------------------------------------

void TPickChar::SetAlignment(TLeftRight value) {
    if (value != taLeftJustify && value != taRightJustify) return;
    if (value == FAlignment) return;
    FAlignment = value;
    RecreateWnd();
}

void TPickChar::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    if (value) AdjustBounds();
}

void TPickChar::SetBoxColor(TColor value) {
    if (value == FBoxColor) return;
    FBoxColor = value;
    Invalidate();
}

void TPickChar::SetBoxFont(const TFont* value) {
    // Assign notifies through the box font's OnChange when it changes it.
    if (value != nullptr) FBoxFont->Assign(*value);
}

void TPickChar::SetBoxWidth(int value) {
    if (value == FBoxWidth) return;
    FBoxWidth = value;
    Invalidate();
}

void TPickChar::SetModes(TPickCharModes value) {
    // Only the six modes exist; stray bits would not survive a form resource.
    value = TPickCharModes::FromBits(value.ToBits() & 0x3Fu);
    // Of two Enter modes requested at once, the one not yet held wins.
    if (value.Contains(pcmEnterChecked) && value.Contains(pcmEnterNext)) {
        value.Exclude(FModes.Contains(pcmEnterNext) ? pcmEnterNext : pcmEnterChecked);
    }
    if (value == FModes) return;
    FModes = value;
}

void TPickChar::SetBoxType(TPickCharType value) {
    if (value == FBoxType) return;
    if (value != pctCustom) {
        const std::string& preset = BoxTypeStrings(value);
        try {
            SetSelectStr(preset);
        } catch (...) {
            // An OnClick handler that raised while the preset was being
            // selected leaves the preset in place; the type goes with it.
            if (FSelectStr == preset) FBoxType = value;
            throw;
        }
    }
    FBoxType = value;
}

// --- Choice list ------------------------------------------------------------------

void TPickChar::SetSelectStr(const std::string& value) {
    if (value == FSelectStr) return;

    // The text is parsed before anything changes, so a text that lists no
    // character is refused with the old list, size, selection and Hint intact.
    std::vector<TParsedPair> pairs;
    std::bitset<256> listed;
    ParseChoiceList(value, [&](TParsedPair pair) {
        listed.set(pair.Key, !Trim(pair.Text).empty());
        pairs.push_back(std::move(pair));
    });
    if (listed.none()) RaisePickCharError(TMessageId::InvalidString, {value});

    if (FLastChar >= FFirstChar) {
        for (unsigned c = FFirstChar; c <= FLastChar; ++c) {
            if (FItemChars.test(c)) Item(static_cast<TChar>(c)).clear();
        }
    }
    FLastChar = 0;
    FFirstChar = 255;
    FLongestItem.clear();
    FItemChars.reset();

    for (const TParsedPair& pair : pairs) StoreItem(pair.Key, pair.Text);
    if (FFirstChar > FLastChar) RaisePickCharError(TMessageId::InvalidString, {value});

    // The selection runs the application's OnClick. Should it raise, the
    // new list is in place all the same, so the text and Hint follow it
    // before the exception goes on; otherwise the old text would stand over
    // the new list and assigning the old text again would be ignored.
    std::exception_ptr raised;
    if (!ComponentState().Contains(TComponentStateItem::csLoading)) {
        try {
            SetSelChar(FFirstChar);
        } catch (...) {
            raised = std::current_exception();
        }
    }
    if (FModes.Contains(pcmAddHint)) {
        const std::size_t at = AnsiPos(FSelectStr, Hint());
        if (at != std::string::npos) {
            std::string hint = Hint();
            hint.erase(at, FSelectStr.size());
            SetHint(hint);
        }
    }
    FSelectStr = value;
    Invalidate();
    AccessibleListChanged();
    if (raised) std::rethrow_exception(raised);
}

const std::string& TPickChar::Items(TChar key) const {
    static const std::string unlisted;
    return Listed(key) ? Item(key) : unlisted;
}

void TPickChar::StoreItem(TChar key, const std::string& text) {
    if (!IsKey(key)) {
        RaisePickCharError(TMessageId::InvalidChar, {Name(), std::string(1, static_cast<char>(key))});
    }
    std::string& entry = Item(key);
    if (entry == text) return;
    entry = Trim(text);
    if (!entry.empty()) {
        FItemChars.set(key);
        if (key > FLastChar) FLastChar = key;
        if (key < FFirstChar) FFirstChar = key;
        if (FLongestItem.size() < entry.size()) {
            FLongestItem = entry;
            AdjustBounds();
        }
    } else {
        FItemChars.reset(key);
        if (key == FLastChar) {
            FLastChar = 0;
            for (int c = 255; c >= FFirstChar; --c) {
                if (FItemChars.test(static_cast<std::size_t>(c))) {
                    FLastChar = static_cast<TChar>(c);
                    break;
                }
            }
        }
        if (key == FFirstChar) {
            FFirstChar = 255;
            for (int c = 0; c <= FLastChar; ++c) {
                if (FItemChars.test(static_cast<std::size_t>(c))) {
                    FFirstChar = static_cast<TChar>(c);
                    break;
                }
            }
        }
    }
    FBoxType = pctCustom;
}

// --- Selection ---------------------------------------------------------------------

void TPickChar::AnnounceSelection() {
    Invalidate();
    AccessibleSelectionChanged();
    if (FPressState != pkStepping) {
        Changed();
        // The base Click only fires OnClick; the pick box's own Click would
        // take the focus and step.
        TCustomControl::Click();
    }
}

void TPickChar::SetSelChar(TChar value) {
    if (ComponentState().Contains(TComponentStateItem::csLoading)) {
        FSelChar = value;
        return;
    }
    const bool foldCase = !FModes.Contains(pcmCaseSensitive);
    TChar chosen = value;
    if (Listed(value)) {
        chosen = value;
    } else if (foldCase && Listed(UpCase(value))) {
        chosen = UpCase(value);
    } else if (foldCase && Listed(LoCase(value))) {
        chosen = LoCase(value);
    } else if (Listed(FLastChar) && Listed(FFirstChar)) {
        // Anything not above the highest goes to the lowest, not the nearest.
        SetSelChar(value > FLastChar ? FLastChar : FFirstChar);
        MessageBeep(0);
        return;
    } else {
        RaisePickCharError(TMessageId::InvalidSelectStr, {Name()});
    }
    FSelChar = chosen;
    AnnounceSelection();
}

std::unique_ptr<TAccessible> TPickChar::CreateAccessible() { return std::make_unique<TPickCharAccessible>(*this); }

// The list's items first, then the box's text and value, then its checked
// state: the order in which a screen reader speaks the new choice.
void TPickChar::AccessibleSelectionChanged() {
    if (AccessibilityBridge() == nullptr) return;
    auto* accessible = dynamic_cast<TPickCharAccessible*>(AccessibleIfMade());
    if (accessible == nullptr) return;
    NotifyAccessible(&accessible->List(), TAccessibleChange::acSelection);
    NotifyAccessible(accessible, TAccessibleChange::acText);
    NotifyAccessible(accessible, TAccessibleChange::acStates);
}

void TPickChar::AccessibleListChanged() {
    if (AccessibilityBridge() == nullptr) return;
    if (auto* accessible = dynamic_cast<TPickCharAccessible*>(AccessibleIfMade())) accessible->List().ItemsReplaced();
}

// --- Stepping and Checked ------------------------------------------------------------

bool TPickChar::GetChecked() const {
    switch (FBoxType) {
        case pctYesNo:
            return FSelChar == '1' || FSelChar == 'Y';
        case pctTrueFalse:
            return FSelChar == '1' || FSelChar == 'T';
        default:
            return FSelChar != FFirstChar;
    }
}

void TPickChar::SetChecked(bool value) {
    if (value == GetChecked()) return;
    if (FBoxType == pctYesNo || FBoxType == pctTrueFalse) {
        SetSelChar(value ? '1' : '0');
    } else {
        SetSelChar(value ? FLastChar : FFirstChar);
    }
}

// The neighbour search runs on a full integer, so it never wraps through 0
// or 255; past a closed end the SelChar setter clamps (and beeps) or folds.
void TPickChar::SelectPrev() {
    if (FModes.Contains(pcmArrowWrap) && FSelChar == FFirstChar) {
        SetSelChar(FLastChar);
        return;
    }
    int c = FSelChar - 1;
    while (c >= FFirstChar && !Listed(static_cast<TChar>(c))) --c;
    SetSelChar(static_cast<TChar>(c & 0xFF));
}

void TPickChar::SelectNext() {
    if (FModes.Contains(pcmArrowWrap) && FSelChar == FLastChar) {
        SetSelChar(FFirstChar);
        return;
    }
    int c = FSelChar + 1;
    while (c <= FLastChar && !Listed(static_cast<TChar>(c))) ++c;
    SetSelChar(static_cast<TChar>(c & 0xFF));
}

// --- Sizing --------------------------------------------------------------------------

void TPickChar::BoxFontChanged(TObject*) { AdjustBounds(); }

void TPickChar::AdjustBounds() {
    if (ComponentState().Contains(TComponentStateItem::csReading) || !FAutoSize || FLongestItem.empty() ||
        FBoxFont == nullptr) {
        Invalidate();
        return;
    }
    int newWidth = Width();
    int newHeight = Height();
    const int frame = 2 * (FMargin / 2 + FBevelWidth);

    // The screen context lets a box be sized before it has a window.
    {
        TCanvas& canvas = *Canvas();
        const TCanvasDC screen(canvas);
        canvas.Font()->Assign(*FBoxFont);
        // Saturated: a text wider than int holds keeps the box at the widest.
        FBoxWidth = SatAdd(canvas.TextWidth(FLongestItem), frame);
        // A caption of several lines keeps the size it was given.
        if (Caption().find('\r') == std::string::npos) {
            const int boxHeight = SatAdd(canvas.TextHeight(FLongestItem), frame);
            canvas.Font()->Assign(*Font());
            newWidth = SatAdd(SatAdd(canvas.TextWidth(Caption()), FBoxWidth), 2 * FMargin);
            newHeight = std::max(boxHeight, SatAdd(canvas.TextHeight(Caption()), 2 * FMargin));
        }
    }
    if (newWidth == Width() && newHeight == Height()) {
        Invalidate();
    } else {
        SetBounds(Left(), Top(), newWidth, newHeight);
    }
}

// --- Messages ------------------------------------------------------------------------

void TPickChar::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_FONTCHANGED:
            CMFontChanged(message);
            break;
        case CM_TEXTCHANGED:
            CMTextChanged(message);
            break;
        case CM_DIALOGCHAR:
            CMDialogChar(message);
            break;
        case CM_ENABLEDCHANGED:
            CMEnabledChanged(message);
            break;
        case CM_FOCUSCHANGED:
            CMFocusChanged(message);
            break;
        default:
            TCustomControl::WndProc(message);
            break;
    }
}

void TPickChar::CMFontChanged(TMessage& message) {
    TCustomControl::WndProc(message);
    AdjustBounds();
}

void TPickChar::CMTextChanged(TMessage& message) {
    TCustomControl::WndProc(message);
    AdjustBounds();
}

}  // namespace pickchar
