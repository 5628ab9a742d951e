// The edit box driven as a user would on the headless backend: its keys
// (a table), OnChange, the mouse, scrolling, the clipboard with the other
// programs played by the headless clipboard, the input method's
// composition and commit on the stand-in input method, its look at scale
// 1 and 2, form resources, and what assistive technology sees.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingBridge.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Reader.h"
#include "platform/core/Writer.h"
#include "platform/graphics/EditLine.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Two fixtures build a form around a TEditProbe and a THeadlessDriver, and the tests send input
// through the driver, then read the box's public state and the fields the probe makes public.
// Caret and selection positions are byte offsets into UTF-8 text, so the constants here matter by
// their length as well as their look. EditTest counts OnChange calls in Changes, while EditPaint
// runs at two scales and reads pixels from a screenshot. Clipboard, input method, scale and glyph
// drawing belong to shared objects that outlive a form, so TearDown puts back what the tests of
// its fixture switch.
const std::string Acute = "\xCC\x81";                                  // U+0301, combining
// Eight bytes: the thumb and the skin tone take four each, yet the caret must never stop between
// them.
const std::string ThumbsUpMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍 with a skin tone
// Eighteen bytes: three people of four bytes, held together by two joiners of three bytes.
const std::string Family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
// Two regional indicators of four bytes each make one flag. Two flags in a row are therefore four
// indicators that must be split in pairs.
const std::string FlagJapan = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";      // 🇯🇵
const std::string Ka = "\xE3\x81\x8B";                                 // か
const std::string Ni = "\xE6\x97\xA5";                                 // 日
const std::string Hon = "\xE6\x9C\xAC";                                // 本
const std::string Go = "\xE8\xAA\x9E";                                 // 語

// An edit box whose caret, selection, composition and scroll a test reads.
class TEditProbe : public TEdit {
public:
    using TEdit::TEdit;
    using TEdit::FAnchor;
    using TEdit::FCaret;
    using TEdit::FComposition;
    using TEdit::FScroll;
    // Writes the fields directly, past the setters, so a test that looks at pixels has to call
    // Invalidate itself. Both values are byte offsets and should lie between graphemes.
    void Place(std::size_t anchor, std::size_t caret) {
        FAnchor = anchor;
        FCaret = caret;
    }
    // Where a caret before `index` stands on the form, the text scrolled
    // as it is now and nothing composed.
    int FormX(std::size_t index) const {
        // Measures the text afresh with the box's own font. The 3 is the distance from the box's
        // left edge to the text: two pixels of frame and one of space. Taking off FScroll turns a
        // position in the text into one on the form.
        TEditLine line;
        line.Assign(*Font(), Text());
        return Left() + 3 + line.CaretX(index) - FScroll;
    }
    int MiddleY() const { return Top() + Height() / 2; }
};

// A form with a label that leads to the edit box, the box, and a second box.
class EditTest : public ::testing::Test {
protected:
    // The controls are made with the form as owner and kept here as plain pointers, so they live
    // only as long as Form. The handler goes on after the first SetText, and Changes is zeroed
    // last, so a test counts from nothing whatever the setup and the first messages did.
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 100);
        Label = new TLabel(Form.get());
        Label->SetParent(Form.get());
        Label->SetBounds(8, 14, 40, 13);
        Label->SetCaption("&Name:");
        Edit = new TEditProbe(Form.get());
        Edit->SetName("Edit1");
        Edit->SetParent(Form.get());
        Edit->SetBounds(60, 10, 121, 21);
        Edit->SetText("");
        Edit->SetOnChange([this](TObject*) { ++Changes; });
        Label->SetFocusControl(Edit);
        Other = new TEdit(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(60, 40, 121, 21);
        Other->SetText("");
        Driver = std::make_unique<THeadlessDriver>(*Form);
        Form->Show();
        // Lets the loop deal with what showing the form queued before a test sends input.
        Driver->ProcessMessages();
        Changes = 0;
    }
    // The driver was built on a reference to the form, so it goes first. The backend is shared
    // between tests: an input method left on would turn the next test's typing into compositions,
    // and a filled clipboard would feed its pastes.
    void TearDown() override {
        Driver.reset();
        Form.reset();
        HeadlessBackend().SetInputMethodOn(false);
        HeadlessBackend().Clipboard().Clear();
    }
    // Needs the form to have its native window, which holds after Show in SetUp. The cast to a
    // reference throws if the window is of another kind.
    THeadlessWindow& Window() { return dynamic_cast<THeadlessWindow&>(*Form->NativeWindow()); }
    // Keys by name, separated by spaces: Left, Right, Up, Down, Home, End,
    // BS, Del, Ins, Tab, Return, a letter, each with S- (Shift) and C-
    // (Ctrl) before it as held ("S-C-Right"); "=abc" types abc.
    void Press(const std::string& keys) {
        // Splitting at blanks means that "=" cannot type a blank. Tokens are sent in order, one
        // key or one run of typing at a time.
        std::istringstream in(keys);
        std::string token;
        while (in >> token) {
            if (token[0] == '=') {
                Driver->Type(token.substr(1));
                continue;
            }
            TShiftState shift;
            // Strips one prefix a round: "S-C-Right" gives Shift and leaves "C-Right", then gives
            // Ctrl and leaves "Right". The size test leaves at least one character as the key, so
            // "C-A" ends as "A". A prefix letter other than S counts as Ctrl.
            while (token.size() > 2 && token[1] == '-') {
                shift.Include(token[0] == 'S' ? ssShift : ssCtrl);
                token.erase(0, 2);
            }
            static const std::vector<std::pair<std::string, TWord>> names = {
                {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},     {"Down", VK_DOWN},
                {"Home", VK_HOME}, {"End", VK_END},     {"BS", VK_BACK},   {"Del", VK_DELETE},
                {"Ins", VK_INSERT}, {"Tab", VK_TAB},    {"Return", VK_RETURN}};
            // A single letter is its own key code, as the virtual key codes of letters are their
            // capitals; write "C-A", not "C-a". Longer tokens start at 0 and get their code from
            // the table.
            TWord key = token.size() == 1 ? static_cast<TWord>(token[0]) : 0;
            for (const auto& [name, code] : names) {
                if (name == token) key = code;
            }
            // A misspelt key leaves 0 and fails here. The assertion returns from Press only, so
            // the calling test goes on with the rest of its keys unsent.
            ASSERT_NE(key, 0) << "no key " << token;
            Driver->Key(key, shift);
        }
    }
    // Pumps the loop after SetFocus, so that what the focus change queued is done before the test
    // goes on.
    void Focus(TWinControl* control) {
        control->SetFocus();
        Driver->ProcessMessages();
    }

    std::unique_ptr<TForm> Form;
    TLabel* Label = nullptr;
    TEditProbe* Edit = nullptr;
    TEdit* Other = nullptr;
    std::unique_ptr<THeadlessDriver> Driver;
    // Raised by the handler set on Edit alone; changes of Other are not counted.
    int Changes = 0;
};

// --- Keys ---------------------------------------------------------------------------

TEST_F(EditTest, KeysMoveSelectAndDeleteByGrapheme) {
    // One row of the table: the state before, the keys, the state after. The last three members
    // have defaults, so most rows leave them out; a MaxLength of 0 means no limit.
    struct TCase {
        const char* Name;
        std::string Text;
        std::size_t Anchor, Caret;
        std::string Keys;
        std::string Result;
        std::size_t ResultAnchor, ResultCaret;
        int MaxLength = 0;
        bool ReadOnly = false;
        int Beeps = 0;
    };
    // The accent takes two bytes, so the caret may stand at 0, 1, 4 and 5. Two steps left from 5
    // give 4, then 1.
    const std::string mark = "ae" + Acute + "b";  // a, e with its accent, b
    // The caret may stand at 0, 1, 9 and 10, so one step right from 1 gives 9.
    const std::string emoji = "a" + ThumbsUpMedium + "b";
    // Words of "quick brown fox" start at 0, 6 and 12, which are the stops of Ctrl+Left and
    // Ctrl+Right. With MaxLength 4, "abc" takes the d and beeps once for the e; with MaxLength 3,
    // two characters of three bytes take a third and end at byte 9. Backspace at the start and
    // Delete at the end are silent, while a read-only box beeps for each refused key. The literal
    // "a\xFF" "b" is in two pieces because the b would otherwise be read as another hex digit.
    const TCase cases[] = {
        {"Left steps over a letter with its mark", mark, 5, 5, "Left Left", mark, 1, 1},
        {"Right steps over an emoji with its skin tone", emoji, 1, 1, "Right", emoji, 9, 9},
        {"Up and Down move as Left and Right", mark, 1, 1, "Down Down Up", mark, 4, 4},
        {"Shift+Left selects, Left then goes to the start", "abcd", 4, 4, "S-Left S-Left Left", "abcd", 2, 2},
        {"Right goes to the end of a selection", "abcd", 0, 0, "S-Right S-Right Right", "abcd", 2, 2},
        {"Home and End", "abc", 1, 1, "End", "abc", 3, 3},
        {"Home", "abc", 2, 2, "Home", "abc", 0, 0},
        {"Shift+End selects to the end", "abc", 1, 1, "S-End", "abc", 1, 3},
        {"Shift+Home selects to the start", "abc", 2, 2, "S-Home", "abc", 2, 0},
        {"Ctrl+Right goes to the next word", "quick brown fox", 0, 0, "C-Right C-Right", "quick brown fox", 12, 12},
        {"Ctrl+Left goes to the word's start", "quick brown fox", 15, 15, "C-Left C-Left", "quick brown fox", 6, 6},
        {"Shift+Ctrl+Right selects a word", "quick brown", 0, 0, "S-C-Right", "quick brown", 0, 6},
        {"Backspace takes a letter with its mark", mark, 4, 4, "BS", "ab", 1, 1},
        {"Backspace takes an emoji sequence", "x" + Family, 19, 19, "BS", "x", 1, 1},
        {"Ctrl+H is Backspace", "ab", 2, 2, "C-H", "a", 1, 1},
        {"Delete takes an emoji with its skin tone", emoji, 1, 1, "Del", "ab", 1, 1},
        {"Delete takes a flag", FlagJapan + FlagJapan, 0, 0, "Del", FlagJapan, 0, 0},
        {"Backspace at the start and Delete at the end do nothing", "ab", 0, 0, "BS End Del", "ab", 2, 2},
        {"Backspace takes the selection", "abcd", 1, 3, "BS", "ad", 1, 1},
        {"Delete takes the selection", "abcd", 3, 1, "Del", "ad", 1, 1},
        {"Typing replaces the selection", "abcd", 1, 3, "=x", "axd", 2, 2},
        {"Typing goes in at the caret", "ad", 1, 1, "=bc", "abcd", 3, 3},
        {"A character of several bytes is typed whole", "", 0, 0, "=" + Ni + Hon, Ni + Hon, 6, 6},
        {"Ctrl+A selects everything", "abc", 1, 1, "C-A", "abc", 0, 3},
        {"Bytes that are no text are one grapheme each", "a\xFF" "b", 0, 0, "Right Right", "a\xFF" "b", 2, 2},
        {"MaxLength stops typing, with a beep", "abc", 3, 3, "=de", "abcd", 4, 4, 4, false, 1},
        {"MaxLength counts characters, not bytes", Ni + Hon, 6, 6, "=" + Go + "x", Ni + Hon + Go, 9, 9, 3, false, 1},
        {"A selection makes room", "abcd", 0, 4, "=xy", "xy", 2, 2, 4},
        {"A read-only box beeps at typing and deleting", "abc", 1, 1, "=x BS Del", "abc", 1, 1, 0, true, 3},
        {"A read-only box still moves and selects", "abc", 0, 0, "S-End Left", "abc", 0, 0, 0, true, 0},
    };
    Focus(Edit);
    for (const TCase& c : cases) {
        // The limits of the previous row are lifted before the new text goes in, and this row's
        // are set only after it, so they bear on the keys and not on the setup. Place comes after
        // SetText, which moves the caret to the start.
        Edit->SetReadOnly(false);
        Edit->SetMaxLength(0);
        Edit->SetText(c.Text);
        Edit->Place(c.Anchor, c.Caret);
        Edit->SetMaxLength(c.MaxLength);
        Edit->SetReadOnly(c.ReadOnly);
        // The driver's count runs on through all rows, so only the difference belongs to this one.
        const int beeps = Driver->Beeps();
        Press(c.Keys);
        EXPECT_EQ(Edit->Text(), c.Result) << c.Name;
        EXPECT_EQ(Edit->FAnchor, c.ResultAnchor) << c.Name;
        EXPECT_EQ(Edit->FCaret, c.ResultCaret) << c.Name;
        EXPECT_EQ(Driver->Beeps() - beeps, c.Beeps) << c.Name;
    }
}

TEST_F(EditTest, TabAndReturnAreTheFormsAndTypeNothing) {
    Focus(Edit);
    // Return adds no character and leaves the two typed letters as they are.
    Press("=ab Return");
    EXPECT_EQ(Edit->Text(), "ab");
    Press("Tab");
    EXPECT_EQ(Form->ActiveControl(), Other);
    // Coming back with Shift+Tab selects both letters of "ab", hence a length of 2.
    Press("S-Tab");
    EXPECT_EQ(Form->ActiveControl(), Edit);
    EXPECT_EQ(Edit->SelLength(), 2u) << "entered by the keyboard, the whole text is selected";
}

TEST_F(EditTest, OnChangeFiresOnceForEveryChangeOfTheText) {
    Focus(Edit);
    // Each typed character is a change of its own, so two letters make two calls.
    Press("=ab");
    EXPECT_EQ(Changes, 2);
    Press("Left Home S-End");
    EXPECT_EQ(Changes, 2) << "moving and selecting change nothing";
    // S-End had selected both letters, so one Backspace removes "ab" in a single change and leaves
    // the text empty. That is why the SetText(\"\") that follows finds nothing to change.
    Press("BS");
    EXPECT_EQ(Changes, 3);
    Edit->SetText("");
    EXPECT_EQ(Changes, 3) << "the same text";
    Edit->SetText("program");
    EXPECT_EQ(Changes, 4);
    EXPECT_EQ(Edit->SelStart(), 0u) << "text from the program puts the caret at the start";
    Edit->SetSelStart(3);
    Edit->SetSelLength(2);
    EXPECT_EQ(Edit->SelText(), "gr");
    // Replacing a selection is one change, although text goes out and text comes in. The caret
    // ends behind the new text: 3 + 2 = 5.
    Edit->SetSelText("GR");
    EXPECT_EQ(Edit->Text(), "proGRam");
    EXPECT_EQ(Edit->SelStart(), 5u);
    EXPECT_EQ(Changes, 5);
}

TEST_F(EditTest, OnKeyPressMayChangeOrDropWhatIsTyped) {
    // Setting the key to 0 drops it, and 0 lies outside a to z, so the second test leaves it
    // alone. Taking 32 from a small ASCII letter gives its capital: 97 for a becomes 65 for A. The
    // character of several bytes matches neither test and must arrive unharmed.
    Edit->SetOnKeyPress([](TObject*, TChar& key) {
        if (key == 'x') key = 0;
        if (key >= 'a' && key <= 'z') key = static_cast<TChar>(key - 32);
    });
    Focus(Edit);
    Press("=axb =" + Ni);
    EXPECT_EQ(Edit->Text(), "AB" + Ni);
}

// --- The mouse ------------------------------------------------------------------------

TEST_F(EditTest, TheMousePlacesTheCaretAndSelects) {
    Edit->SetText("abc def");
    const int y = Edit->MiddleY();
    // The focus comes with this click, and the box must not answer it by selecting everything, as
    // it does when entered with Tab.
    Driver->Click(TPoint{Edit->FormX(3), y});
    EXPECT_EQ(Form->ActiveControl(), Edit);
    EXPECT_EQ(Edit->FCaret, 3u);
    EXPECT_EQ(Edit->SelLength(), 0u) << "a press places the caret, it does not select all";

    // One pixel inside the letters at either end: a point just right of the boundary at 1 still
    // gives 1, and one just left of the boundary at 5 gives 5. The caret goes to the nearer
    // boundary.
    Driver->MouseDown(TPoint{Edit->FormX(1) + 1, y});
    Driver->MouseMove(TPoint{Edit->FormX(5) - 1, y}, {ssLeft});
    Driver->MouseUp(TPoint{Edit->FormX(5) - 1, y});
    EXPECT_EQ(Edit->FAnchor, 1u);
    EXPECT_EQ(Edit->FCaret, 5u);
    // The move carries no ssLeft, and the button was released before it, so the selection of the
    // drag must stand.
    Driver->MouseMove(TPoint{Edit->FormX(7), y});
    EXPECT_EQ(Edit->FCaret, 5u) << "no button held, no selecting";

    // The anchor is still 1 from the drag, so the selection grows from 1..5 to 1..6.
    Driver->MouseDown(TPoint{Edit->FormX(6), y}, TMouseButton::mbLeft, {ssShift});
    Driver->MouseUp(TPoint{Edit->FormX(6), y});
    EXPECT_EQ(Edit->FAnchor, 1u) << "Shift extends the selection";
    EXPECT_EQ(Edit->FCaret, 6u);

    // Two pixels past offset 5 lies in the e of "def", and the whole word is selected, not only
    // the part from the pointer on.
    Driver->DoubleClick(TPoint{Edit->FormX(5) + 2, y});
    EXPECT_EQ(Edit->SelText(), "def");
    // Offset 3 is where the blank begins, so one pixel further is on the blank itself.
    Driver->DoubleClick(TPoint{Edit->FormX(3) + 1, y});
    EXPECT_EQ(Edit->SelText(), " ") << "between words, the blank";
}

TEST_F(EditTest, TheCaretStaysInViewAndTheTextFillsTheBox) {
    std::string text;
    // Ten words of six characters and twenty of seven, blanks included, make 200 characters, far
    // more than a box 121 pixels wide can show.
    for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " ";
    Edit->SetText(text);
    Focus(Edit);
    // Reads the caret and the scroll anew at each call. The caret has to stand within the same
    // three-pixel margin on both sides that FormX uses on the left.
    auto caretInside = [&] {
        const int x = Edit->FormX(Edit->FCaret);
        return x >= Edit->Left() + 3 && x < Edit->Left() + Edit->Width() - 3;
    };
    Press("End");
    EXPECT_GT(Edit->FScroll, 0);
    EXPECT_TRUE(caretInside());
    const int atEnd = Edit->FScroll;
    // Takes the last blank and the 9 of "word29". The text gets narrower, so the scroll has to
    // shrink with it, or a gap would open at the right.
    Press("BS BS");
    EXPECT_LT(Edit->FScroll, atEnd) << "the end stays at the right edge";
    EXPECT_TRUE(caretInside());
    Press("Home");
    EXPECT_EQ(Edit->FScroll, 0);
    // Dragging past the right edge scrolls the text along.
    const int y = Edit->MiddleY();
    // Starts from scroll 0, after Home, so a scroll above 0 at the end can come only from the
    // drag.
    Driver->MouseDown(TPoint{Edit->Left() + 10, y});
    Driver->MouseMove(TPoint{Edit->Left() + Edit->Width() + 40, y}, {ssLeft});
    Driver->MouseUp(TPoint{Edit->Left() + Edit->Width() + 40, y});
    EXPECT_GT(Edit->FScroll, 0);
    EXPECT_GT(Edit->SelLength(), 0u);
    // The new text fits, so no scroll of the longer text may remain.
    Edit->SetText("short");
    EXPECT_EQ(Edit->FScroll, 0);
}

// --- The clipboard --------------------------------------------------------------------

TEST_F(EditTest, CopyAndCutGiveTheClipboardTheSelection) {
    THeadlessClipboard& clipboard = HeadlessBackend().Clipboard();
    Focus(Edit);
    // Two steps left from the end select "py", with the anchor at 4 and the caret at 2.
    Press("=copy S-Left S-Left C-C");
    EXPECT_EQ(clipboard.PasteElsewhere(), "py");
    EXPECT_EQ(Edit->Text(), "copy");
    // Home drops the selection first, so S-Right takes just the c, and the cut leaves "opy" with
    // the caret at 0.
    Press("Home S-Right C-X");
    EXPECT_EQ(clipboard.PasteElsewhere(), "c");
    EXPECT_EQ(Edit->Text(), "opy");
    // Ctrl+Ins copies and leaves the selection standing, so the Shift+Del further down still has
    // all of "opy" to cut.
    Press("S-End C-Ins");
    EXPECT_EQ(clipboard.PasteElsewhere(), "opy");
    Press("S-Del");
    EXPECT_EQ(Edit->Text(), "");
    // Puts another program's text on the clipboard. A copy without a selection must leave it
    // there, not replace it with an empty string.
    clipboard.CopyElsewhere("theirs");
    Press("C-C");
    EXPECT_EQ(clipboard.PasteElsewhere(), "theirs") << "nothing selected, nothing copied";
}

TEST_F(EditTest, APasteArrivesLaterAndGoesInAtTheCaret) {
    THeadlessClipboard& clipboard = HeadlessBackend().Clipboard();
    clipboard.CopyElsewhere("two\r\nlines\n");
    Focus(Edit);
    Press("=ab Left");
    // Only asks for the text. The box is unchanged until ProcessMessages brings the answer.
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), "ab") << "the answer comes from the loop";
    Driver->ProcessMessages();
    // The pair \r\n becomes one space, not two, so "two lines " has ten characters. Put in at
    // offset 1 it moves the caret to 1 + 10 = 11.
    EXPECT_EQ(Edit->Text(), "atwo lines b") << "line breaks become spaces";
    EXPECT_EQ(Edit->FCaret, 11u);

    clipboard.CopyElsewhere("xyz");
    // The text has 12 characters, so a limit of 14 leaves room for two of "xyz". The part that
    // does not fit costs one beep for the whole paste.
    Edit->SetMaxLength(14);
    const int beeps = Driver->Beeps();
    Press("S-Ins");
    EXPECT_EQ(Edit->Text(), "atwo lines xyb") << "as much as MaxLength leaves room for";
    EXPECT_EQ(Driver->Beeps() - beeps, 1);
    Edit->SetMaxLength(0);
    // The limit is off again, and the selection made by Ctrl+A is replaced by the pasted text.
    Press("C-A C-V");
    EXPECT_EQ(Edit->Text(), "xyz") << "a paste replaces the selection";
}

TEST_F(EditTest, APasteThatFindsNoTextOrNoFocusTypesNothing) {
    THeadlessClipboard& clipboard = HeadlessBackend().Clipboard();
    Focus(Edit);
    // An owner that never answers: nothing, once the deadline has passed.
    clipboard.StallElsewhere();
    Press("C-V");
    // Moves the driver's clock just past the deadline. The request has to be given up by then,
    // which Waiting shows by going back to 0.
    Driver->AdvanceTime(ClipboardDeadline + 1ms);
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(clipboard.Waiting(), 0u);
    // Ends the stalled owner too, so the next paste meets an empty clipboard and not one that
    // keeps silent.
    clipboard.Clear();
    Press("C-V");
    EXPECT_EQ(Edit->Text(), "") << "an empty clipboard";

    // The focus went to the other box before the answer came.
    clipboard.CopyElsewhere("late");
    // The answer can come only from ProcessMessages, so moving the focus in between makes it
    // arrive late. It must reach neither the box that asked nor the one that now has the focus.
    Edit->PasteFromClipboard();
    Other->SetFocus();
    Driver->ProcessMessages();
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Other->Text(), "");

    // A read-only box asks for nothing.
    Focus(Edit);
    Edit->SetReadOnly(true);
    Press("C-V");
    EXPECT_EQ(clipboard.Waiting(), 0u);
    EXPECT_EQ(Edit->Text(), "");

    // A box freed while its paste is under way is never called.
    Edit->SetReadOnly(false);
    Edit->PasteFromClipboard();
    // Deleting the box by hand relies on it leaving its owner, as the form frees its components in
    // TearDown. The pointer is cleared so that nothing uses it afterwards.
    delete Edit;
    Edit = nullptr;
    Driver->ProcessMessages();
    EXPECT_EQ(Other->Text(), "");
}

// --- The input method -------------------------------------------------------------------

TEST_F(EditTest, TheCompositionShowsAtTheCaretUntilItIsCommitted) {
    HeadlessBackend().SetInputMethodOn(true);
    Edit->SetText("ac");
    Focus(Edit);
    // SetText counted as a change, so the count starts over before the composing.
    Changes = 0;
    EXPECT_TRUE(Window().InputMethodEnabled());
    Press("Home Right =k");
    EXPECT_EQ(Edit->FComposition.Text, "k");
    Press("=a");
    EXPECT_EQ(Edit->FComposition.Text, Ka);
    // The cursor is a byte offset within the composition, here 3, which is behind its only
    // character.
    EXPECT_EQ(Edit->FComposition.Cursor, Ka.size());
    EXPECT_EQ(Edit->Text(), "ac") << "nothing is typed before the commit";
    EXPECT_EQ(Changes, 0);
    // The input method is told where the caret is: after what it composes.
    TEditLine composed;
    composed.Assign(*Edit->Font(), Ka);
    const TRect spot = Window().CompositionSpot();
    // FormX measures the committed text "ac" alone. That is right for offset 1, as the composition
    // is drawn from there, and its width is added to reach the caret.
    EXPECT_EQ(spot.Left, Edit->FormX(1) + composed.Width());
    EXPECT_EQ(spot.Height(), composed.Height());

    // Here Return commits the composition and does not reach the form. The three bytes go in at
    // offset 1, so the caret ends at 4, and the commit counts as one change.
    Press("Return");
    EXPECT_EQ(Edit->Text(), "a" + Ka + "c");
    EXPECT_EQ(Edit->FComposition.Text, "");
    EXPECT_EQ(Edit->FCaret, 4u);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Window().CompositionSpot().Left, Edit->FormX(4));

    // Composed over a selection, the commit replaces it.
    Press("C-A =ka BS");
    EXPECT_EQ(Edit->FComposition.Text, "k") << "Backspace takes back a letter of the composition";
    Press("=i Return");
    EXPECT_EQ(Edit->Text(), "\xE3\x81\x8D");  // き
}

// An X input method server does not always clear what it composed when it
// commits (ibus, now and then, when the machine is busy): the commit ends
// what the box shows as composed all the same, or the text stands twice.
TEST_F(EditTest, ACommitEndsTheCompositionTheServerLeftShown) {
    HeadlessBackend().SetInputMethodOn(true);
    Focus(Edit);
    Press("=ka");
    ASSERT_EQ(Edit->FComposition.Text, Ka);
    // Plays a server that sends the text without first emptying its composition. The text must
    // hold the character once.
    Driver->Commit(Ka);
    EXPECT_EQ(Edit->Text(), Ka);
    EXPECT_EQ(Edit->FComposition.Text, "");
}

TEST_F(EditTest, AFocusChangeEndsTheComposition) {
    HeadlessBackend().SetInputMethodOn(true);
    Focus(Edit);
    Press("=ka");
    // The click moves the focus in the middle of composing, so か has to be committed to Edit
    // before Other takes over.
    Driver->ClickControl(*Other);
    EXPECT_EQ(Form->ActiveControl(), Other);
    EXPECT_EQ(Edit->FComposition.Text, "");
    EXPECT_EQ(Edit->Text(), Ka) << "what was composed goes to the box it was composed for";
    EXPECT_EQ(Other->Text(), "");
    // Composing in the second box starts afresh: a leftover "ka" would show up in its text.
    Press("=ni Return");
    EXPECT_EQ(Other->Text(), "\xE3\x81\xAB");  // に
    EXPECT_EQ(Edit->Text(), Ka);
}

TEST_F(EditTest, AReadOnlyBoxTakesNoTextFromTheInputMethod) {
    HeadlessBackend().SetInputMethodOn(true);
    Focus(Edit);
    EXPECT_TRUE(Window().InputMethodEnabled());
    Edit->SetReadOnly(true);
    EXPECT_FALSE(Window().InputMethodEnabled()) << "switched off while the box has the focus";
    const int beeps = Driver->Beeps();
    // With the input method off, k and a reach the box as two plain characters, and each is
    // refused with a beep.
    Press("=ka");
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Driver->Beeps() - beeps, 2);
    Edit->SetReadOnly(false);
    EXPECT_TRUE(Window().InputMethodEnabled());
}

// --- Form resources ---------------------------------------------------------------------

class TEditForm : public TForm {
public:
    using TForm::TForm;
    // The information is built on first use and then kept. Giving TForm's as the parent brings in
    // what a form already has, and registering NameChange by name is what lets a resource's
    // "OnChange = NameChange" find the method.
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TEditForm>(
            "TEditForm", &TForm::StaticClassInfo(),
            [](TClassBuilder<TEditForm>& b) { b.Method("NameChange", &TEditForm::NameChange); });
        return info;
    }
    // Lets code that holds only a TForm reach the information of this class, and so the method
    // registered with it.
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }
    void NameChange(TObject*) { ++Changes; }
    int Changes = 0;
};

TEST(EditResource, WritesWhatItReadsBackAndLeavesOutTheDefaults) {
    // #233 is é, which takes two bytes in UTF-8. The text is six bytes but five characters, so it
    // just fits the MaxLength read before it.
    const std::string resource =
        "object EditForm: TEditForm\n"
        "  object Edit1: TEdit\n"
        "    Left = 8\n"
        "    Top = 8\n"
        "    MaxLength = 5\n"
        "    ReadOnly = True\n"
        "    Text = 'h'#233'llo'\n"
        "    OnChange = NameChange\n"
        "  end\n"
        "end\n";
    auto form = std::make_unique<TEditForm>(nullptr);
    ReadComponentResource(*form, resource);
    auto* edit = dynamic_cast<TEdit*>(form->FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "h\xC3\xA9llo");
    EXPECT_EQ(edit->MaxLength(), 5);
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_EQ(edit->Width(), 121) << "the default size";
    EXPECT_EQ(form->Changes, 0) << "OnChange is bound after the text was read";
    // ReadOnly stops the user, not the program: SetText still works and calls the bound handler.
    edit->SetText("x");
    EXPECT_EQ(form->Changes, 1);
    // Puts the first text back, so what is written below has the accented letter to carry through.
    edit->SetText("h\xC3\xA9llo");

    const std::string written = WriteComponentResource(*form);
    // The four blanks before Color keep the search to a property of the box: one of the form
    // itself is indented by two only.
    for (const char* left : {"TabStop", "    Color", "ParentColor", "AutoSelect"}) {
        EXPECT_EQ(written.find(left), std::string::npos) << left << " is a default:\n" << written;
    }
    // Reading the written text into a fresh form shows that the values survive, and that the event
    // is kept as the name of its method.
    auto again = std::make_unique<TEditForm>(nullptr);
    ReadComponentResource(*again, written);
    auto* copy = dynamic_cast<TEdit*>(again->FindComponent("Edit1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text(), edit->Text());
    EXPECT_EQ(copy->MaxLength(), 5);
    EXPECT_TRUE(copy->ReadOnly());
    EXPECT_EQ(copy->OnChange().MethodName(), "NameChange");

    // The build's checker knows the class from the registry.
    EXPECT_NO_THROW(CheckComponentResource("object F: TForm\n  object E: TEdit\n    MaxLength = 3\n  end\nend\n",
                                           "F.dfm", TForm::StaticClassInfo(), {}));
    // MaxLenght is misspelt on purpose: a property the class does not have must be refused.
    EXPECT_THROW(CheckComponentResource("object F: TForm\n  object E: TEdit\n    MaxLenght = 3\n  end\nend\n",
                                        "F.dfm", TForm::StaticClassInfo(), {}),
                 EReadError);
}

// --- What assistive technology sees ------------------------------------------------------

TEST_F(EditTest, AssistiveTechnologySeesAnEditableTextWithItsCaret) {
    // The reference is kept for the whole test, and its states are asked again after each change,
    // so they have to follow the box. The & of the label's caption marks its access key and is not
    // part of the name.
    TAccessible& a = *Edit->Accessible();
    EXPECT_EQ(a.Role(), TAccessibleRole::arText);
    EXPECT_EQ(a.Name(), "Name:") << "named by the label that leads to it";
    EXPECT_TRUE(a.Facets().Contains(TAccessibleFacet::afText));
    EXPECT_TRUE(a.States().Contains(TAccessibleState::asEditable));
    EXPECT_TRUE(a.States().Contains(TAccessibleState::asSingleLine));
    Edit->SetReadOnly(true);
    EXPECT_FALSE(a.States().Contains(TAccessibleState::asEditable));
    Edit->SetReadOnly(false);

    // Eight bytes but four characters: 日, x, the stray byte and 本. Assistive technology counts in
    // characters, so every offset below has to be converted.
    Edit->SetText(Ni + "x\xFF" + Hon);
    EXPECT_EQ(a.Text(), Ni + "x\xEF\xBF\xBD" + Hon) << "a byte that is no character is U+FFFD";
    // Bytes 3 and 5 are characters 1 and 3, since 日 takes three bytes while x and the stray byte
    // take one each.
    Edit->Place(Ni.size(), Ni.size() + 2);
    int start = -1;
    int end = -1;
    EXPECT_EQ(a.CaretOffset(), 3);
    EXPECT_TRUE(a.TextSelection(start, end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    // The order is kept, not sorted: character 4 becomes the anchor at byte 8, and the caret goes
    // to 0.
    EXPECT_TRUE(a.SetTextSelection(4, 0));
    EXPECT_EQ(Edit->FAnchor, Edit->Text().size());
    EXPECT_EQ(Edit->FCaret, 0u);
    // 99 is past the end and is cut to the last position, 4. Setting the caret also drops the
    // selection, so TextSelection then reports none.
    EXPECT_TRUE(a.SetCaretOffset(99));
    EXPECT_FALSE(a.TextSelection(start, end));
    EXPECT_EQ(a.CaretOffset(), 4);

    // Typing tells of the text first, then of the caret.
    test::TRecordingBridge bridge;
    Focus(Edit);
    // Forgets what the focus change reported, so the log holds only the two keys. Home accounts
    // for the first caret entry, the typed y for the rest.
    bridge.Log.clear();
    Press("Home =y");
    EXPECT_THAT(bridge.Log, ElementsAre("Name: caret", "Name: name", "Name: text", "Name: caret"));
}

// --- The look -----------------------------------------------------------------------------

class EditPaint : public ::testing::TestWithParam<double> {
protected:
    // The scale is set before the form exists, so the window is made with it from the start.
    void SetUp() override {
        HeadlessBackend().SetScale(TDeviceScale::FromFactor(GetParam()));
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 200, 40);
        Edit = new TEditProbe(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 121, 21);
        Edit->SetText("Edit text");
        Driver = std::make_unique<THeadlessDriver>(*Form);
        Form->Show();
        Driver->ProcessMessages();
    }
    // The scale goes back only after the form is gone. Glyph drawing is switched back on here
    // because a test that fails an assertion could otherwise leave it off for the tests after it.
    void TearDown() override {
        Driver.reset();
        Form.reset();
        HeadlessBackend().SetScale({});
        HeadlessBackend().SetInputMethodOn(false);
        TTextEngine::Instance().SetDrawGlyphs(true);
    }
    TDeviceScale Scale() const { return TDeviceScale::FromFactor(GetParam()); }
    // The colour of the box's logical pixel (x, y): the first device pixel of it.
    TColor At(int x, int y) {
        // Takes the screenshot at each call, so a change made between two calls shows. At scale 2
        // the box's x of 5 is 15 on the form and 30 on the surface.
        const TSurface& s = Driver->Screenshot();
        return s.Pixel(Scale().Edge(Edit->Left() + x), Scale().Edge(Edit->Top() + y));
    }
    // How many logical pixels of the box's row `y` from x0 to x1 have `color`.
    int CountInRow(int y, int x0, int x1, TColor color) {
        // x1 itself is not counted, so a full row gives x1 - x0.
        int n = 0;
        for (int x = x0; x < x1; ++x) n += At(x, y) == color ? 1 : 0;
        return n;
    }
    std::unique_ptr<TForm> Form;
    TEditProbe* Edit = nullptr;
    std::unique_ptr<THeadlessDriver> Driver;
};

TEST_P(EditPaint, ASunkenFrameAroundTheTextArea) {
    const int r = Edit->Width() - 1;
    const int b = Edit->Height() - 1;
    struct TPixel {
        int X, Y;
        TColor Color;
        const char* Name;
    };
    // Positions at 5 along an edge keep clear of the corners, where the light and dark sides meet.
    const TPixel pixels[] = {
        {0, 5, 0x808080, "outer ring, left: shadow"},   {5, 0, 0x808080, "outer ring, top"},
        {r, 5, 0xFFFFFF, "outer ring, right: highlight"}, {5, b, 0xFFFFFF, "outer ring, bottom"},
        {1, 5, 0x000000, "inner ring, left: dark shadow"}, {5, 1, 0x000000, "inner ring, top"},
        {r - 1, 5, 0xC0C0C0, "inner ring, right: light"}, {5, b - 1, 0xC0C0C0, "inner ring, bottom"},
        {2, 2, 0xFFFFFF, "the text area, in the window colour"},
    };
    for (const TPixel& p : pixels) EXPECT_EQ(At(p.X, p.Y), p.Color) << p.Name;
    // Text inside the area, none on the frame.
    int ink = 0;
    // The range from 2 up to r - 1 holds r - 3 pixels. A row with fewer white ones has at least
    // one pixel of ink and counts once.
    for (int y = 2; y < b - 1; ++y) ink += CountInRow(y, 2, r - 1, 0xFFFFFF) < r - 3 ? 1 : 0;
    EXPECT_GT(ink, 3) << "rows with text";
}

TEST_P(EditPaint, DisabledAndReadOnlyBoxesHaveTheFaceColour) {
    Edit->SetReadOnly(true);
    EXPECT_EQ(At(2, 2), 0xC0C0C0) << "read-only";
    int dark = 0;
    // Looks only for pure black; softened edges of the letters do not count, hence the low bound.
    for (int y = 3; y < Edit->Height() - 3; ++y) dark += CountInRow(y, 3, 60, 0x000000);
    EXPECT_GT(dark, 5) << "a read-only box's text in its own colour";
    Edit->SetReadOnly(false);
    // Read-only is taken back first, so the face colour now comes from the disabled state alone.
    Edit->SetEnabled(false);
    EXPECT_EQ(At(2, 2), 0xC0C0C0) << "disabled";
    // Text in the grey text colour: ink, none of it darker than grey.
    int ink = 0;
    int darker = 0;
    for (int y = 3; y < Edit->Height() - 3; ++y) {
        for (int x = 3; x < 60; ++x) {
            // Where a letter's edge is softened, the colour lies between the face's 0xC0 and the
            // text's 0x80, so no channel may fall below 0x80. A single darker channel means the
            // text was drawn in another colour.
            const TColor c = At(x, y);
            ink += c != 0xC0C0C0 ? 1 : 0;
            darker += ((c & 0xFF) < 0x80 || ((c >> 8) & 0xFF) < 0x80 || ((c >> 16) & 0xFF) < 0x80) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 5);
    EXPECT_EQ(darker, 0);
}

// Apart from the glyphs, the box at scale 2 is the box at scale 1 enlarged:
// frame, selection, caret and the composition's underline.
TEST_P(EditPaint, TheFocusedLookSelectionCaretAndComposition) {
    // Without glyphs the selection and the underline are unbroken runs of one colour that can be
    // counted exactly, and the comparison at the end is free of letter shapes, which are not
    // simply enlarged.
    TTextEngine::Instance().SetDrawGlyphs(false);
    Edit->SetFocus();
    Driver->ProcessMessages();
    // Selects "Edit", the first four letters. Place only writes the fields, so Invalidate has to
    // ask for the repaint.
    Edit->Place(0, 4);
    Edit->Invalidate();
    TEditLine line;
    line.Assign(*Edit->Font(), Edit->Text());
    // Relative to the box, as At and CountInRow expect, unlike FormX, which gives positions on the
    // form.
    const int selectionRight = 3 + line.CaretX(4);
    const int middle = Edit->Height() / 2;
    EXPECT_EQ(CountInRow(middle, 3, selectionRight, 0x800000), selectionRight - 3) << "the selection in clHighlight";
    // The caret is one logical pixel wide: black at the selection's end and the window colour
    // right after it.
    EXPECT_EQ(At(selectionRight, middle), 0x000000) << "the caret at its end";
    EXPECT_EQ(At(selectionRight + 1, middle), 0xFFFFFF);

    HeadlessBackend().SetInputMethodOn(true);
    Driver->Type("ka");
    TEditLine composed;
    composed.Assign(*Edit->Font(), Ka);
    // The line is centred in the height of the box, and the underline is measured from the top of
    // the line.
    const int top = (Edit->Height() - line.Height()) / 2;
    const int underline = top + line.UnderlineTop();
    EXPECT_EQ(CountInRow(underline, 3, 3 + composed.Width(), 0x000000), composed.Width())
        << "the composition underlined in place of the selection";
    // Counts well past the end of the composition, so a piece of the old selection to its right
    // would be found too.
    EXPECT_EQ(CountInRow(middle, 3, 100, 0x800000), 0) << "no selection shows while composing";
    EXPECT_EQ(At(3 + composed.Width(), middle), 0x000000) << "the caret after the composition";

    // Every device pixel is its logical pixel's colour, as at scale 1.
    const TSurface& s = Driver->Screenshot();
    const TDeviceScale scale = Scale();
    // Compares the device pixels of each logical pixel with the first of them. At scale 2 that is
    // a block of two by two; at scale 1 there is one pixel, which equals itself. Going from one
    // Edge to the next leaves no gap and no overlap between blocks.
    int wrong = 0;
    for (int y = 0; y < Edit->Height(); ++y) {
        for (int x = 0; x < Edit->Width(); ++x) {
            const int dx0 = scale.Edge(Edit->Left() + x);
            const int dy0 = scale.Edge(Edit->Top() + y);
            const TColor c = s.Pixel(dx0, dy0);
            for (int dy = dy0; dy < scale.Edge(Edit->Top() + y + 1); ++dy) {
                for (int dx = dx0; dx < scale.Edge(Edit->Left() + x + 1); ++dx) wrong += s.Pixel(dx, dy) != c ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Runs every EditPaint test twice, and GetParam gives the scale.
INSTANTIATE_TEST_SUITE_P(Scales, EditPaint, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace pickchar
