// A form whose controls a test frees while a screen reader holds them: a
// check box and a pick box on the X11 backend, and a line "free" on
// standard input frees both (read through a wait source, so the loop
// stays the program's one thread). Prints "freed" when they are gone.
// Ends with status 0 when the window is closed.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/backend/WaitSources.h"

namespace {

using namespace pickchar;

class TCommands final : public TWaitSource {
public:
    explicit TCommands(TForm& form) : FForm(form) { AddWaitSource(*this); }
    ~TCommands() override { RemoveWaitSource(*this); }
    TCommands(const TCommands&) = delete;
    TCommands& operator=(const TCommands&) = delete;

    void Prepare(std::vector<pollfd>& fds, int&) override {
        if (FOpen) fds.push_back(pollfd{STDIN_FILENO, POLLIN, 0});
    }
    void Dispatch(std::span<const pollfd> fds) override {
        if (fds.empty() || (fds[0].revents & (POLLIN | POLLHUP)) == 0) return;
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            FOpen = false;
            return;
        }
        FLine.append(buffer, static_cast<std::size_t>(n));
        if (FLine.find("free\n") == std::string::npos) return;
        FLine.clear();
        // Freed from the loop, as a program frees controls in a handler.
        while (FForm.ControlCount() > 0) delete FForm.Controls(0);
        std::puts("freed");
        std::fflush(stdout);
    }

private:
    TForm& FForm;
    std::string FLine;
    bool FOpen = true;
};

}  // namespace

int main() {
    try {
        Application->Initialize();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a11y_defunct: %s\n", e.what());
        return 2;
    }
    Application->SetTitle("a11y_defunct");
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Defunct probe");
    form->SetBounds(100, 100, 200, 120);
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    check->SetCaption("&Doomed");
    check->SetBounds(8, 8, 120, 17);
    auto* pick = new TPickChar(form);
    pick->SetParent(form);
    pick->SetName("Doomed2");
    pick->SetBounds(8, 40, 120, 18);
    TCommands commands(*form);
    Application->Run();
    return 0;
}
