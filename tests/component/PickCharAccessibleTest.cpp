// The pick box as a screen reader reads and uses it: a combo box with its
// description as text and value, a list of its items in stepping order, an
// action that steps as a click does, a selection through the list, and the
// notices a running bridge gets when the choice or the list changes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "component/PickCharAccessible.h"
#include "tests/component/PickCharTestSupport.h"
#include "tests/platform/RecordingBridge.h"

namespace pickchar::test {
namespace {

using ::testing::ElementsAre;

// The items are given out of order, '1' before '0' and 'Y' before 'N', so that a test can tell the
// stepping order from the order in SelectStr. Combo and List look the descriptions up again at
// each call, so the helpers hold no reference across a change of the list.
class PickCharAccessibleTest : public PickCharOnFormTest {
protected:
    void SetUp() override {
        PickCharOnFormTest::SetUp();
        Box->SetCaption("&Answer");
        Box->SetSelectStr("1 : Yes, 0 : No, Y : Yes, N : No");
        Box->SetSelChar('0');
        // Attached after the set-up has made its own selection, so Count holds what the test
        // itself causes.
        Clicks.Attach(*Box);
        Driver = std::make_unique<THeadlessDriver>(*Form);
        Box->SetFocus();
        Driver->ProcessMessages();
        Settle();
    }
    // The form frees the box, so the recorder lets go of it first.
    void TearDown() override {
        // A test that deletes the box sets Clicks.Box to null, and then there is no handler left
        // to take off.
        if (Clicks.Box != nullptr) Clicks.Box->SetOnClick({});
        Clicks.Box = nullptr;
        // The driver was built on *Form, so it goes before the base class takes the form down.
        Driver.reset();
        PickCharOnFormTest::TearDown();
    }
    TAccessible& Combo() { return *Box->Accessible(); }
    TAccessible& List() { return *Combo().Child(0); }
    std::vector<std::string> Items() {
        std::vector<std::string> names;
        for (int i = 0; i < List().ChildCount(); ++i) names.push_back(List().Child(i)->Name());
        return names;
    }
    // Collects all items marked as selected instead of asking SelectedChild, so a second item left
    // marked after a change would show up as a second name.
    std::vector<std::string> Selected() {
        std::vector<std::string> names;
        for (int i = 0; i < List().ChildCount(); ++i) {
            if (List().Child(i)->States().Contains(TAccessibleState::asSelected)) names.push_back(List().Child(i)->Name());
        }
        return names;
    }

    TClickRecorder Clicks;
    std::unique_ptr<THeadlessDriver> Driver;
};

TEST_F(PickCharAccessibleTest, IsAComboBoxWithItsChoiceAsTextAndValue) {
    EXPECT_EQ(Combo().Role(), TAccessibleRole::arComboBox);
    EXPECT_EQ(Combo().Name(), "Answer");
    // The ampersand in "&Answer" marks the accelerator: it drops out of the name, and its letter
    // comes back here in lower case.
    EXPECT_EQ(Combo().KeyBinding(), "<Alt>a");
    EXPECT_EQ(Combo().Text(), "No");
    // The index counts in stepping order: '0' is item 0 here, although SelectStr names it second.
    EXPECT_EQ(Combo().ValueIndex(), 0);
    EXPECT_EQ(Combo().ValueCount(), 4);
    EXPECT_TRUE(Combo().States().Contains(TAccessibleState::asFocused));
    EXPECT_FALSE(Combo().States().Contains(TAccessibleState::asChecked));
    ASSERT_EQ(Combo().ChildCount(), 1);
    EXPECT_EQ(List().Role(), TAccessibleRole::arList);
    EXPECT_EQ(List().Parent(), &Combo());
    EXPECT_THAT(Items(), ElementsAre("0 : No", "1 : Yes", "N : No", "Y : Yes"));
    EXPECT_THAT(Selected(), ElementsAre("0 : No"));
    EXPECT_EQ(List().SelectedChild(), 0);
    for (int i = 0; i < List().ChildCount(); ++i) {
        EXPECT_EQ(List().Child(i)->IndexInParent(), i);
        EXPECT_EQ(List().Child(i)->Role(), TAccessibleRole::arListItem);
    }
    // Four items have the indexes 0 to 3, so 4 is the first one past the end; an index out of
    // range gives null.
    EXPECT_EQ(List().Child(4), nullptr);
    EXPECT_EQ(List().Child(-1), nullptr);
    EXPECT_EQ(Combo().Child(1), nullptr);

    // One Space steps from '0' to '1', the next in stepping order, and text, index, state and
    // selection must all follow.
    Driver->Key(VK_SPACE);
    EXPECT_EQ(Combo().Text(), "Yes");
    EXPECT_EQ(Combo().ValueIndex(), 1);
    EXPECT_TRUE(Combo().States().Contains(TAccessibleState::asChecked));
    EXPECT_THAT(Selected(), ElementsAre("1 : Yes"));
}

TEST_F(PickCharAccessibleTest, TheActionStepsAsAClickWithOneOnClick) {
    ASSERT_EQ(Combo().ActionCount(), 1);
    EXPECT_EQ(Combo().ActionName(0), "click");
    EXPECT_TRUE(Combo().DoAction(0));
    Driver->ProcessMessages();  // run by the loop, after the client's call
    EXPECT_EQ(Box->SelChar(), '1');
    EXPECT_EQ(Clicks.Count, 1);
    // With one action, 0 is the sole valid index; others are refused at once through the result.
    EXPECT_FALSE(Combo().DoAction(1));
    EXPECT_FALSE(Combo().DoAction(-1));
    EXPECT_EQ(Clicks.Count, 1);
}

// Index 3 is "Y : Yes" in stepping order; taken in the order of SelectStr it would be 'N'.
TEST_F(PickCharAccessibleTest, SelectingAnItemSelectsItsCharacterWithOneOnClick) {
    EXPECT_TRUE(List().SelectChild(3));
    Driver->ProcessMessages();
    EXPECT_EQ(Box->SelChar(), 'Y');
    EXPECT_EQ(Clicks.Count, 1);
    for (const int index : {-1, 4, 99}) EXPECT_FALSE(List().SelectChild(index)) << index;
    EXPECT_EQ(Box->SelChar(), 'Y');
    EXPECT_EQ(Clicks.Count, 1);
}

TEST_F(PickCharAccessibleTest, ADisabledOrHiddenBoxTakesNoActionAndNoSelection) {
    Box->SetEnabled(false);
    EXPECT_FALSE(Combo().States().Contains(TAccessibleState::asEnabled));
    EXPECT_FALSE(Combo().DoAction(0));
    EXPECT_FALSE(List().SelectChild(1));
    // Enabled again before it is hidden, so that the second pair of refusals can come from the
    // hidden state alone.
    Box->SetEnabled(true);
    Box->SetVisible(false);
    EXPECT_FALSE(Combo().DoAction(0));
    EXPECT_FALSE(List().SelectChild(1));
    EXPECT_EQ(Box->SelChar(), '0');
    EXPECT_EQ(Clicks.Count, 0);
}

TEST_F(PickCharAccessibleTest, ANewChoiceIsToldItemsFirstThenTextThenStates) {
    TRecordingBridge bridge;
    bridge.Know(Combo());
    Driver->Key(VK_SPACE);
    EXPECT_THAT(bridge.Log, ElementsAre("list selection", "Answer text", "Answer states"));
}

TEST_F(PickCharAccessibleTest, ANewListReplacesTheItems) {
    TRecordingBridge bridge;
    bridge.Know(List());
    bridge.Know(*List().Child(0));
    bridge.Know(*List().Child(1));
    Box->SetSelectStr("a : Alpha, b : Beta");
    // The new choice is told first, then the end of the old items, then the list's new children.
    // Items 2 and 3 were not given to Know and leave no line in the log.
    EXPECT_THAT(bridge.Log, ElementsAre("list selection", "Answer text", "Answer states", "0 : No destroyed",
                                        "1 : Yes destroyed", "list children"));
    EXPECT_THAT(Items(), ElementsAre("a : Alpha", "b : Beta"));
    // The old choice '0' is not in the new list, so the selection falls to its first item.
    EXPECT_THAT(Selected(), ElementsAre("a : Alpha"));
}

TEST_F(PickCharAccessibleTest, AFreedBoxIsToldAsDestroyedWithItsListAndItems) {
    TRecordingBridge bridge;
    bridge.Know(Combo());
    bridge.Know(List());
    bridge.Know(*List().Child(2));
    delete Box;
    // TearDown tests Clicks.Box before it takes the handler off, so both pointers must be null
    // once the box is gone.
    Box = nullptr;
    Clicks.Box = nullptr;
    // Children before their parents; the form made no description, so it tells nothing.
    EXPECT_THAT(bridge.Log, ElementsAre("N : No destroyed", "list destroyed", "Answer destroyed"));
}

}  // namespace
}  // namespace pickchar::test
