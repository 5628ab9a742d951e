// A program that fails in one of the ways a program of one's own can, for
// ProgramsTest, which runs it and reads its status and standard error:
//
//   exit_probe misnamed-resource   a form class whose resource is registered
//                                  under another class name
//   exit_probe bad-method          a resource that binds an event to a method
//                                  the form does not publish, which only the
//                                  run can find
//   exit_probe throw               a plain exception out of main
//   exit_probe zero-byte           an exception whose message holds a zero byte
//   exit_probe loop-on-headless    the message loop on a backend without input
//
// None of them catches what it raises: the layer ends the program.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/backend/headless/HeadlessBackend.h"

using namespace pickchar;

namespace {

// Its resource, AskForm.dfm, is for "TAskForm": one letter too many here.
class TAskFrm : public TForm {
public:
    explicit TAskFrm(TComponent* AOwner) : TForm(AOwner) { ReadFormResource(); }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info =
            TClassInfo::Of<TAskFrm>("TAskFrm", &TForm::StaticClassInfo(), [](TClassBuilder<TAskFrm>&) {});
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }
};

// Publishes BoxClick; its resource asks for BoxClik.
class TBadMethodForm : public TForm {
public:
    explicit TBadMethodForm(TComponent* AOwner) : TForm(AOwner) { ReadFormResource(); }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TBadMethodForm>(
            "TBadMethodForm", &TForm::StaticClassInfo(), [](TClassBuilder<TBadMethodForm>& b) {
                b.Field("Box", &TBadMethodForm::Box).Method("BoxClick", &TBadMethodForm::BoxClick);
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }
    TPickChar* Box = nullptr;
    void BoxClick(TObject*) {}
};

TAskFrm* AskForm = nullptr;
TBadMethodForm* BadMethodForm = nullptr;
TForm* PlainForm = nullptr;

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    // Nothing here needs a display.
    SetBackend(std::make_unique<THeadlessBackend>());
    if (what == "misnamed-resource") {
        Application->CreateForm(AskForm);
    } else if (what == "bad-method") {
        Application->CreateForm(BadMethodForm);
    } else if (what == "throw") {
        throw std::runtime_error("a plain failure");
    } else if (what == "zero-byte") {
        throw Exception(std::string("before\0after", 12));
    } else if (what == "loop-on-headless") {
        Application->CreateForm(PlainForm);
        Application->Run();
    } else {
        std::fputs("usage: exit_probe misnamed-resource|bad-method|throw|zero-byte|loop-on-headless\n", stderr);
        return 2;
    }
    std::fputs("exit_probe: nothing failed\n", stderr);
    return 0;
}
