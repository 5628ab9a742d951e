// Forms whose values are each in range but whose sums are not: a form at
// Left 2147483647 with Width 2147483647, a child at Left 2147483600 with
// Width 1000, negative extremes, nested. Each is read, shown, driven,
// painted and written; the sanitizer build runs the same tests, so any
// overflow on the way fails them there. Edges saturate at the ends of int.

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PickCharTestSupport.h"
#include "platform/core/Reader.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Writer.h"
#include "platform/graphics/Surface.h"

namespace pickchar::test {
namespace {

class TExtremeForm : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info =
            TClassInfo::Of<TExtremeForm>("TExtremeForm", &TForm::StaticClassInfo(), [](auto&) {});
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }
};

// The forms are the form reader's fuzzing seeds, read as forms of this
// test's class.
std::string Seed(const std::string& name) {
    const std::string path = std::string(FUZZ_FORM_CORPUS) + "/geometry-" + name + ".dfm";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    const std::string fuzzRoot = "object FuzzForm: TFuzzForm";
    if (text.rfind(fuzzRoot, 0) != 0) ADD_FAILURE() << path << " is missing or not a form of TFuzzForm";
    return text.replace(0, fuzzRoot.size(), "object ExtremeForm: TExtremeForm");
}

std::string FormAtTheEnd() { return Seed("form-at-the-end"); }
// Label1's edges, wrapped, would cover the whole form; saturated, they
// leave it empty. Label2 runs past the end of int from inside the form.
std::string ChildrenAtTheEnds() { return Seed("children-at-the-ends"); }
std::string NestedAtTheEnds() { return Seed("nested-at-the-ends"); }

class ExtremeGeometry : public PickCharTest {
protected:
    std::unique_ptr<TExtremeForm> Read(const std::string& text) {
        auto form = std::make_unique<TExtremeForm>(nullptr);
        ReadComponentResource(*form, text);
        return form;
    }

    // Shows the form, then drives it over every control and paints it.
    static void ShowAndDrive(TExtremeForm& form) {
        form.Show();
        THeadlessDriver driver(form);
        driver.MouseMove({5, 5});
        driver.Click({10, 10});
        for (int i = 0; i < form.ComponentCount(); ++i) {
            if (auto* c = dynamic_cast<TControl*>(form.Components(i))) {
                driver.ClickControl(*c);
                driver.MouseMove(THeadlessDriver::CenterOf(*c));
            }
        }
        driver.AdvanceTime(std::chrono::seconds(1));  // the hint's pause
        driver.Key(VK_TAB);
        driver.Key(VK_SPACE);
        driver.Type("f");
        form.Surface();  // painted up to date
    }
};

TEST_F(ExtremeGeometry, FormsAreReadShownPaintedAndWrittenAsTheyWere) {
    for (const std::string& text : {FormAtTheEnd(), ChildrenAtTheEnds(), NestedAtTheEnds()}) {
        testing::internal::CaptureStderr();
        auto form = Read(text);
        ShowAndDrive(*form);
        testing::internal::GetCapturedStderr();
        // Geometry is stored as given, whatever could be shown of it.
        const std::string written = WriteComponentResource(*form);
        auto again = Read(written);
        EXPECT_EQ(WriteComponentResource(*again), written);
        EXPECT_EQ(again->BoundsRect(), form->BoundsRect());
        for (int i = 0; i < form->ComponentCount(); ++i) {
            const auto* c = dynamic_cast<const TControl*>(form->Components(i));
            const auto* copy = dynamic_cast<const TControl*>(again->FindComponent(c->Name()));
            ASSERT_NE(copy, nullptr) << c->Name();
            EXPECT_EQ(std::vector<int>({copy->Left(), copy->Top(), copy->Width(), copy->Height()}),
                      std::vector<int>({c->Left(), c->Top(), c->Width(), c->Height()}))
                << c->Name() << " in\n" << written;
        }
    }
}

TEST_F(ExtremeGeometry, EdgesSaturateAndTheWindowIsLimitedWithAMessage) {
    testing::internal::CaptureStderr();
    auto form = Read(FormAtTheEnd());
    form->Show();
    const std::string said = testing::internal::GetCapturedStderr();
    auto* box = dynamic_cast<TPickChar*>(form->FindComponent("PickChar1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->BoundsRect(), Rect(2147483600, 8, INT_MAX, 8 + box->Height()));
    EXPECT_EQ(form->BoundsRect().Right, INT_MAX);

    // The window is as wide as a window can be, not the 0 pixels that the
    // saturated bounds would leave, nor a connection lost to an overflow.
    const TSurface& surface = form->Surface();
    EXPECT_EQ(surface.Width(), MaxWindowSide);
    EXPECT_EQ(surface.Height(), 60);
    EXPECT_EQ(form->Width(), INT_MAX);
    EXPECT_EQ(said,
              "The form 'ExtremeForm' is 2147483647 x 60 pixels, more than a window can be (32767 in each "
              "direction); its window shows the top left 32767 x 60.\n");

    // Said once, not for every resize.
    testing::internal::CaptureStderr();
    form->SetBounds(form->Left(), form->Top(), INT_MAX - 1, 61);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(form->Surface().Height(), 61);
}

TEST_F(ExtremeGeometry, AtTwiceTheScaleTheLimitIsInDevicePixels) {
    const TDeviceScale one = HeadlessBackend().Scale();
    HeadlessBackend().SetScale(TDeviceScale::FromFactor(2.0));
    testing::internal::CaptureStderr();
    auto form = Read(FormAtTheEnd());
    const TSurface& surface = form->Surface();
    const std::string said = testing::internal::GetCapturedStderr();
    HeadlessBackend().SetScale(one);
    EXPECT_EQ(surface.Width(), 32766);
    EXPECT_EQ(surface.Height(), 120);
    EXPECT_NE(said.find("(16383 in each direction); its window shows the top left 16383 x 60."), std::string::npos)
        << said;
}

TEST_F(ExtremeGeometry, SaturatedChildrenPaintAndTakeTheMouseOnlyWhereTheyLie) {
    auto form = Read(ChildrenAtTheEnds());
    const TSurface& surface = form->Surface();
    EXPECT_EQ(surface.Pixel(150, 90), clLime) << "Label2 runs from inside the form past the end";
    EXPECT_EQ(surface.Pixel(50, 45), ColorToRGB(clBtnFace)) << "nothing else reaches the form";
    EXPECT_EQ(form->ControlAtPos(TPoint{50, 45}, true), nullptr);
    EXPECT_EQ(form->ControlAtPos(TPoint{150, 90}, true), form->FindComponent("Label2"));
    EXPECT_EQ(form->ControlAtPos(TPoint{150, 20}, true), form->FindComponent("PickChar3"));
}

}  // namespace
}  // namespace pickchar::test
