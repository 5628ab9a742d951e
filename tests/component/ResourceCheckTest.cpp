// Form resources checked without their program, as pickchar-formcheck
// checks them when a program is built: the reader's own messages, the
// classes the program lists and its methods left to the run, and any other
// class a fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PickCharTestSupport.h"
#include "platform/core/Reader.h"

namespace pickchar::test {
namespace {

using ResourceCheck = PickCharTest;

// The program's form class (TLightsForm), its methods (LightsClick) and
// its own component class (TLightsPanel) are all unknown here; the program
// lists its classes, so their objects are parsed and the pick box inside
// the panel is still checked.
TEST_F(ResourceCheck, LeavesWhatOnlyTheProgramKnowsToTheRun) {
    const std::string text = R"(object LightsForm: TLightsForm
  Caption = 'Lights'
  ActiveControl = Panel1
  OnClose = LightsClose
  object Panel1: TLightsPanel
    Left = -3
    Ratio = 1.5e3
    Title = 'a' + #10'b'
    Parts = [ppLeft, 2]
    Buddy = Form2.Button1
    Font.Style = []
    object Box: TPickChar
      BoxType = pctOnOff
      OnClick = LightsClick
    end
  end
end
)";
    try {
        EXPECT_TRUE(
            CheckComponentResource(text, "Lights.dfm", TForm::StaticClassInfo(), {"TLightsForm", "TLightsPanel"}).empty());
    } catch (const EReadError& e) {
        ADD_FAILURE() << e.what();
    }
}

// The checker knows the classes from the class registry, as a program
// does: every class registered by the time a program of the layer runs,
// with nothing to add to the checker when the layer gains one.
TEST_F(ResourceCheck, TheCheckerKnowsEveryClassAProgramHasRegistered) {
    std::vector<std::string> registered;
    for (const TClassInfo* c : RegisteredClasses()) registered.push_back(c->Name());
    std::sort(registered.begin(), registered.end());
    std::string expected;
    for (const std::string& name : registered) expected += (expected.empty() ? "" : ", ") + name;

    std::FILE* help = popen(FORMCHECK " --help", "r");
    ASSERT_NE(help, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, help)) > 0;) out.append(buffer, got);
    ASSERT_EQ(pclose(help), 0) << out;
    const std::string label = "The layer's classes: ";
    const std::size_t at = out.find(label);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at + label.size()), expected + ".\n");
}

// A class that is neither the layer's nor the program's fails the check at
// its object, with the known class it is a slip for.
TEST_F(ResourceCheck, AClassNeitherTheLayersNorListedIsAFault) {
    const std::string unlisted =
        " is neither a class of the component layer nor one of the program's own that the build lists "
        "(CLASSES of pickchar_add_form_resources)";
    const struct {
        const char* Text;
        std::vector<std::string> Classes;
        int Line;
        std::string Reason;
    } cases[] = {
        {"object LightsForm: TLightsForm\nend\n", {}, 1, "Class TLightsForm" + unlisted},
        {"object LightsForm: TLightsForm\n  object Panel1: TLightsPanel\n  end\nend\n", {"TLightsForm"}, 2,
         "Class TLightsPanel" + unlisted},
        {"object Form1: TForm\n  Caption = 'x'\n  object Label1: TLable\n  end\nend\n", {}, 3,
         "Class TLable" + unlisted + " (did you mean TLabel?)"},
        {"object Form1: TForm\n  object Panel1: TLightPanel\n  end\nend\n", {"TLightsPanel"}, 2,
         "Class TLightPanel" + unlisted + " (did you mean TLightsPanel?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            CheckComponentResource(c.Text, "Lights.dfm", TForm::StaticClassInfo(), c.Classes);
            ADD_FAILURE() << "the check found nothing";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Line(), c.Line);
            EXPECT_EQ(e.Reason(), c.Reason);
        }
    }
}

// A program's own class of the same name as one of the layer's replaces it
// when the program registers it, so its objects are left to the run; the
// warning says so once.
TEST_F(ResourceCheck, AListedClassOfTheLayersIsLeftToTheRunWithAWarning) {
    const char* text =
        "object Form1: TForm\n  object Label1: TLabel\n    Glow = 1\n  end\n  object Label2: TLabel\n  end\nend\n";
    const std::vector<TCheckWarning> warnings =
        CheckComponentResource(text, "Form1.dfm", TForm::StaticClassInfo(), {"TLabel"});
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].Line, 2);
    EXPECT_EQ(warnings[0].Text,
              "Class TLabel is one of the component layer's, and the program lists it as its own: its objects, "
              "Label1 first, are checked when the program runs");
}

struct TFault {
    const char* Body;  // stands between "object Form1: TForm" and its "end"
    int Line;
    const char* Reason;
};

// The checker's message is the program's: each fault is read once by the
// check and once into a form, as the program would read it.
TEST_F(ResourceCheck, GivesTheMessageTheProgramWouldGive) {
    const TFault faults[] = {
        {"  Captoin = 'x'\n", 2, "Property Captoin does not exist"},
        {"  object Box: TPickChar\n    BoxType = pctOnOf\n  end\n", 3,
         "Invalid property value for Box.BoxType: unknown value pctOnOf"},
        {"  object Box: TPickChar\n    SelectStr = 'no'#0'pairs'\n  end\n", 3,
         "Cannot set Box.SelectStr: Invalid string (no"},
        {"  object Box: TPickChar\n    Modes = [pcmClickChecked, pcmNope]\n  end\n", 3,
         "Invalid property value for Box.Modes: unknown element pcmNope"},
        {"  object Box: TPickChar\n    Caption = 'a\n  end\n", 3,
         "Invalid property value for Box.Caption: unterminated string"},
        {"  object Label1: TLabel\n    Caption = 'x'\n  end\n  object Label1: TCheckBox\n  end\n", 5,
         "A component named Label1 already exists"},
        {"  ActiveControl = Nobody\n", 2, "Invalid property value for ActiveControl: component Nobody does not exist"},
    };
    for (const TFault& f : faults) {
        const std::string text = std::string("object Form1: TForm\n") + f.Body + "end\n";
        SCOPED_TRACE(text);
        std::string checked;
        try {
            CheckComponentResource(text, "Form1.dfm", TForm::StaticClassInfo());
            ADD_FAILURE() << "the check found nothing";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Line(), f.Line);
            EXPECT_EQ(e.Reason().find(f.Reason), 0U) << e.Reason();
            checked = e.Message();
        }
        TForm form(nullptr);
        try {
            ReadComponentResource(form, text, "Form1.dfm");
            ADD_FAILURE() << "the program's read found nothing";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), checked);
        }
    }
}

// A message keeps every byte of the text it quotes, a zero byte included.
TEST_F(ResourceCheck, QuotesATextWithAZeroByteWhole) {
    try {
        CheckComponentResource("object Form1: TForm\n  object Box: TPickChar\n    SelectStr = 'no'#0'pairs'\n  end\nend\n",
                               "", TForm::StaticClassInfo());
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Reason(), std::string("Cannot set Box.SelectStr: Invalid string (no") + '\0' + "pairs)");
    }
}

// What the check cannot skip, it reports, in the objects of the program's
// classes as well.
TEST_F(ResourceCheck, ReportsWhatNoReaderReadsInsideUnknownObjects) {
    const TFault faults[] = {
        {"  object P: TMine\n    Items = ('a' 'b')\n  end\n", 3,
         "Invalid property value for P.Items: expected a value, found '(' (lists are not supported)"},
        {"  object P: TMine\n    Parts = [a b]\n  end\n", 3, "Invalid property value for P.Parts: expected ',' or ']'"},
        {"  object P: TMine\n  end\n  object P: TLabel\n  end\n", 4, "A component named P already exists"},
        {"  object P: TMine\n    Left 1\n  end\n", 3, "'=' expected after P.Left but the number 1 found"},
        {"  object P: TMine\n    object Q: TLabel\n    end\n    Top = 2\n  end\n", 5,
         "'end' of object P expected but 'Top' found (properties must stand before the nested objects)"},
    };
    for (const TFault& f : faults) {
        const std::string text = std::string("object Form1: TForm\n") + f.Body + "end\n";
        SCOPED_TRACE(text);
        try {
            CheckComponentResource(text, "", TForm::StaticClassInfo(), {"TMine"});
            ADD_FAILURE() << "the check found nothing";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Line(), f.Line);
            EXPECT_EQ(e.Reason().find(f.Reason), 0U) << e.Reason();
        }
    }
}

}  // namespace
}  // namespace pickchar::test
