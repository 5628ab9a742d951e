// A form paints only what needs it: its background where something was
// invalidated or a control that does not cover its rectangle is painted
// again, never under an opaque control, never where nothing changed. After
// every kind of change the picture must equal the whole form painted
// afresh, at every device scale.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/graphics/Surface.h"

namespace pickchar {
namespace {

std::vector<TColor> PixelsOf(const TSurface& s) {
    std::vector<TColor> pixels;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) pixels.push_back(s.Pixel(x, y));
    }
    return pixels;
}

// Check boxes (opaque) in a grid with room between them, transparent
// labels over and between them, and a control that erases itself.
class FormPaint : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        HeadlessBackend().SetScale(TDeviceScale::FromFactor(GetParam()));
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 420, 200);
        for (int i = 0; i < 24; ++i) {
            auto* box = new TCheckBox(Form.get());
            box->SetParent(Form.get());
            box->SetBounds(8 + (i % 6) * 68, 8 + (i / 6) * 30, 60, 17);
            box->SetCaption("&Box " + std::to_string(i));
            Boxes.push_back(box);
        }
        Over = NewLabel("over the boxes", 30, 12);
        Between = NewLabel("between them", 10, 133);
        Erasing = new TCustomControl(Form.get());
        Erasing->SetParent(Form.get());
        Erasing->SetBounds(300, 150, 40, 20);
        Erasing->SetColor(clWindow);
        Driver = std::make_unique<THeadlessDriver>(*Form);
        Form->Show();
        Driver->ProcessMessages();
    }
    void TearDown() override {
        Driver.reset();
        Form.reset();
        HeadlessBackend().SetScale({});
    }
    TLabel* NewLabel(const std::string& caption, int left, int top) {
        auto* label = new TLabel(Form.get());
        label->SetParent(Form.get());
        label->SetTransparent(true);
        label->SetLeft(left);
        label->SetTop(top);
        label->SetCaption(caption);
        return label;
    }
    // What the incremental paint showed, against the whole form painted
    // again over a back buffer wiped to a colour nothing draws; empty when
    // they agree.
    std::string AfterPaintingAgain() {
        TSurface& surface = Driver->Screenshot();
        const std::vector<TColor> shown = PixelsOf(surface);
        surface.FillRect(surface.Bounds(), surface.Bounds(), 0x123456);
        Form->InvalidateRect(Form->ClientRect());
        const TSurface& fresh = Driver->Screenshot();
        const std::vector<TColor> all = PixelsOf(fresh);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (shown[i] == all[i]) continue;
            const int w = fresh.Width();
            return "differs first at device (" + std::to_string(static_cast<int>(i) % w) + ", " +
                   std::to_string(static_cast<int>(i) / w) + ")";
        }
        return {};
    }

    std::unique_ptr<TForm> Form;
    std::vector<TCheckBox*> Boxes;
    TLabel* Over = nullptr;
    TLabel* Between = nullptr;
    TCustomControl* Erasing = nullptr;
    std::unique_ptr<THeadlessDriver> Driver;
};

TEST_P(FormPaint, EveryChangeLeavesThePictureAWholeRepaintWouldGive) {
    struct Step {
        const char* What;
        std::function<void()> Do;
    };
    const Step steps[] = {
        // More than sixteen requests: one rectangle round them all, with
        // the labels in it painted again over their old selves.
        {"every box toggles", [&] { for (TCheckBox* b : Boxes) b->SetChecked(!b->Checked()); }},
        {"a label shrinks", [&] { Over->SetCaption("over"); }},
        {"a label grows over the boxes", [&] { Between->SetCaption("between them and over the boxes too"); }},
        {"a box moves", [&] { Boxes[7]->SetBounds(Boxes[7]->Left() + 5, Boxes[7]->Top() + 3, 60, 17); }},
        {"a box hides", [&] { Boxes[8]->SetVisible(false); }},
        {"a box shows again", [&] { Boxes[8]->SetVisible(true); }},
        {"a label moves onto a box", [&] { Over->SetTop(Boxes[1]->Top() + 2); }},
        {"one box and the label over it", [&] {
             Boxes[1]->SetChecked(!Boxes[1]->Checked());
             Over->SetCaption("over it");
         }},
        {"a box changes colour", [&] { Boxes[3]->SetColor(clYellow); }},
        {"the erasing control changes colour", [&] { Erasing->SetColor(clAqua); }},
        {"the form changes colour", [&] { Form->SetColor(clSilver); }},
        {"boxes toggle and one moves", [&] {
             for (int i = 0; i < 20; ++i) Boxes[static_cast<std::size_t>(i)]->SetChecked(i % 3 == 0);
             Boxes[20]->SetBounds(200, 170, 60, 17);
         }},
    };
    for (const Step& step : steps) {
        step.Do();
        EXPECT_EQ(AfterPaintingAgain(), "") << step.What;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, FormPaint, ::testing::Values(1.0, 1.5, 2.0));

}  // namespace
}  // namespace pickchar
