// One pick box on a form: the lights are ON or OFF.
//   hello-pickchar                  the window on the X display
//   hello-pickchar --screenshot F   the form as a PNG, no display needed
#include <cstdio>
#include <string>

#include "component/PickChar.h"
#include "platform/Forms.h"
#include "platform/backend/x11/X11Backend.h"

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
    const bool screenshot = argc == 3 && std::string(argv[1]) == "--screenshot";
    if (!screenshot) {
        std::string error;
        auto x11 = CreateX11Backend(error);
        if (x11 == nullptr) {
            std::fprintf(stderr, "%s\n(try: hello-pickchar --screenshot hello.png)\n", error.c_str());
            return 2;
        }
        SetBackend(std::move(x11));
    }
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
