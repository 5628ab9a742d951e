// The layout of controls in their parent: the aligned ones along the sides
// and in what is left, the anchored ones keeping their distances, as the
// parent's size changes; inside panels and group boxes; OnResize; and the
// form resource's Align and Anchors.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Reader.h"
#include "platform/core/Writer.h"

namespace pickchar {
namespace {

// Turns bounds into text so that a failed comparison prints both rectangles readably; Bounds(10,
// 10, 150, 20) gives "(10, 10, 150 x 20)". Width and height are shown rather than the right and
// bottom edges, to match how the cases write their bounds.
std::string Text(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Width()) + " x " +
           std::to_string(r.Height()) + ")";
}

// A form of 200 x 100 whose controls a case puts on it; then the form takes
// another size and each control's bounds are compared.
struct TScene {
    // The form is passed as owner to the controls added below, which is what lets Named find them
    // again through FindComponent, even those whose parent is a panel.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TScene() { Form->SetBounds(0, 0, 200, 100); }

    // Bounds go in before the parent and the alignment, because the layout starts from them: a top
    // keeps its given height, a left its given width, and the given position decides the order
    // among controls of the same side. Without a parent argument the control stands directly on
    // the form.
    TCustomControl* Add(const char* name, TAlign align, TRect bounds, TAnchors anchors = {akLeft, akTop},
                        TWinControl* parent = nullptr) {
        auto* c = new TCustomControl(Form.get());
        c->SetName(name);
        c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        c->SetParent(parent != nullptr ? parent : Form.get());
        c->SetAlign(align);
        // Anchors apply to unaligned controls alone, so the {} that some cases pass with an
        // aligned child has no effect; it merely fills the place before the parent argument.
        if (align == alNone) c->SetAnchors(anchors);
        return c;
    }
    // Same order of steps as Add. The panel has its aligned size before a case puts children on
    // it, so the distances of anchored children are taken from that size and not from the small
    // bounds passed in.
    TPanel* AddPanel(const char* name, TAlign align, TRect bounds) {
        auto* p = new TPanel(Form.get());
        p->SetName(name);
        p->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        p->SetParent(Form.get());
        p->SetAlign(align);
        return p;
    }
    // Gives null both for an unknown name and for a component that is no control; the loop over
    // the cases asserts on it before using the pointer.
    TControl* Named(const char* name) const { return dynamic_cast<TControl*>(Form->FindComponent(name)); }
};

// Build fills a fresh 200 x 100 form, NewSize is then given to that form, and Expected lists the
// bounds to compare afterwards. A control may be left out of Expected, as the hidden one is.
struct TLayoutCase {
    const char* What;
    std::function<void(TScene&)> Build;
    TSize NewSize;
    std::vector<std::pair<const char*, TRect>> Expected;
};

TEST(Layout, AlignedAndAnchoredControlsFollowTheirParentsSize) {
    // Going from 200 x 100 to 300 x 150 adds 100 and 50. Left and right anchors turn a width of 50
    // into 150; right and bottom anchors move (10, 10) to (110, 60). With no anchors the centre
    // (35, 20) scales to (52.5, 30); less half the control's size that is a left of 27.5, expected
    // as 27, and a top of 20.
    const TLayoutCase cases[] = {
        {"the sides by kind, not by creation: top and bottom, then left and right, then the client",
         [](TScene& s) {
             // Created in the reverse of the layout order on purpose. At 300 x 150, T and B take
             // 10 and 20 of the height, so L and R get 120 from top 10; the client gets 300 - 30 -
             // 40 = 230 of the width.
             s.Add("C", alClient, Bounds(5, 5, 5, 5));
             s.Add("R", alRight, Bounds(0, 0, 40, 5));
             s.Add("L", alLeft, Bounds(0, 0, 30, 5));
             s.Add("B", alBottom, Bounds(0, 0, 5, 20));
             s.Add("T", alTop, Bounds(0, 0, 5, 10));
         },
         {300, 150},
         {{"T", Bounds(0, 0, 300, 10)},
          {"B", Bounds(0, 130, 300, 20)},
          {"L", Bounds(0, 10, 30, 120)},
          {"R", Bounds(260, 10, 40, 120)},
          {"C", Bounds(30, 10, 230, 120)}}},
        {"two tops laid out at once, the upper first",
         [](TScene& s) {
             // Holding the layout back keeps the given tops until both controls are there.
             // Otherwise A would be moved to the top edge as soon as it was added, and B's 5 would
             // no longer be compared with A's 50.
             s.Form->DisableAlign();
             s.Add("A", alTop, Bounds(0, 50, 5, 10));
             s.Add("B", alTop, Bounds(0, 5, 5, 20));
             s.Form->EnableAlign();
         },
         {300, 150},
         {{"B", Bounds(0, 0, 300, 20)}, {"A", Bounds(0, 20, 300, 10)}}},
        {"a top moved above another goes first",
         [](TScene& s) {
             s.Add("A", alTop, Bounds(0, 0, 5, 10));
             // A already stands at 0, so a top of -1 puts B above it. The new layout places B at 0
             // with its height of 20, and A follows at 20.
             s.Add("B", alTop, Bounds(0, 0, 5, 20))->SetTop(-1);
         },
         {300, 150},
         {{"B", Bounds(0, 0, 300, 20)}, {"A", Bounds(0, 20, 300, 10)}}},
        {"two bottoms laid out at once, the lower first",
         [](TScene& s) {
             // With the layout held back, the lower edges compared are 10 for A and 90 for B. B
             // therefore gets the form's bottom edge, 150 - 10 = 140, and A the place above it at
             // 130.
             s.Form->DisableAlign();
             s.Add("A", alBottom, Bounds(0, 0, 5, 10));
             s.Add("B", alBottom, Bounds(0, 80, 5, 10));
             s.Form->EnableAlign();
         },
         {300, 150},
         {{"B", Bounds(0, 140, 300, 10)}, {"A", Bounds(0, 130, 300, 10)}}},
        {"two lefts and two rights laid out at once, the outer first",
         [](TScene& s) {
             // Lefts go by their left edges, 0 before 50, and rights by their right edges, 200
             // before 110. So R1 lands at 300 - 20 = 280 and R2 next to it at 270, although both
             // inner controls were added first.
             s.Form->DisableAlign();
             s.Add("L2", alLeft, Bounds(50, 0, 10, 5));
             s.Add("L1", alLeft, Bounds(0, 0, 20, 5));
             s.Add("R2", alRight, Bounds(100, 0, 10, 5));
             s.Add("R1", alRight, Bounds(180, 0, 20, 5));
             s.Form->EnableAlign();
         },
         {300, 150},
         {{"L1", Bounds(0, 0, 20, 150)},
          {"L2", Bounds(20, 0, 10, 150)},
          {"R1", Bounds(280, 0, 20, 150)},
          {"R2", Bounds(270, 0, 10, 150)}}},
        {"a hidden control takes no room",
         [](TScene& s) {
             // A stays on the form but is skipped by the layout, so B moves up to 0 rather than to
             // 10.
             s.Add("A", alTop, Bounds(0, 0, 5, 10))->SetVisible(false);
             s.Add("B", alTop, Bounds(0, 30, 5, 20));
         },
         {300, 150},
         {{"B", Bounds(0, 0, 300, 20)}}},
        {"a top turned into a left keeps its thickness",
         [](TScene& s) { s.Add("A", alTop, Bounds(0, 0, 5, 10))->SetAlign(alLeft); },
         {300, 150},
         {{"A", Bounds(0, 0, 10, 150)}}},
        {"sides too wide for the parent leave the client nothing, never less",
         [](TScene& s) {
             // The sides keep their widths even where they overlap: R starts at 40 - 30 = 10,
             // inside L. The client's width would be 40 - 60 = -20 and is held at 0, while its
             // left stays at L's right edge.
             s.Add("L", alLeft, Bounds(0, 0, 30, 5));
             s.Add("R", alRight, Bounds(0, 0, 30, 5));
             s.Add("C", alClient, Bounds(0, 0, 5, 5));
         },
         {40, 50},
         {{"L", Bounds(0, 0, 30, 50)}, {"R", Bounds(10, 0, 30, 50)}, {"C", Bounds(30, 0, 0, 50)}}},
        {"a side of a negative thickness takes no room, and is placed with none",
         [](TScene& s) {
             // If the -20 were taken as it is, the room below would grow. It counts as 0 instead:
             // B starts at 0, L and C start under B at 20 with 130 of height, and L's width of -10
             // also becomes 0, leaving C the full 300.
             s.Add("A", alTop, Bounds(0, 0, 5, -20));
             s.Add("B", alTop, Bounds(0, 30, 5, 20));
             s.Add("L", alLeft, Bounds(0, 0, -10, 5));
             s.Add("C", alClient, Bounds(0, 0, 5, 5));
         },
         {300, 150},
         {{"A", Bounds(0, 0, 300, 0)},
          {"B", Bounds(0, 0, 300, 20)},
          {"L", Bounds(0, 20, 0, 130)},
          {"C", Bounds(0, 20, 300, 130)}}},
        {"a parent of no size leaves its sides and its client nothing, never less",
         [](TScene& s) {
             // The two bevels inset the children by 2, which is more than the panel has. Widths
             // are held at 0, and since no height is left, T does not push T2 down: both stand at
             // (2, 2), keeping their height of 10, while the client has no size at all.
             TPanel* p = s.AddPanel("P", alClient, Bounds(0, 0, 5, 5));
             p->SetBevelInner(bvLowered);
             s.Add("T", alTop, Bounds(0, 0, 5, 10), {}, p);
             s.Add("T2", alTop, Bounds(0, 20, 5, 10), {}, p);
             s.Add("C", alClient, Bounds(0, 0, 5, 5), {}, p);
         },
         {0, 0},
         {{"T", Bounds(2, 2, 0, 10)}, {"T2", Bounds(2, 2, 0, 10)}, {"C", Bounds(2, 2, 0, 0)}}},
        {"left and right anchors: wider by as much as the parent",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20), {akLeft, akTop, akRight}); },
         {300, 150},
         {{"A", Bounds(10, 10, 150, 20)}}},
        {"right and bottom anchors: moved by as much",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20), {akRight, akBottom}); },
         {300, 150},
         {{"A", Bounds(110, 60, 50, 20)}}},
        {"all four anchors: larger both ways",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20), {akLeft, akTop, akRight, akBottom}); },
         {300, 150},
         {{"A", Bounds(10, 10, 150, 70)}}},
        {"no anchors: the centre at the same fraction",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20), {}); },
         {300, 150},
         {{"A", Bounds(27, 20, 50, 20)}}},
        {"the default anchors keep the control where it is",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20)); },
         {300, 150},
         {{"A", Bounds(10, 10, 50, 20)}}},
        {"moved after anchoring, it keeps the distance from its new place",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20), {akRight, akTop})->SetLeft(100); },
         {300, 150},
         {{"A", Bounds(200, 10, 50, 20)}}},
        {"anchored before it had a parent, from where it was put on it",
         [](TScene& s) {
             // Built by hand because Add sets the parent before the anchors. The distance to the
             // right edge is the one at the moment of parenting, 200 - 150 - 20 = 30, so at a
             // width of 300 the left becomes 300 - 30 - 20 = 250.
             auto* c = new TCustomControl(s.Form.get());
             c->SetName("A");
             c->SetAnchors({akRight, akTop});
             c->SetBounds(150, 10, 20, 20);
             c->SetParent(s.Form.get());
         },
         {300, 150},
         {{"A", Bounds(250, 10, 20, 20)}}},
        {"shrunk past its size: no narrower than nothing",
         [](TScene& s) { s.Add("A", alNone, Bounds(10, 10, 50, 20), {akLeft, akTop, akRight}); },
         {40, 100},
         {{"A", Bounds(10, 10, 0, 20)}}},
        {"a panel's aligned children within its two bevels",
         [](TScene& s) {
             TPanel* p = s.AddPanel("P", alClient, Bounds(0, 0, 5, 5));
             // The inner bevel adds 1 to the inset of 1 that the panel has by default, so the
             // client loses 2 on each side: 300 - 4 = 296 and 150 - 4 = 146.
             p->SetBevelInner(bvLowered);
             s.Add("C", alClient, Bounds(0, 0, 5, 5), {}, p);
         },
         {300, 150},
         {{"P", Bounds(0, 0, 300, 150)}, {"C", Bounds(2, 2, 296, 146)}}},
        {"a panel aligned at the top lays its own children out as it grows",
         [](TScene& s) {
             // The panel is already 200 wide when Y is added, so Y keeps 200 - 150 - 20 = 30 from
             // the right and moves to 250. X is aligned within the bevel of 1: left 300 - 1 - 20 =
             // 279, height 40 - 2 = 38.
             TPanel* p = s.AddPanel("P", alTop, Bounds(0, 0, 5, 40));
             s.Add("X", alRight, Bounds(0, 0, 20, 5), {}, p);
             s.Add("Y", alNone, Bounds(150, 5, 20, 10), {akRight, akTop}, p);
         },
         {300, 150},
         {{"P", Bounds(0, 0, 300, 40)}, {"X", Bounds(279, 1, 20, 38)}, {"Y", Bounds(250, 5, 20, 10)}}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A new scene per case, so names such as "A" can be used again and no control of an
        // earlier case takes up room.
        TScene scene;
        c.Build(scene);
        scene.Form->SetBounds(0, 0, c.NewSize.cx, c.NewSize.cy);
        for (const auto& [name, expected] : c.Expected) {
            const TControl* control = scene.Named(name);
            ASSERT_NE(control, nullptr) << name;
            EXPECT_EQ(Text(control->BoundsRect()), Text(expected)) << name;
        }
    }
}

TEST(Layout, AGroupBoxsChildrenStandInsideItsFrameBelowTheCaption) {
    TScene scene;
    auto* group = new TGroupBox(scene.Form.get());
    group->SetParent(scene.Form.get());
    // The group fills the form, so it is 200 x 100 for the first comparisons.
    group->SetAlign(alClient);
    group->SetCaption("&Options");
    TCustomControl* top = scene.Add("T", alTop, Bounds(0, 0, 5, 10), {}, group);
    // The caption's height is measured with the group's own font instead of being written as a
    // number, since it depends on the fonts at hand. The inside starts 2 below that height and is
    // 200 - 4 = 196 wide.
    TCanvas measure;
    measure.Font()->Assign(*group->Font());
    const int captionHeight = measure.TextHeight("0");
    EXPECT_EQ(Text(top->BoundsRect()), Text(Bounds(2, captionHeight + 2, 196, 10)));
    group->Font()->SetHeight(-30);  // a taller caption moves the inside down
    // The canvas font is assigned again after the change so that the measured height belongs to
    // the new font.
    measure.Font()->Assign(*group->Font());
    const int inside = measure.TextHeight("0") + 2;
    EXPECT_EQ(top->Top(), inside);

    // A group lower than its caption has nothing inside: what is aligned
    // there stands at the inside's top, one at the top after another.
    TCustomControl* second = scene.Add("T2", alTop, Bounds(0, 50, 5, 10), {}, group);
    TCustomControl* client = scene.Add("C", alClient, Bounds(0, 0, 5, 5), {}, group);
    // Half of the inside's top is less than the inside's top itself, so no height is left for the
    // children. The two tops keep their height of 10 but share one place, and the client's height
    // is 0.
    scene.Form->SetBounds(0, 0, 200, inside / 2);
    EXPECT_EQ(Text(top->BoundsRect()), Text(Bounds(2, inside, 196, 10)));
    EXPECT_EQ(Text(second->BoundsRect()), Text(Bounds(2, inside, 196, 10)));
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(2, inside, 196, 0)));
}

// Changes of an aligned control lay its siblings out again; so does taking
// one off its parent.
TEST(Layout, AnAlignedControlsChangeMovesItsSiblings) {
    TScene scene;
    TCustomControl* top = scene.Add("T", alTop, Bounds(0, 0, 5, 10));
    TCustomControl* client = scene.Add("C", alClient, Bounds(0, 0, 5, 5));
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(0, 10, 200, 90)));
    // The client is never touched directly in this test; each of its new bounds comes from a
    // change to T. Here T's height of 30 leaves it 100 - 30 = 70.
    top->SetHeight(30);
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(0, 30, 200, 70)));
    top->SetVisible(false);
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(0, 0, 200, 100)));
    top->SetVisible(true);
    // T is visible again but unaligned, so it lies over the client without taking room. It still
    // has its height of 30, which is why aligning it at the bottom afterwards leaves the client
    // 70.
    top->SetAlign(alNone);
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(0, 0, 200, 100)));
    top->SetAlign(alBottom);
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(0, 0, 200, 70)));
    top->SetParent(nullptr);
    EXPECT_EQ(Text(client->BoundsRect()), Text(Bounds(0, 0, 200, 100)));
    delete top;
}

// OnResize runs after the size changed, with the aligned children laid
// out already; the window's own resize (the user dragging it) does the same.
TEST(Layout, OnResizeSeesTheChildrenInTheirNewPlaces) {
    HeadlessBackend();
    TScene scene;
    TPanel* panel = scene.AddPanel("P", alClient, Bounds(0, 0, 5, 5));
    std::vector<std::string> log;
    // Both handlers read the panel's bounds when they are called, so a handler that ran before the
    // layout would log the old size. They are set after the panel was aligned, which keeps the
    // building of the scene out of the log.
    scene.Form->SetOnResize([&](TObject*) { log.push_back("form, panel " + Text(panel->BoundsRect())); });
    panel->SetOnResize([&](TObject*) { log.push_back("panel " + Text(panel->BoundsRect())); });
    scene.Form->Show();
    THeadlessDriver user(*scene.Form);
    user.ProcessMessages();
    // First a resize that comes in through the window, then one made by SetBounds; both have to
    // leave the same pair of entries.
    user.ResizeWindow(240, 120);
    scene.Form->SetBounds(0, 0, 240, 130);
    scene.Form->SetBounds(5, 5, 240, 130);  // a move alone is no resize
    // The panel's entry stands before the form's each time, because the children get their new
    // size before the form's own handler runs. Showing the form at its unchanged size adds no
    // entry.
    EXPECT_EQ(log, (std::vector<std::string>{"panel (0, 0, 240 x 120)", "form, panel (0, 0, 240 x 120)",
                                             "panel (0, 0, 240 x 130)", "form, panel (0, 0, 240 x 130)"}));
}

// In a resource, aligned controls are laid out once the form is loaded,
// and anchored ones keep to the size the resource gives the form; the
// writer leaves out the anchors an alignment implies.
TEST(Layout, AResourcesAlignAndAnchorsAreReadLaidOutAndWrittenBack) {
    // Kept in exactly the layout and property order of the writer, because the end of the test
    // compares the whole text. Panel1 has no Anchors line, as alTop implies them; Panel2's differ
    // from what alClient implies and so must be written.
    const std::string resource = R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 200
  Height = 100
  Caption = 'Form1'
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 200
    Height = 30
    Align = alTop
    TabOrder = 0
  end
  object Button1: TButton
    Left = 115
    Top = 60
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    TabOrder = 1
  end
  object Label1: TLabel
    Left = 8
    Top = 40
    Width = 20
    Height = 13
    Anchors = [akLeft, akTop, akRight]
    AutoSize = False
  end
  object Panel2: TPanel
    Left = 0
    Top = 30
    Width = 200
    Height = 70
    Align = alClient
    Anchors = [akLeft, akTop]
    TabOrder = 2
  end
end
)";
    TForm form(nullptr);
    ReadComponentResource(form, resource);
    auto* panel1 = dynamic_cast<TPanel*>(form.FindComponent("Panel1"));
    auto* panel2 = dynamic_cast<TPanel*>(form.FindComponent("Panel2"));
    auto* button = dynamic_cast<TButton*>(form.FindComponent("Button1"));
    auto* label = dynamic_cast<TLabel*>(form.FindComponent("Label1"));
    ASSERT_TRUE(panel1 && panel2 && button && label);
    EXPECT_EQ(Text(panel1->BoundsRect()), Text(Bounds(0, 0, 200, 30)));
    EXPECT_EQ(Text(panel2->BoundsRect()), Text(Bounds(0, 30, 200, 70)));
    EXPECT_EQ(panel1->Anchors(), AnchorAlign(alTop));
    // Panel2's Align is read first and brings its own anchors; the Anchors line after it replaces
    // them. Reading the two in the other order would lose the stored value.
    EXPECT_EQ(panel2->Anchors(), (TAnchors{akLeft, akTop})) << "anchors stored after Align win";

    // The form grows by 60 and 20 from the size in the resource. The button moves by that much,
    // from (115, 60) to (175, 80), and the label, held on both sides, widens from 20 to 80.
    form.SetBounds(0, 0, 260, 120);
    EXPECT_EQ(Text(button->BoundsRect()), Text(Bounds(175, 80, 75, 25)));
    EXPECT_EQ(Text(label->BoundsRect()), Text(Bounds(8, 40, 80, 13)));
    // Back to the size in the resource, which must also bring each control back to its stored
    // bounds, or the written text would differ.
    form.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(WriteComponentResource(form), resource);
}

}  // namespace
}  // namespace pickchar
