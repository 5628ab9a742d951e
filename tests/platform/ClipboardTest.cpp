// The clipboard as the backends offer it: a request whose answer runs once,
// later, and only while the asker holds the request; the text another
// program offered, made well-formed; and the headless backend's clipboard,
// where a test plays the other programs and the answers come when the loop
// next runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend/Clipboard.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace pickchar {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Answers = std::vector<std::optional<std::string>>;

// The answer keeps a reference to the vector, so the vector must live as long as the request can
// still be answered. An empty optional is recorded too, which lets a test tell "no text" from "not
// answered".
TClipboardAnswer Record(Answers& answers) {
    return [&answers](std::optional<std::string> text) { answers.push_back(std::move(text)); };
}

// --- The request and its reply ------------------------------------------------

TEST(ClipboardReply, AnswersOnceWhileTheRequestIsHeld) {
    Answers answers;
    // The two halves of one exchange: the asker holds request, and whoever has the text holds
    // reply. Each can see what became of the other, through Pending() and Wanted().
    auto [request, reply] = TClipboardReply::Make(Record(answers));
    EXPECT_TRUE(request.Pending());
    EXPECT_TRUE(reply.Wanted());
    reply.Answer("text");
    // The second answer is ignored without an error, so a backend need not remember whether it has
    // already replied.
    reply.Answer("again");
    EXPECT_THAT(answers, ElementsAre(std::optional<std::string>("text")));
    EXPECT_FALSE(request.Pending());
    EXPECT_FALSE(reply.Wanted());
}

TEST(ClipboardReply, ADroppedRequestIsNeverAnswered) {
    // Three ways for the asker to lose interest. In "destroyed" the request moves into a local
    // that ends with the lambda, and in "replaced" an empty request is assigned over it. Wanted()
    // then tells the reply's owner that fetching the text is pointless.
    const std::vector<std::pair<const char*, std::function<void(TClipboardRequest&)>>> drops = {
        {"Cancel", [](TClipboardRequest& r) { r.Cancel(); }},
        {"destroyed", [](TClipboardRequest& r) { TClipboardRequest gone = std::move(r); }},
        {"replaced", [](TClipboardRequest& r) { r = TClipboardRequest(); }},
    };
    for (const auto& [name, drop] : drops) {
        Answers answers;
        auto [request, reply] = TClipboardReply::Make(Record(answers));
        drop(request);
        EXPECT_FALSE(reply.Wanted()) << name;
        reply.Answer("text");
        EXPECT_THAT(answers, IsEmpty()) << name;
    }
}

// An edit box's answer may free the edit box, and with it the request.
TEST(ClipboardReply, AnAnswerMayDropItsOwnRequest) {
    std::optional<TClipboardRequest> held;
    std::string got;
    auto [request, reply] = TClipboardReply::Make([&](std::optional<std::string> text) {
        // Destroys the request while its own answer is running. The next statement still uses the
        // captures, so the running function must not be freed together with the request.
        held.reset();
        got = text.value_or("?");
    });
    // The move makes held the only owner, so the reset inside the answer really ends the request.
    held = std::move(request);
    reply.Answer("text");
    EXPECT_EQ(got, "text");
}

TEST(ClipboardReply, AnAnswerThatRaisesHasBeenAnswered) {
    int runs = 0;
    auto [request, reply] = TClipboardReply::Make([&](std::optional<std::string>) {
        ++runs;
        throw std::runtime_error("handler failed");
    });
    // The exception passes through to whoever delivers the answer. The request counts as answered
    // all the same, so a second delivery cannot run the failing handler again.
    EXPECT_THROW(reply.Answer("text"), std::runtime_error);
    reply.Answer("text");
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(request.Pending());
}

TEST(ClipboardTextOf, KeepsWellFormedTextAndReplacesStrayBytes) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct TCase {
        std::string bytes;
        std::string text;
        const char* name;
    };
    // Each byte that belongs to no valid sequence becomes one U+FFFD, not one for the whole broken
    // sequence: the two bytes of the Japanese character cut short give two, the surrogate gives
    // three. The zero byte needs the constructor with a length, because a plain literal would end
    // there.
    const TCase cases[] = {
        {"plain text\n", "plain text\n", "ASCII"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", "Japanese"},
        {std::string("a\0b", 3), std::string("a\0b", 3), "a zero byte"},
        {"caf\xE9", "caf" + replacement, "a Latin-1 byte"},
        {"\xE6\x97", replacement + replacement, "a sequence cut short"},
        {"\xC0\xAF", replacement + replacement, "an overlong form"},
        {"\xED\xA0\x80", replacement + replacement + replacement, "a surrogate"},
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement, "beyond U+10FFFF"},
        {"", "", "nothing"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ClipboardTextOf(c.bytes), c.text) << c.name;
}

// --- The headless clipboard ---------------------------------------------------

class HeadlessClipboardTest : public ::testing::Test {
protected:
    // The caller has to keep the returned request. Letting it go cancels it, and nothing would
    // arrive in FAnswers.
    TClipboardRequest Ask() { return FBackend.RequestClipboardText(Record(FAnswers)); }
    THeadlessClipboard& Clipboard() { return FBackend.Clipboard(); }

    THeadlessBackend FBackend;
    Answers FAnswers;
};

// PasteElsewhere and CopyElsewhere play another program. Its copy takes the ownership away from
// the program under test, and its paste sees whatever was copied last.
TEST_F(HeadlessClipboardTest, WhatTheProgramCopiesOthersPaste) {
    FBackend.SetClipboardText("copied");
    EXPECT_TRUE(Clipboard().ProgramOwns());
    EXPECT_EQ(Clipboard().PasteElsewhere(), "copied");
    Clipboard().CopyElsewhere("theirs");
    EXPECT_FALSE(Clipboard().ProgramOwns());
    EXPECT_EQ(Clipboard().PasteElsewhere(), "theirs");
}

// The answer is what the owner had when asked, and it comes from the loop.
TEST_F(HeadlessClipboardTest, AnswersWhenTheLoopNextRuns) {
    // An empty string and no value are different answers: the first means that an owner offered
    // empty text, the second that there was no owner.
    struct TCase {
        std::function<void(THeadlessBackend&)> owner;
        std::optional<std::string> answer;
        const char* name;
    };
    const TCase cases[] = {
        {[](THeadlessBackend& b) { b.SetClipboardText("ours"); }, "ours", "the program owns it"},
        {[](THeadlessBackend& b) { b.Clipboard().CopyElsewhere("\xE6\x97\xA5"); }, "\xE6\x97\xA5",
         "another program owns it"},
        {[](THeadlessBackend& b) { b.Clipboard().CopyElsewhere(""); }, "", "another program copied nothing"},
        {[](THeadlessBackend& b) { b.Clipboard().Clear(); }, std::nullopt, "no one owns it"},
    };
    for (const TCase& c : cases) {
        // The backend is shared by the rows, so earlier answers are cleared. The row's owner
        // function then replaces the "later" text left by the row before.
        FAnswers.clear();
        c.owner(FBackend);
        TClipboardRequest request = Ask();
        EXPECT_THAT(FAnswers, IsEmpty()) << c.name << ": answered inside the request";
        // Changes the owner between the question and the answer. The text must still be the one
        // that was there when the request was made.
        Clipboard().CopyElsewhere("later");
        EXPECT_TRUE(FBackend.PollEvents()) << c.name;
        EXPECT_THAT(FAnswers, ElementsAre(c.answer)) << c.name;
        // A second pass has nothing left to do and says so by returning false.
        EXPECT_FALSE(FBackend.PollEvents()) << c.name << ": answered twice";
    }
}

TEST_F(HeadlessClipboardTest, AnOwnerThatNeverAnswersGivesNothingAtTheDeadline) {
    Clipboard().StallElsewhere();
    TClipboardRequest request = Ask();
    FBackend.PollEvents();
    // One millisecond short of the deadline the request is still open. The next millisecond
    // reaches it exactly, and that is enough to end it with no value.
    FBackend.AdvanceTime(ClipboardDeadline - 1ms);
    FBackend.PollEvents();
    EXPECT_THAT(FAnswers, IsEmpty());
    EXPECT_TRUE(request.Pending());
    FBackend.AdvanceTime(1ms);
    FBackend.PollEvents();
    EXPECT_THAT(FAnswers, ElementsAre(std::nullopt));
}

TEST_F(HeadlessClipboardTest, WaitingLetsTheDeadlinePass) {
    Clipboard().StallElsewhere();
    TClipboardRequest request = Ask();
    // The wait itself moves the time on and delivers the answer, with no call to AdvanceTime or
    // PollEvents.
    FBackend.WaitEvents(ClipboardDeadline);
    EXPECT_THAT(FAnswers, ElementsAre(std::nullopt));
}

TEST_F(HeadlessClipboardTest, ADroppedRequestIsNotAnswered) {
    FBackend.SetClipboardText("ours");
    {
        // Given up at the end of this block, before the loop runs. Only the request made after it
        // may be answered, and Waiting() shows that the dropped one does not stay in the queue.
        TClipboardRequest dropped = Ask();
    }
    TClipboardRequest kept = Ask();
    FBackend.PollEvents();
    EXPECT_THAT(FAnswers, ElementsAre(std::optional<std::string>("ours")));
    EXPECT_EQ(Clipboard().Waiting(), 0U);
}

// A request made inside an answer is answered in a later pass, never in
// the middle of the one that runs it.
TEST_F(HeadlessClipboardTest, AnAnswerThatAsksAgainIsAnsweredNextTime) {
    FBackend.SetClipboardText("ours");
    // Lives outside the handler because the new request must stay held after the handler returns.
    // As a local there it would be cancelled at once and the second answer would not come.
    TClipboardRequest again;
    TClipboardRequest first = FBackend.RequestClipboardText([&](std::optional<std::string> text) {
        FAnswers.push_back(std::move(text));
        again = Ask();
    });
    FBackend.PollEvents();
    EXPECT_EQ(FAnswers.size(), 1U);
    FBackend.PollEvents();
    EXPECT_EQ(FAnswers.size(), 2U);
}

TEST_F(HeadlessClipboardTest, AnAnswerThatRaisesLeavesTheOthersWaiting) {
    FBackend.SetClipboardText("ours");
    TClipboardRequest raising =
        FBackend.RequestClipboardText([](std::optional<std::string>) { throw std::runtime_error("failed"); });
    TClipboardRequest next = Ask();
    // The failing answer ends this pass with its exception. The next pass goes on with the request
    // behind it and does not run the failing one again.
    EXPECT_THROW(FBackend.PollEvents(), std::runtime_error);
    FBackend.PollEvents();
    EXPECT_THAT(FAnswers, ElementsAre(std::optional<std::string>("ours")));
}

}  // namespace
}  // namespace pickchar
