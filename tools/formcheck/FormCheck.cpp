// pickchar-formcheck: checks form resources when a program is built, so a
// mistyped class, property or value fails the build instead of the user's
// run. pickchar_add_form_resources runs it on each resource.
//
//   pickchar-formcheck FILE.dfm...
//
// Each resource is read as the program would read it, by the reader itself,
// with the classes of the component layer and the pick box. A fault is
// reported as "FILE:LINE: message", with the reader's own message, and
// makes the status 1; an object of a class only the program knows is
// reported as "FILE:LINE: warning: ..." and its properties are left to the
// run. Exit status: 0 when every resource is sound, 1 when one is not, 2 for
// a wrong command line or a file that cannot be read.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/core/Reader.h"

using namespace pickchar;

namespace {

constexpr const char* Usage =
    "Usage: pickchar-formcheck FILE.dfm...\n"
    "\n"
    "Checks form resources as the program will read them: their syntax, the\n"
    "classes and published properties of the component layer and the pick box,\n"
    "and the values those properties take. Faults are printed as FILE:LINE: message\n"
    "(status 1); objects of classes the checker does not know are warned about.\n"
    "Event names are checked when the program runs, as the checker does not know\n"
    "the program's methods; the outer object is checked as a TForm.\n";

void Print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

// 0 when sound, 1 for a fault, 2 when the file cannot be read.
int CheckFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Print(stderr, "pickchar-formcheck: cannot read " + path + "\n");
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    try {
        for (const TCheckWarning& w : CheckComponentResource(text.str(), name, TForm::StaticClassInfo()))
            Print(stderr, path + ":" + std::to_string(w.Line) + ": warning: " + w.Text + "\n");
    } catch (const EReadError& e) {
        Print(stderr, path + ":" + std::to_string(e.Line()) + ": " + e.Reason() + "\n");
        return 1;
    }
    return 0;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build runs the checker inside the build, where the tests'
// LSAN_OPTIONS are not set. The font caches fontconfig keeps for the life of
// the process are no leaks (tests/lsan.supp says why); all else is checked.
// The sanitizer's runtime looks the function up by name, so it must stay
// visible in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    // The pick box unit registers its class when it is linked in; naming the
    // class here is what links it into this program.
    (void)TPickChar::StaticClassInfo();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const int result = CheckFile(argv[i]);
        if (result > status) status = result;
    }
    return status;
}
