// Fuzz target: any bytes assigned to a pick box's SelectStr.
//
// Input: three header bytes that choose the starting state, then the texts
// to assign in turn, each ended by a 0xFF byte (a byte UTF-8 never holds;
// two of them stand for one 0xFF inside a text).
//   byte 0: bits 0-5 Modes, bit 6 loading, bit 7 Japanese locale
//   byte 1: bits 0-2 BoxType assigned first (6 and 7 lie outside the
//           enumeration and are refused), bit 3 AutoSize off, bits 4-5 Hint
//           (none, the list text, it twice, behind a multi-byte character),
//           bit 6 reading, bit 7 an OnClick that raises
//   byte 2: bit 0 press state pkStepping, bit 1 disabled, bit 2 designing,
//           bit 3 caption alignment at the left
// After every assignment the choice-list invariants hold; a refused one
// (EPickCharError) changed nothing and quotes the text; any other exception
// is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "component/ChoiceListCheck.h"
#include "component/PickChar.h"

namespace pickchar {
namespace {

// Raised by the test's own OnClick; the setter must let it through with the
// new list, text and Hint in place.
struct THandlerFault {};

class TFuzzPickChar : public TPickChar {
public:
    using TPickChar::TPickChar;
    using TPickChar::Loaded;
    void SetPressState(TPickState state) { FPressState = state; }
};

TLocaleInfo JapaneseLocale() {
    TLocaleInfo ja;
    ja.PrimaryLanguage = LANG_JAPANESE;
    ja.ShortDayNames = {"日", "月", "火", "水", "木", "金", "土"};
    ja.LongDayNames = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    return ja;
}

std::string Show(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127 && c != '\\' && c != '"') {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

[[noreturn]] void Fault(const std::string& what, std::string_view input) {
    std::fprintf(stderr, "fuzz_selectstr: %s\n  text %s\n", what.c_str(), Show(input).c_str());
    std::abort();
}

void Require(bool ok, const std::string& what, std::string_view input) {
    if (!ok) Fault(what, input);
}

std::vector<std::string> SplitTexts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF) {
            texts.back().push_back(static_cast<char>(data[i]));
        } else if (i + 1 < size && data[i + 1] == 0xFF) {
            texts.back().push_back('\xFF');
            ++i;
        } else {
            texts.emplace_back();
        }
    }
    return texts;
}

std::string HintFor(unsigned mode, const std::string& list) {
    switch (mode) {
        case 1:
            return list;
        case 2:
            return list + list;
        case 3:
            // A text that starts with a continuation byte must not be found
            // inside the Japanese characters.
            return "日本 " + list;
        default:
            return {};
    }
}

void AssignOne(TFuzzPickChar& box, const std::string& text, bool japanese, std::string& previous) {
    const TPickCharSnapshot before = TakeSnapshot(box);
    previous = before.SelectStr;
    bool handlerRaised = false;
    try {
        box.SetSelectStr(text);
    } catch (const EPickCharError& e) {
        const TPickCharSnapshot after = TakeSnapshot(box);
        Require(after == before, "a refused text changed the box:\n" + DescribeDifference(before, after), text);
        // The text is quoted whole, zero bytes and "%s" included.
        const std::string expected = (japanese ? "無効文字列です (" : "Invalid string (") + text + ")";
        Require(e.Message() == expected, "the refusal says " + Show(e.Message()), text);
        Require(CheckChoiceList(after).empty(), "broken after a refusal:\n" + CheckChoiceList(after), text);
        return;
    } catch (const THandlerFault&) {
        handlerRaised = true;
    } catch (const std::exception& e) {
        Fault(std::string("unexpected exception: ") + e.what(), text);
    } catch (...) {
        Fault("unexpected exception of an unknown type", text);
    }
    const TPickCharSnapshot after = TakeSnapshot(box);
    const std::string broken = CheckChoiceList(after);
    Require(broken.empty(), "broken after a taken text:\n" + broken, text);
    Require(after.SelectStr == text, "the text was taken but SelectStr is " + Show(after.SelectStr), text);
    if (text == before.SelectStr) {
        Require(after == before, "the same text again changed the box:\n" + DescribeDifference(before, after), text);
        return;
    }
    Require(after.BoxType == pctCustom, "a taken text left BoxType " + std::to_string(static_cast<int>(after.BoxType)),
            text);
    Require(after.Hint.size() <= before.Hint.size(), "Hint grew to " + Show(after.Hint), text);
    if (!before.Modes.Contains(pcmAddHint)) Require(after.Hint == before.Hint, "Hint changed without pcmAddHint", text);
    if (handlerRaised) Require(!before.Loading, "OnClick ran while loading", text);
}

}  // namespace
}  // namespace pickchar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pickchar;
    if (size < 3) return 0;
    const unsigned state = data[0];
    const unsigned setup = data[1];
    const unsigned extra = data[2];
    const bool japanese = (state & 0x80u) != 0;
    const bool loading = (state & 0x40u) != 0;
    const bool reading = (setup & 0x40u) != 0;

    static const TLocaleInfo ja = JapaneseLocale();
    InitBoxTypeStrings(japanese ? ja : EnglishLocale());

    TFuzzPickChar box(nullptr);
    box.SetName("PickChar1");
    box.SetCaption("&Pick");
    if ((extra & 0x08u) != 0) box.SetAlignment(taLeftJustify);
    box.SetModes(TPickCharModes::FromBits(state & 0x3Fu));
    if ((setup & 0x08u) != 0) box.SetAutoSize(false);
    try {
        box.SetBoxType(static_cast<TPickCharType>(setup & 0x07u));
    } catch (const EPickCharError&) {
        // Outside the enumeration: no preset, refused, the old list stays.
    }
    box.SetHint(HintFor((setup >> 4) & 0x03u, box.SelectStr()));
    if ((extra & 0x02u) != 0) box.SetEnabled(false);
    if ((extra & 0x04u) != 0) box.SetDesigning(true);
    if ((extra & 0x01u) != 0) box.SetPressState(pkStepping);
    if (loading) box.SetLoadingFlag(true);
    if (reading) box.SetReadingFlag(true);

    // The handler runs inside the selection, before the new text is stored.
    std::string previous;
    const bool raise = (setup & 0x80u) != 0;
    std::string current;
    box.SetOnClick([&](TObject*) {
        const TPickCharSnapshot now = TakeSnapshot(box);
        Require(now.SelectStr == previous, "OnClick saw SelectStr " + Show(now.SelectStr), current);
        Require(now.ItemChars.test(now.SelChar), "OnClick saw an unlisted SelChar", current);
        if (raise) throw THandlerFault{};
    });

    for (const std::string& text : SplitTexts(data + 3, size - 3)) {
        current = text;
        AssignOne(box, text, japanese, previous);
    }

    if (loading) {
        // The end of loading selects the stored character against the list.
        box.SetReadingFlag(false);
        previous = box.SelectStr();
        current = "(Loaded)";
        try {
            box.Loaded();
        } catch (const THandlerFault&) {
        } catch (const std::exception& e) {
            Fault(std::string("Loaded raised: ") + e.what(), current);
        }
        const std::string broken = CheckChoiceList(TakeSnapshot(box));
        Require(broken.empty(), "broken after Loaded:\n" + broken, current);
    }
    box.SetOnClick({});
    return 0;
}
