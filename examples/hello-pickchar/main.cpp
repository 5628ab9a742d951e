// One pick box on a form: the lights are ON or OFF.
//   hello-pickchar                  the window on the desktop (Wayland or X)
//   hello-pickchar --screenshot F   the form as a PNG, no display needed
#include <cstdio>
#include <memory>
#include <string>

#include "component/PickChar.h"
#include "platform/Version.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"

using namespace pickchar;

class THelloForm : public TForm {
public:
    explicit THelloForm(TComponent* AOwner) : TForm(AOwner) { ReadFormResource(); }

    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info =
            TClassInfo::Of<THelloForm>("THelloForm", &TForm::StaticClassInfo(), [](TClassBuilder<THelloForm>& b) {
                b.Field("Answer", &THelloForm::Answer).Method("AnswerClick", &THelloForm::AnswerClick);
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    TPickChar* Answer = nullptr;

    void AnswerClick(TObject*) {
        std::printf("Lights %s\n", Answer->Checked() ? "on" : "off");
        std::fflush(stdout);
    }
};

THelloForm* HelloForm = nullptr;

int main(int argc, char** argv) {
    const bool screenshot = argc == 3 && std::string(argv[1]) == "--screenshot" && argv[2][0] != '-';
    if (argc > 1 && !screenshot) {
        std::fputs("usage: hello-pickchar [--screenshot FILE]   (pick box " PICKCHAR_VERSION_STRING ")\n", stderr);
        return 2;
    }
    // A picture needs no display; otherwise Initialize connects to the
    // desktop's Wayland compositor or X display, or ends the program saying
    // why it cannot.
    if (screenshot) SetBackend(std::make_unique<THeadlessBackend>());
    Application->Initialize();
    Application->CreateForm(HelloForm);
    if (screenshot) {
        HelloForm->Show();
        Application->ProcessMessages();
        HelloForm->SaveScreenshot(argv[2]);
        return 0;
    }
    Application->Run();
    return 0;
}
