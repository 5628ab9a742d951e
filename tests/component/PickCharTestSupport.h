#pragma once
// Shared pieces of the pick box tests: locales of the tests' own, a look at
// the protected fields, an event recorder, a shown headless form to see
// repaints and change notifications on, and text measurement.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/ChoiceListCheck.h"
#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/controls/HeadlessDriver.h"

namespace pickchar::test {

inline TLocaleInfo EnglishTestLocale() { return EnglishLocale(); }

inline TLocaleInfo JapaneseTestLocale() {
    TLocaleInfo ja;
    ja.PrimaryLanguage = LANG_JAPANESE;
    ja.ShortDayNames = {"日", "月", "火", "水", "木", "金", "土"};
    ja.LongDayNames = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    return ja;
}

// Opens the protected members the tests need to see or call.
class TPickCharProbe : public TPickChar {
public:
    using TPickChar::TPickChar;
    using TPickChar::AdjustBounds;
    using TPickChar::StoreItem;

    const std::string& LongestItem() const { return FLongestItem; }
    TChar FirstChar() const { return FFirstChar; }
    TChar LastChar() const { return FLastChar; }
    TPickState PressState() const { return FPressState; }
    void SetPressState(TPickState state) { FPressState = state; }
    bool IsListed(TChar c) const { return FItemChars.test(c); }
    // The listed characters with their descriptions, "0=No 1=Yes".
    std::string ListText() const {
        std::string out;
        for (int c = 0; c < 256; ++c) {
            if (!FItemChars.test(static_cast<std::size_t>(c))) continue;
            if (!out.empty()) out += ' ';
            out += static_cast<char>(c);
            out += '=';
            out += FItems[static_cast<std::size_t>(c - '!')];
        }
        return out;
    }
    int RecreateCount = 0;

protected:
    void CreateWnd() override { ++RecreateCount; }
};

// The unit's presets and message language for one test, put back after.
class PickCharTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitBoxTypeStrings(EnglishTestLocale());
        FBeepsAtStart = HeadlessBackend().BeepCount();
    }
    void TearDown() override { InitBoxTypeStrings(UserLocale()); }

    int Beeps() const { return HeadlessBackend().BeepCount() - FBeepsAtStart; }

private:
    int FBeepsAtStart = 0;
};

// Counts OnClick and records the selection each one saw. Declared after
// the box it watches, so it lets go of the box's OnClick first.
struct TClickRecorder {
    TClickRecorder() = default;
    TClickRecorder(const TClickRecorder&) = delete;
    TClickRecorder& operator=(const TClickRecorder&) = delete;
    ~TClickRecorder() {
        if (Box != nullptr) Box->SetOnClick({});
    }

    int Count = 0;
    std::vector<std::string> Seen;  // "SelChar|SelectStr|BoxType"
    TPickChar* Box = nullptr;
    void Attach(TPickChar& box) {
        Box = &box;
        box.SetOnClick([this, &box](TObject* Sender) {
            EXPECT_EQ(Sender, &box);
            ++Count;
            Seen.push_back(std::string(1, static_cast<char>(box.SelChar())) + "|" + box.SelectStr() + "|" +
                           std::to_string(static_cast<int>(box.BoxType())));
        });
    }
};

// A form that counts the change notifications its children send up.
class TChangeCountingForm : public TForm {
public:
    using TForm::TForm;
    int ChangedCount = 0;
    void WndProc(TMessage& message) override {
        if (message.Msg == CM_CHANGED) ++ChangedCount;
        TForm::WndProc(message);
    }
};

// A shown form holding one probe pick box, for tests that look at repaints
// (the form's pending paint) and change notifications.
class PickCharOnFormTest : public PickCharTest {
protected:
    void SetUp() override {
        PickCharTest::SetUp();
        Form = std::make_unique<TChangeCountingForm>(nullptr);
        Form->Show();
        Box = new TPickCharProbe(Form.get());
        Box->SetName("PickChar1");
        Box->SetParent(Form.get());
        Settle();
    }
    void TearDown() override {
        Form.reset();
        PickCharTest::TearDown();
    }
    // Paints what is pending and forgets the counts, so a test sees only
    // what its own step does.
    void Settle() {
        Form->PaintInvalid();
        Form->ChangedCount = 0;
        Box->RecreateCount = 0;
    }
    bool Repainted() const { return Form->NeedsPaint(); }

    std::unique_ptr<TChangeCountingForm> Form;
    TPickCharProbe* Box = nullptr;
};

// Size of one line of `text` in `font`, on the screen context.
inline TSize Measure(const TFont& font, const std::string& text) {
    TCanvas canvas;
    HDC dc = GetDC(nullptr);
    canvas.SetHandle(dc);
    canvas.Font()->Assign(font);
    const TSize size = canvas.TextExtent(text);
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    return size;
}

// Calls `action`, which must raise EPickCharError, and returns its message.
template <class F>
std::string PickCharErrorOf(F&& action) {
    try {
        action();
    } catch (const EPickCharError& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no EPickCharError was raised";
    return {};
}

}  // namespace pickchar::test
