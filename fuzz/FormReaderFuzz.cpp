// Fuzz target: any bytes read as a form resource into a fresh form.
//
// The form publishes the handlers of the demonstration's main form, so its
// resource reads here once its class name is TFuzzForm, and event binding
// and the OnClick that Loaded fires are reached. A resource of a
// TFuzzFieldsForm reads into a form that publishes the main form's fields
// too, which its resource must fill. A read ends in a tree whose pick boxes keep their invariants, or
// in EReadError with nothing left behind; any other exception is a fault.
// A form that was read is then shown on the headless backend, driven by a
// few inputs, painted, and written back, and what was written must read
// again: so the geometry, painting, routing and writing code meet what a
// resource can hold, not only the reader.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "component/ChoiceListCheck.h"
#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/core/Reader.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Writer.h"
#include "platform/controls/HeadlessDriver.h"

namespace pickchar {
namespace {

class TFuzzForm : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info =
            TClassInfo::Of<TFuzzForm>("TFuzzForm", &TForm::StaticClassInfo(), [](TClassBuilder<TFuzzForm>& b) {
                b.Method("PickCharClick", &TFuzzForm::PickCharClick)
                    .Method("PickCharKeyDown", &TFuzzForm::PickCharKeyDown)
                    .Method("PickCharKeyUp", &TFuzzForm::PickCharKeyUp)
                    .Method("PickCharMouseDown", &TFuzzForm::PickCharMouseDown)
                    .Method("PickCharMouseUp", &TFuzzForm::PickCharMouseUp);
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    // Loaded fires OnClick while later components are still loading, so the
    // handler touches the tree the way a program's handler would.
    void PickCharClick(TObject* Sender) {
        ++Clicks;
        auto* label = dynamic_cast<TLabel*>(FindComponent("Label1"));
        if (label == nullptr) return;
        if (auto* box = dynamic_cast<TPickChar*>(Sender)) {
            label->SetCaption("SelChar " + std::string(1, static_cast<char>(box->SelChar())) +
                              (box->Checked() ? " True" : " False"));
        }
    }
    void PickCharKeyDown(TObject*, TWord&, TShiftState) { ++Clicks; }
    void PickCharKeyUp(TObject*, TWord&, TShiftState) { ++Clicks; }
    void PickCharMouseDown(TObject*, TMouseButton, TShiftState, int, int) { ++Clicks; }
    void PickCharMouseUp(TObject*, TMouseButton, TShiftState, int, int) { ++Clicks; }

    int Clicks = 0;
};

class TFuzzFieldsForm : public TFuzzForm {
public:
    using TFuzzForm::TFuzzForm;
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TFuzzFieldsForm>(
            "TFuzzFieldsForm", &TFuzzForm::StaticClassInfo(), [](TClassBuilder<TFuzzFieldsForm>& b) {
                b.Field("Label1", &TFuzzFieldsForm::Label1)
                    .Field("PickChar1", &TFuzzFieldsForm::PickChar1)
                    .Field("PickChar2", &TFuzzFieldsForm::PickChar2)
                    .Field("CheckBox1", &TFuzzFieldsForm::CheckBox1);
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    TLabel* Label1 = nullptr;
    TPickChar* PickChar1 = nullptr;
    TPickChar* PickChar2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
};

// A form of the class the resource names, of the two.
std::unique_ptr<TFuzzForm> MakeForm(std::string_view text) {
    if (SameIdent(ResourceClassName(text), "TFuzzFieldsForm")) return std::make_unique<TFuzzFieldsForm>(nullptr);
    return std::make_unique<TFuzzForm>(nullptr);
}

[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_form_reader: %s\n", what.c_str());
    std::abort();
}

bool InState(const TComponent& c) {
    const TComponentState s = c.ComponentState();
    return s.Contains(TComponentStateItem::csLoading) || s.Contains(TComponentStateItem::csReading);
}

void CheckTree(const TFuzzForm& form) {
    if (InState(form)) Fault("the form is still loading or reading after a read");
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const TComponent* c = form.Components(i);
        if (InState(*c)) Fault(c->Name() + " is still loading or reading after a read");
        if (const auto* box = dynamic_cast<const TPickChar*>(c)) {
            const std::string broken = CheckChoiceList(TakeSnapshot(*box));
            if (!broken.empty()) Fault("pick box " + box->Name() + " broken after a read:\n" + broken);
        }
    }
}

void CheckRolledBack(const TFuzzForm& form, const EReadError& e, int lines) {
    if (form.ComponentCount() != 0)
        Fault("a failed read left " + std::to_string(form.ComponentCount()) + " components: " + e.Message());
    const auto* fields = dynamic_cast<const TFuzzFieldsForm*>(&form);
    if (fields != nullptr && (fields->Label1 != nullptr || fields->PickChar1 != nullptr ||
                              fields->PickChar2 != nullptr || fields->CheckBox1 != nullptr))
        Fault("a failed read left a field pointing at a freed component: " + e.Message());
    if (form.ActiveControl() != nullptr) Fault("a failed read left ActiveControl set: " + e.Message());
    if (InState(form)) Fault("a failed read left the form loading or reading: " + e.Message());
    if (e.Line() < 1 || e.Line() > lines) Fault("the error names line " + std::to_string(e.Line()) + ": " + e.Message());
    if (e.Message().rfind("fuzz.dfm(" + std::to_string(e.Line()) + "): ", 0) != 0)
        Fault("the error does not start with its source and line: " + e.Message());
}

// A window wider or higher than this is made smaller before the form is
// shown: its back buffer is allocated and painted for every input, and a
// window of 32767 x 32767 would take 4 GiB. Every control still lies where
// the resource put it.
constexpr int MaxShownSide = 512;

// Shows and paints the form, then drives it as a user would and paints it
// again. Exceptions that escape handlers are the application's to report,
// as in a program: a click may ask a control for the focus it cannot take.
void ShowAndDrive(TFuzzForm& form) {
    if (form.Width() > MaxShownSide || form.Height() > MaxShownSide) {
        form.SetBounds(form.Left(), form.Top(), std::min(form.Width(), MaxShownSide),
                       std::min(form.Height(), MaxShownSide));
    }
    form.Show();
    THeadlessDriver driver(form);
    driver.ProcessMessages();
    // The inputs go in together, so the form paints once more at the end.
    driver.AutoProcess = false;
    const TPoint middle{std::max(0, form.Width()) / 2, std::max(0, form.Height()) / 2};
    driver.MouseMove(middle);
    driver.AdvanceTime(std::chrono::seconds(1));  // the hint's pause
    driver.ProcessMessages();
    driver.Click(middle);
    driver.Key(VK_TAB);
    driver.Key(VK_SPACE);
    driver.Type("y");
    driver.ProcessMessages();
}

void CheckWrittenBack(TFuzzForm& form) {
    std::string written;
    try {
        written = WriteComponentResource(form);
    } catch (const std::exception& e) {
        Fault(std::string("a form that was read cannot be written: ") + e.what());
    }
    auto again = MakeForm(written);
    try {
        ReadComponentResource(*again, written, "written.dfm");
    } catch (const std::exception& e) {
        Fault(std::string("what was written does not read again: ") + e.what() + "\n" + written);
    }
}

}  // namespace
}  // namespace pickchar

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pickchar::InitBoxTypeStrings(pickchar::EnglishLocale());
    pickchar::HeadlessBackend();
    pickchar::Application->SetOnException([](pickchar::TObject*, const std::exception&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pickchar;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // CR, LF and CR LF each end a line.
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
    }

    // PICKCHAR_FUZZ_VERBOSE=1 prints each outcome, to see what a seed reaches.
    static const bool verbose = std::getenv("PICKCHAR_FUZZ_VERBOSE") != nullptr;
    std::unique_ptr<TFuzzForm> form = MakeForm(text);
    bool read = false;
    try {
        ReadComponentResource(*form, text, "fuzz.dfm");
        CheckTree(*form);
        read = true;
        if (verbose) std::fprintf(stderr, "read %d components\n", form->ComponentCount());
    } catch (const EReadError& e) {
        CheckRolledBack(*form, e, lines);
        if (verbose) std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        Fault(std::string("unexpected exception: ") + e.what());
    } catch (...) {
        Fault("unexpected exception of an unknown type");
    }
    if (!read) return 0;
    try {
        ShowAndDrive(*form);
    } catch (const std::exception& e) {
        Fault(std::string("showing a form that was read raised: ") + e.what());
    }
    CheckWrittenBack(*form);
    return 0;
}
