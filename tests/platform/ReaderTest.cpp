/*
 * Exercises the form resource reader by feeding it small texts and compares the resulting
 * component tree, event bindings and error reports with fixed expectations. Successful reads are
 * judged by the property values and by a shared log of the probes' steps; failing ones by the
 * message, line and property of the exception and by what is left on the root afterwards. The log
 * and the construction counters are reached through global accessor functions, so they outlive a
 * single test and have to be reset before they are compared. Later tests cover compiled-in
 * resources, the fields a form class declares, and the check that works from class descriptions
 * without a root instance.
 */
#include "platform/core/Reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/ProbeComponents.h"

namespace pickchar {
namespace {

using namespace probe;

// Holds the root that a read fills. GoogleTest builds a new fixture for each test, so a test may
// replace the root or leave it half used without affecting the next.
class ReaderTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are initialized, so the default root already exists here,
    // and anything its construction logged or counted is wiped before the test body starts.
    void SetUp() override {
        RegisterProbes();
        Log().clear();
        Constructed() = 0;
        Destroyed() = 0;
    }

    // Finds a probe through the root, which owns nested objects too, so Probe2 is found although
    // it sits inside Probe1. A missing name and a component of another class both give a null
    // cast; throwing then fails the test with the name instead of letting the caller dereference
    // null.
    TProbe* Probe(std::string_view name) const {
        auto* p = dynamic_cast<TProbe*>(root->FindComponent(name));
        if (p == nullptr) throw std::runtime_error("no probe named " + std::string(name));
        return p;
    }

    std::unique_ptr<TProbeRoot> root = std::make_unique<TProbeRoot>();
};

TEST_F(ReaderTest, FollowsTheReadingProtocol) {
    // The typed pointer gives access to the declared fields Probe1 and Probe2, while root takes
    // ownership. It stays valid only until root is reset again.
    auto* form = new TProbeForm;
    root.reset(form);
    // Focus names an object that appears later in the text, and Buddy one that appears earlier, so
    // both directions of reference are covered. Font.Height goes through a sub-object, and OnClick
    // names a method of the root.
    ReadComponentResource(*root, R"(object Form1: TProbeForm
  Caption = 'Main'
  Focus = Probe2
  object Probe1: TProbe
    Value = 5
    Font.Height = -12
    OnClick = Clicked
    object Probe2: TProbe
      Caption = 'inner'
      Buddy = Probe1
    end
  end
  object Probe3: TProbe
    Kind = pkLarge
  end
end
)");
    // The brackets show the flags at the moment of each step: properties arrive with L and R set,
    // references and Loaded with L alone. A component is nested before it is named, hence the
    // empty quotes. Focus is the second property in the text, yet its entry follows Probe3.Kind,
    // because references are resolved after the last object. OnClick is not delayed in this way.
    // Loaded then runs from the root on, in order of creation.
    const std::vector<std::string> expected{
        "Form1.Caption=Main [LR]",
        // Constructed and nested with no flag set; the parent's reading
        // flag is already cleared when its children are read.
        "create [--]",
        "nest '' in Form1 [--] parent [L-]",
        "name Probe1 [--]",
        "Probe1.Value=5 [LR]",
        "Probe1.Font.Height=-12 [LR]",
        "Probe1.OnClick=Clicked [LR]",
        "create [--]",
        "nest '' in Probe1 [--] parent [L-]",
        "name Probe2 [--]",
        "Probe2.Caption=inner [LR]",
        "create [--]",
        "nest '' in Form1 [--] parent [L-]",
        "name Probe3 [--]",
        "Probe3.Kind=2 [LR]",
        // References wait for the whole tree, so they may point forward.
        "Form1.Focus=Probe2 [L-]",
        "Probe2.Buddy=Probe1 [L-]",
        "Form1.Loaded [L-]",
        "Probe1.Loaded [L-]",
        "Probe2.Loaded [L-]",
        "Probe3.Loaded [L-]",
    };
    // Comparing the whole list also catches an extra or repeated step, which separate searches for
    // entries would miss.
    EXPECT_EQ(Log(), expected);

    EXPECT_EQ(root->Name(), "Form1");
    // Three, not two: the nested Probe2 is counted because the root owns it, although its parent
    // is Probe1. The check is an ASSERT because the next lines index into the list.
    ASSERT_EQ(root->ComponentCount(), 3);
    EXPECT_EQ(root->Components(0)->Name(), "Probe1");
    EXPECT_EQ(root->Components(2)->Name(), "Probe3");
    EXPECT_EQ(form->Probe1, Probe("Probe1"));
    EXPECT_EQ(form->Probe2, Probe("Probe2"));  // filled from a nested object
    EXPECT_EQ(Probe("Probe2")->GetParentComponent(), Probe("Probe1"));
    EXPECT_EQ(root->Focus(), Probe("Probe2"));
    // The flags seen in the log must be gone once the read returns, on the root and on each
    // component it owns.
    EXPECT_TRUE(root->ComponentState().Empty());
    for (int i = 0; i < root->ComponentCount(); ++i) EXPECT_TRUE(root->Components(i)->ComponentState().Empty());

    // Calling the event proves that the name Clicked was bound to a method of this root instance:
    // the sender passed in turns up in the root's LastSender.
    Probe("Probe1")->OnClick()(Probe("Probe1"));
    EXPECT_EQ(root->LastSender, Probe("Probe1"));
}

TEST_F(ReaderTest, ReadsEveryValueSyntax) {
    // The text starts with an empty line and ends without a line break, and class, property,
    // constant and method names are written in a case other than the declared one; the read must
    // accept all of that.
    ReadComponentResource(*root, R"(
object Form1: TPROBEROOT
  object P: TProbe
    value = -$10
    Tag = $FFFFFFFF
    Color = CLWINDOW
    Enabled = false
    Letter = #200
    Caption = 'It''s'#13#10'ok' +
      ' '#26085 + '本'
    Kind = PKSMALL
    Modes = [pmGamma , pmBeta]
    Font.Name = #65325#65331' '#12468#12471#12483#12463
    OnKey = keypressed
  end
  object Q: TProbe
    Modes = []
    Letter = ''''
    OnClick = Clicked
  end
end)");
    // The object is called P in the text, so the lookup by name ignores case as well.
    TProbe* p = Probe("p");
    // The dollar sign marks hexadecimal and the minus applies to the whole number: -$10 is -16.
    EXPECT_EQ(p->Value(), -16);
    EXPECT_EQ(p->Tag(), -1);  // a 32-bit hex pattern
    EXPECT_EQ(p->Color(), clWindow);
    EXPECT_FALSE(p->Enabled());
    EXPECT_EQ(p->Letter(), 200);  // the byte itself, not UTF-8
    // Doubled quotes give one quote, #13#10 gives CR LF, and '+' carries the string on to the next
    // line. In a string a character code becomes UTF-8: #26085 is U+65E5, stored as E6 97 A5, and
    // the quoted character after it supplies E6 9C AC.
    EXPECT_EQ(p->Caption(), "It's\r\nok \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(p->Kind(), TProbeKind::pkSmall);
    // The text lists pmGamma first and has a space before the comma; neither changes the set.
    EXPECT_EQ(p->Modes(), (TProbeModes{TProbeMode::pmBeta, TProbeMode::pmGamma}));
    EXPECT_EQ(p->Font()->Name(), "ＭＳ ゴシック");
    // The text says keypressed, but the event reports the method's declared spelling.
    EXPECT_EQ(p->OnKey().MethodName(), "KeyPressed");
    int key = 65;
    // The key is passed by reference, and the handler's change to 0 shows that the bound method
    // really ran with its second argument connected.
    p->OnKey()(p, key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Probe("Q")->Modes(), TProbeModes{});
    // Four quotes are an opening quote, a doubled one standing for the character itself, and a
    // closing quote.
    EXPECT_EQ(Probe("Q")->Letter(), '\'');
}

TEST_F(ReaderTest, CompiledInResourceIsFoundByClass) {
    // The lookup ignores case: the class is TProbeForm.
    ASSERT_TRUE(FindFormResource("tprobeform").has_value());
    TProbeForm form;
    ASSERT_TRUE(InitInheritedComponent(form));
    EXPECT_EQ(form.Name(), "ProbeForm");
    EXPECT_EQ(form.Caption(), "日-本");
    ASSERT_NE(form.Probe1, nullptr);
    EXPECT_EQ(form.Probe1->Value(), 7);

    // The name refers to the resource, not the class: TProbe is known to the reader, but no
    // resource is compiled in for it. InitInheritedComponent answers false here, whereas
    // ReadRegisteredResource throws EResNotFound in the same situation.
    TProbe unregistered(nullptr);
    EXPECT_FALSE(InitInheritedComponent(unregistered));
}

// Without a resource the message says what to do: a registered class is
// most likely the base of a form class that left out its ClassType()
// override, and any other has no resource compiled in.
TEST_F(ReaderTest, AMissingResourceSaysWhatToDo) {
    // Describes itself with a class info of its own but is never registered, which selects the
    // second of the two hints.
    class TUnlisted : public TComponent {
    public:
        using TComponent::TComponent;
        static const TClassInfo& StaticClassInfo() {
            // A function-local static is built once and lives until the program ends, so the
            // reference returned stays valid. The empty builder function publishes no members.
            static const TClassInfo info = TClassInfo::Of<TUnlisted>("TUnlisted", &TComponent::StaticClassInfo(),
                                                                     [](TClassBuilder<TUnlisted>&) {});
            return info;
        }
        const TClassInfo& ClassType() const override { return StaticClassInfo(); }
    };
    TProbe registered(nullptr);
    TUnlisted unlisted(nullptr);
    // Says is the hint that differs between the cases; the opening of the message, with the class
    // name, is checked separately for both.
    const struct {
        TComponent& Instance;
        const char* Says;
    } cases[] = {
        {registered, "TProbe is a registered class: a class derived from it names itself to the reader by "
                     "overriding ClassType() to return its StaticClassInfo()"},
        {unlisted, "A resource is compiled into the program by pickchar_add_form_resources (CMake), or from the "
                   "source that pickchar-formcheck --output writes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Instance.ClassName());
        try {
            ReadRegisteredResource(c.Instance);
            // ADD_FAILURE records the failure and goes on, so the remaining case still runs; FAIL
            // would leave the test function.
            ADD_FAILURE() << "no error";
        } catch (const EResNotFound& e) {
            EXPECT_NE(e.Message().find("No form resource for class " + c.Instance.ClassName()), std::string::npos);
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
        }
    }
}

TEST_F(ReaderTest, MessageNamesTheSource) {
    try {
        ReadComponentResource(*root, "object Form1: TProbeRoot\n  Colr = 1\nend\n", "Main.dfm");
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Main.dfm(2): Property Colr does not exist");
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.Property(), "Colr");
    }
}

struct TBadCase {
    const char* Body;  // stands between the root's header and its 'end'
    const char* Message;
    int Line;
    // The dotted path from the object's name, such as P1.Font.Hight; a property of the root itself
    // has no prefix. Empty when the error is not reported against a property.
    const char* Property;
};

// Returns a chain of objects, each inside the one before, with N0 outermost. The numbers keep the
// names distinct, so a duplicate name cannot fail the read before the depth does.
std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "object N" + std::to_string(i) + ": TProbe\n";
    for (int i = 0; i < depth; ++i) s += "end\n";
    return s;
}

// Each case is read into a root that already owns one component, which must
// survive the failure; everything the reader created must be gone.
TEST_F(ReaderTest, RejectsBadInputAndUndoesTheRead) {
    const TBadCase cases[] = {
        {"  Colr = 1\n", "Line 2: Property Colr does not exist", 2, "Colr"},
        {"object P1: TProbe\n Value = 1\n Colr = 1\nend\n", "Line 4: Property P1.Colr does not exist (did you mean Color?)",
         4, "P1.Colr"},
        {"object P1: TProbe\n Font.Hight = 1\nend\n", "Property P1.Font.Hight does not exist (did you mean Height?)", 3,
         "P1.Font.Hight"},
        {"object P1: TProbe\n OnClik = Clicked\nend\n", "Property P1.OnClik does not exist (did you mean OnClick?)", 3,
         "P1.OnClik"},
        {"object P1: TProbe\n Caption.X = 1\nend\n", "Property P1.Caption.X does not exist", 3, "P1.Caption.X"},
        {"object P1: TNope\nend\n", "Line 2: Class TNope not found", 2, ""},
        {"object P1: TPorbe\nend\n", "Line 2: Class TPorbe not found (did you mean TProbe?)", 2, ""},
        {"object P1: TProbe\n Value = 'x'\nend\n",
         "Invalid property value for P1.Value: expected an integer, found a string", 3, "P1.Value"},
        {"object P1: TProbe\n Value = 1.5\nend\n", "expected an integer, found the number 1.5", 3, "P1.Value"},
        {"object P1: TProbe\n Value = 40000\nend\n", "40000 is out of range (-32768..32767)", 3, "P1.Value"},
        {"object P1: TProbe\n Value = 99999999999999999999\nend\n", "is too large", 3, "P1.Value"},
        {"object P1: TProbe\n Color = -1\nend\n", "-1 is out of range (0..4294967295)", 3, "P1.Color"},
        {"object P1: TProbe\n Color = clNope\nend\n", "P1.Color: unknown identifier clNope", 3, "P1.Color"},
        {"object P1: TProbe\n Color = clRde\nend\n", "unknown identifier clRde (did you mean clRed?)", 3, "P1.Color"},
        {"object P1: TProbe\n Enabled = 1\nend\n", "P1.Enabled: expected True or False", 3, "P1.Enabled"},
        {"object P1: TProbe\n Letter = 'ab'\nend\n", "P1.Letter: expected a single character", 3, "P1.Letter"},
        {"object P1: TProbe\n Letter = #256\nend\n", "P1.Letter: expected a single character", 3, "P1.Letter"},
        {"object P1: TProbe\n Kind = pkHuge\nend\n", "P1.Kind: unknown value pkHuge", 3, "P1.Kind"},
        {"object P1: TProbe\n Kind = pkLareg\nend\n", "unknown value pkLareg (did you mean pkLarge?)", 3, "P1.Kind"},
        {"object P1: TProbe\n Modes = [pmBeat]\nend\n", "unknown element pmBeat (did you mean pmBeta?)", 3, "P1.Modes"},
        {"object P1: TProbe\n Modes = [pmAlpha,\n pmFoo]\nend\n", "Line 4: Invalid property value for P1.Modes: unknown element pmFoo",
         4, "P1.Modes"},
        {"object P1: TProbe\n Modes = [pmAlpha\nend\n", "P1.Modes: expected ',' or ']'", 4, "P1.Modes"},
        {"object P1: TProbe\n Font = 1\nend\n", "Invalid property value for P1.Font", 3, "P1.Font"},
        {"object P1: TProbe\n OnClick = Nope\nend\n", "P1.OnClick: TProbeRoot has no published method Nope", 3,
         "P1.OnClick"},
        {"object P1: TProbe\n OnClick = Clikced\nend\n", "has no published method Clikced (did you mean Clicked?)", 3,
         "P1.OnClick"},
        {"object P1: TProbe\n OnClick = KeyPressed\nend\n", "method KeyPressed does not have the parameters", 3,
         "P1.OnClick"},
        {"object P1: TProbe\n Buddy = Nobody\nend\n", "P1.Buddy: component Nobody does not exist", 3, "P1.Buddy"},
        {"object P1: TProbe\n Buddy = Prboe2\nend\nobject Probe2: TProbe\nend\n",
         "component Prboe2 does not exist (did you mean Probe2?)", 3, "P1.Buddy"},
        {"object P1: TProbe\n Buddy = Form1\nend\n", "Form1 is a TProbeRoot, which this property cannot hold", 3,
         "P1.Buddy"},
        {"object P1: TProbe\n Caption = 'abc\nend\n", "Line 3: Invalid property value for P1.Caption: unterminated string",
         3, "P1.Caption"},
        {"object P1: TProbe\n Caption = 'a' +\n 5\nend\n", "expected a string after '+'", 4, "P1.Caption"},
        {"object P1: TProbe\n Caption = #1114112\nend\n", "invalid character code #1114112 (above U+10FFFF)", 3,
         "P1.Caption"},
        {"object P1: TProbe\n Caption = 'a'#$D800\nend\n", "(a UTF-16 surrogate)", 3, "P1.Caption"},
        {"object P1: TProbe\n Caption = { 00 }\nend\n", "binary data is not supported", 3, "P1.Caption"},
        {"object P1: TProbe\n Value = 13\nend\n", "Line 3: Cannot set P1.Value: Value 13 is unlucky", 3, "P1.Value"},
        {" Focus = P1\nobject P1: TProbe\n Caption = '!loaded'\nend\n", "Line 3: Cannot finish loading P1: Loaded refused",
         3, ""},
        {"object P1: TProbe\nend\nobject p1: TProbe\nend\n", "Line 4: A component named p1 already exists", 4, ""},
        {"object Kept: TProbe\nend\n", "Line 2: A component named Kept already exists", 2, ""},
        {"object P1: TProbe\n object P2: TProbe\n end\n Value = 1\nend\n",
         "(properties must stand before the nested objects)", 5, ""},
        {"inherited P1: TProbe\nend\n", "Line 2: 'inherited' objects are not supported here", 2, ""},
        {"object P1: TProbe\n Value = 1 @\nend\n", "Line 3: Invalid character '@'", 3, ""},
        {"object P1: TProbe\n", "Line 4: Missing 'end' of object Form1 (line 1)", 4, ""},
        {"object P1: TProbe\nend\nend\nend\n", "Unexpected 'end' after the end of the root object", 5, ""},
    };
    for (const TBadCase& c : cases) {
        const std::string text = std::string("object Form1: TProbeRoot\n") + c.Body + "end\n";
        SCOPED_TRACE(text);
        // A new root for each case also destroys the previous one with its Kept component, and
        // this has to happen before the counters are cleared below.
        root = std::make_unique<TProbeRoot>();
        auto* kept = new TProbe(root.get());
        kept->SetName("Kept");
        // Cleared after Kept is made, so the counters cover the read alone. Were the reader to
        // destroy Kept, Destroyed would end up higher than Constructed.
        Constructed() = Destroyed() = 0;
        try {
            ReadComponentResource(*root, text);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_EQ(e.Line(), c.Line) << e.what();
            EXPECT_EQ(e.Property(), c.Property) << e.what();
        }
        EXPECT_EQ(Constructed(), Destroyed());
        // An ASSERT, since the next line needs element 0 to exist.
        ASSERT_EQ(root->ComponentCount(), 1);
        EXPECT_EQ(root->Components(0), kept);
        // Matters for the case whose Loaded fails: references are already resolved by then, so
        // Focus must be cleared again or it would point at the destroyed P1.
        EXPECT_EQ(root->Focus(), nullptr);
        EXPECT_TRUE(root->ComponentState().Empty());
    }
}

// Faults that lie outside any object body, with the text read as it is.
TEST_F(ReaderTest, RejectsBadFramesAndDeepNesting) {
    // Text is the complete input, with no header or 'end' added, and the expected line is part of
    // Message, so no separate line field is needed.
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {"", "Line 1: The form resource is empty"},
        {"  \r\n\t\n", "Line 3: The form resource is empty"},
        // CR, LF and CR LF each end a line.
        {"object Form1: TProbeRoot\r  Caption = 'a'\r  Colr = 1\rend\r", "Line 3: Property Colr does not exist"},
        {"object Form1: TProbeRoot\r\n\r\n  Colr = 1\r\nend\r\n", "Line 3: Property Colr does not exist"},
        {"object Form1: TProbeRoot\n\r  Colr = 1\nend\n", "Line 3: Property Colr does not exist"},
        {"\r\r\r", "Line 4: The form resource is empty"},
        {"hello", "Line 1: 'object' expected but 'hello' found"},
        {"\x01", "Line 1: Invalid byte #1 outside a string"},
        {"object Form1: TProbe\nend\n", "Line 1: The resource describes a TProbe, not a TProbeRoot"},
        {"object Form1: TProbeRoot\n", "Line 2: Missing 'end' of object Form1 (line 1)"},
        {"inline Form1: TProbeRoot\nend\n", "Line 1: An inline object cannot be the root"},
        {"object 1: TProbeRoot\nend\n", "Line 1: A component name expected but the number 1 found"},
        {"object Form1: TProbeRoot\n" + Nested(65) + "end\n", "Line 66: Objects are nested more than 64 levels deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        root = std::make_unique<TProbeRoot>();
        try {
            ReadComponentResource(*root, c.Text);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(root->ComponentCount(), 0);
        EXPECT_TRUE(root->ComponentState().Empty());
    }

    root = std::make_unique<TProbeRoot>();
    ReadComponentResource(*root, "object Form1: TProbeRoot\n" + Nested(64) + "end\n");
    EXPECT_EQ(root->ComponentCount(), 64);
}

// Every field a form class declares is filled by the read, or the read
// fails naming the field and the object the resource most likely meant;
// a failure after some were filled leaves them null again.
TEST_F(ReaderTest, FillsEveryDeclaredFieldOrFailsNamingIt) {
    const TBadCase cases[] = {
        {"object Probe1: TProbe\nend\nobject Prboe2: TProbe\nend\n",
         "Line 4: Field Probe2 of TProbeForm is left empty: the resource has no object named Probe2 (did you mean "
         "Prboe2?)",
         4, ""},
        // No name is near; Probe1 is near but fills a field of its own.
        {"object Probe1: TProbe\nend\nobject Button: TProbe\nend\n",
         "Line 1: Field Probe2 of TProbeForm is left empty: the resource has no object named Probe2\n", 1, ""},
        {"object Probe1: TProbeRoot\nend\n", "Line 2: Field Probe1 of TProbeForm cannot hold a TProbeRoot", 2, ""},
        {"object Probe1: TProbe\nend\nobject Probe2: TProbe\n Value = 13\nend\n", "Value 13 is unlucky", 5,
         "Probe2.Value"},
        {"object Probe1: TProbe\nend\nobject Probe2: TProbe\n Caption = '!loaded'\nend\n",
         "Cannot finish loading Probe2: Loaded refused", 4, ""},
    };
    for (const TBadCase& c : cases) {
        const std::string text = std::string("object Form1: TProbeForm\n") + c.Body + "end\n";
        SCOPED_TRACE(text);
        auto* form = new TProbeForm;
        root.reset(form);
        try {
            ReadComponentResource(*root, text);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            // The added line break lets a case pin the end of the message: the second one ends in
            // a line break, so it matches only if no suggestion follows the name.
            EXPECT_NE((std::string(e.what()) + "\n").find(c.Message), std::string::npos) << e.what();
            EXPECT_EQ(e.Line(), c.Line) << e.what();
            EXPECT_EQ(e.Property(), c.Property) << e.what();
        }
        // The components are destroyed when the read is undone, so a field left filled would
        // dangle.
        EXPECT_EQ(form->Probe1, nullptr);
        EXPECT_EQ(form->Probe2, nullptr);
        EXPECT_EQ(root->ComponentCount(), 0);
    }
}

// A component the root already has (made by a base class's resource, or
// in code before the read) fills the field of its name and is bound to it.
TEST_F(ReaderTest, AComponentMadeBeforeTheReadFillsItsField) {
    auto* form = new TProbeForm;
    root.reset(form);
    // The form passed to the constructor becomes the owner, so nothing here deletes the component.
    auto* earlier = new TProbe(form);
    earlier->SetName("Probe2");
    // The text has no object for Probe2. Without the existing component this read would fail with
    // the error for an empty field.
    ReadComponentResource(*root, "object Form1: TProbeForm\n object Probe1: TProbe\n end\nend\n");
    EXPECT_EQ(form->Probe1, Probe("Probe1"));
    EXPECT_EQ(form->Probe2, earlier);
}

// The build's check knows no form class of the program's, but a root class
// it can create has its fields checked, and an object of a class the
// program lists fills the field of its name.
TEST_F(ReaderTest, TheCheckRequiresTheFieldsOfARootItKnows) {
    // The root's closing 'end' is left off so that each call below can finish the text in its own
    // way, with or without Probe2.
    const std::string resource = "object Form1: TProbeForm\n object Probe1: TMine\n end\n";
    // TMine is known only from the list in the last argument, yet its object is accepted for the
    // field Probe1.
    EXPECT_NO_THROW(CheckComponentResource(resource + " object Probe2: TProbe\n end\nend\n", "",
                                           TProbeRoot::StaticClassInfo(), {"TMine"}));
    try {
        CheckComponentResource(resource + "end\n", "", TProbeRoot::StaticClassInfo(), {"TMine"});
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        // Reason() gives the text without the line prefix that what() carries, so it can be
        // compared whole. No suggestion follows, as the only other object, Probe1, already fills a
        // field.
        EXPECT_EQ(e.Reason(), "Field Probe2 of TProbeForm is left empty: the resource has no object named Probe2");
    }
}

}  // namespace
}  // namespace pickchar
