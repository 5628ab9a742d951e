/*
 * Holds the component writer to its exact text and to the reader that takes the text back. Probes
 * are built in code or read from a resource, written out, and the result is compared with a
 * literal or read into a second root. Each test works on the fixture's root, which owns the probes
 * added to it, while a probe's parent decides where it is nested in the text. Values without a
 * name in the format must end in an error that names the property.
 */
#include "platform/core/Writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Reader.h"
#include "tests/platform/ProbeComponents.h"

namespace pickchar {
namespace {

using namespace probe;

class WriterTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so registering the same classes again has to be
    // harmless.
    void SetUp() override { RegisterProbes(); }

    // The root owns the probe whatever its parent is, so the returned pointer is valid only until
    // root is replaced.
    TProbe* Add(TComponent* parent, const std::string& name) {
        auto* p = new TProbe(root.get());
        p->SetName(name);
        p->SetParentComponent(parent);
        return p;
    }

    std::unique_ptr<TProbeRoot> root = std::make_unique<TProbeRoot>();
};

TEST_F(WriterTest, WritesStoredPropertiesInDeclarationOrder) {
    root->SetName("Form1");
    root->SetCaption("Main");
    TProbe* p1 = Add(root.get(), "P1");
    TProbe* p3 = Add(root.get(), "P3");
    // Made after P3 but written inside P1, because nesting follows the parent and not the order of
    // creation.
    TProbe* p2 = Add(p1, "P2");
    // Set in another order than declared; the defaults are left out.
    p1->SetOnClick(TNotifyEvent([](TObject*) {}, "Clicked"));
    p1->SetBuddy(p2);
    p1->Font()->SetHeight(-12);
    // An empty set is not the default here, so it has to appear as [].
    p1->SetModes({});
    p1->SetKind(TProbeKind::pkLarge);
    p1->SetEnabled(false);
    p1->SetColor(clWindow);
    p1->SetValue(-5);
    p2->SetLetter('\t');
    // Has no colour name, so it is written in decimal: 0x123456 is 1193046.
    p2->SetColor(0x123456);
    // Given as gamma, alpha but written as alpha, gamma: a set has no order of its own.
    p3->SetModes({TProbeMode::pmGamma, TProbeMode::pmAlpha});
    p3->SetOnKey(TKeyProbeEvent([](TObject*, int&) {}));  // assigned in code: no name to store

    EXPECT_EQ(WriteComponentResource(*root), R"(object Form1: TProbeRoot
  Caption = 'Main'
  object P1: TProbe
    Value = -5
    Color = clWindow
    Enabled = False
    Kind = pkLarge
    Modes = []
    Font.Height = -12
    Buddy = P2
    OnClick = Clicked
    object P2: TProbe
      Color = 1193046
      Letter = #9
    end
  end
  object P3: TProbe
    Modes = [pmAlpha, pmGamma]
  end
end
)");
}

// Focus and Buddy name Q before its object appears, so the reader can settle references only once
// Q exists.
TEST_F(WriterTest, ReadingWhatItWroteGivesTheSameValues) {
    const char* resource = R"(object Form1: TProbeRoot
  Caption = 'x'
  Focus = Q
  object P: TProbe
    Tag = -7
    Value = -32768
    Color = 16711935
    Enabled = False
    Letter = #255
    Caption = 'a'
    Kind = pkSmall
    Modes = [pmBeta]
    Font.Height = 9
    Font.Name = ''
    Buddy = Q
    OnClick = Clicked
    OnKey = KeyPressed
    object Q: TProbe
      Letter = ''''
    end
  end
end
)";
    ReadComponentResource(*root, resource);
    const std::string written = WriteComponentResource(*root);
    EXPECT_EQ(written, resource);

    auto again = std::make_unique<TProbeRoot>();
    ReadComponentResource(*again, written);
    EXPECT_EQ(WriteComponentResource(*again), written);
    EXPECT_EQ(again->Focus(), again->FindComponent("Q"));
}

TEST_F(WriterTest, StringsSurviveTheRoundTrip) {
    const std::string cases[] = {
        "",
        "It's",
        "a\r\nb\tc",
        std::string("nul\0inside", 10),
        "ＭＳ ゴシック",
        "\xF0\x9F\x98\x80 four bytes",
        "\xE3\x81",          // cut short: no code point, kept as bytes
        "\xED\xA0\x80",      // an encoded surrogate
        "\xC0\xAF\x7F\x80",  // overlong form, DEL, stray continuation byte
        std::string(150, '\'') + std::string(100, 'x') + "日本語",
    };
    for (const std::string& s : cases) {
        SCOPED_TRACE(::testing::PrintToString(s));
        // A fresh root per string, or the P of the previous case would still be there.
        root = std::make_unique<TProbeRoot>();
        root->SetName("Form1");
        Add(root.get(), "P")->SetCaption(s);
        const std::string text = WriteComponentResource(*root);
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            // Counts bytes without the newline. The last case, whose 150 quotes double to 300
            // bytes, fits only if the writer splits strings.
            EXPECT_LE(end - start, 80U) << "an overlong line";
        }
        auto back = std::make_unique<TProbeRoot>();
        ReadComponentResource(*back, text);
        auto* p = dynamic_cast<TProbe*>(back->FindComponent("P"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Caption(), s) << text;
    }
}

TEST_F(WriterTest, RefusesValuesTheFormatCannotHold) {
    root->SetName("Form1");
    TProbe* p = Add(root.get(), "P");
    p->SetKind(static_cast<TProbeKind>(7));
    // EXPECT_THROW checks only the type, so the inner handler compares the message and throws
    // again to let the macro see the exception.
    EXPECT_THROW(
        try { WriteComponentResource(*root); } catch (const EWriteError& e) {
            EXPECT_STREQ(e.what(), "Cannot write P.Kind: the value 7 has no name");
            throw;
        },
        EWriteError);
}

}  // namespace
}  // namespace pickchar
