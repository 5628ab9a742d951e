// The demonstration program's main block.
//
//   pickchar-demo                     the main window on the user's Wayland or X display
//   pickchar-demo --screenshot FILE   the main form right after start, as PNG
//   pickchar-demo --echo-report       also write every report to stdout
//   pickchar-demo --quit-after-first-paint
//                                     open the window, paint it once, exit
//   pickchar-demo --scale S ...       draw S device pixels per logical pixel

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "demo/MainUnit.h"
#include "platform/controls/Forms.h"
#include "platform/core/Locale.h"
#include "platform/core/Reader.h"
#include "platform/core/SysUtils.h"
#include "platform/backend/DeviceScale.h"
#include "platform/backend/headless/HeadlessBackend.h"

using namespace pickchar;
using pickchar::demo::MainForm;
using pickchar::demo::TMainForm;

namespace {

constexpr const char* Usage =
    "Usage: pickchar-demo [--echo-report] [--scale S] [--screenshot FILE | --quit-after-first-paint]\n"
    "\n"
    "Shows the pick box demonstration: two pick boxes, a check box and a\n"
    "report of what a program reads from them.\n"
    "\n"
    "  --screenshot FILE        render the main form as it stands right after\n"
    "                           start to FILE (PNG); needs no display\n"
    "  --echo-report            also write every report to standard output\n"
    "  --quit-after-first-paint open the window, paint it once and exit\n"
    "  --scale S                draw S device pixels per logical pixel (1 to 8,\n"
    "                           such as 1.5 or 2), in the window and in the\n"
    "                           screenshot; without it PICKCHAR_SCALE, else the\n"
    "                           Wayland outputs' scale or the X display's\n"
    "                           Xft.dpi / 96, else 1\n"
    "  --help                   show this text\n"
    "\n"
    "The window opens on the Wayland compositor when one runs, else on the X\n"
    "display; PICKCHAR_BACKEND=wayland or x11 chooses. Messages and the day\n"
    "names follow the locale (LANG): Japanese with ja_JP.UTF-8, English\n"
    "otherwise.\n"
    "\n"
    "Exit status: 0 when the window was closed or the picture written, 1 when\n"
    "the main form cannot be made or the picture not written, 2 for a wrong\n"
    "option or no display, 3 when the connection to the compositor or the X\n"
    "server is lost.\n";

struct TOptions {
    std::string Screenshot;
    bool EchoReport = false;
    bool QuitAfterFirstPaint = false;
    std::optional<TDeviceScale> Scale;
};

void Print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

// Returns -1 to go on, else the exit code.
int ParseOptions(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--echo-report") {
            options.EchoReport = true;
        } else if (arg == "--quit-after-first-paint") {
            options.QuitAfterFirstPaint = true;
        } else if (arg == "--screenshot" || arg.starts_with("--screenshot=")) {
            // A following option is never taken as the file: "--screenshot
            // --echo-report" would otherwise write a PNG named --echo-report.
            // A file whose name starts with '-' can be given as ./-name or
            // with --screenshot=-name.
            const bool inlineValue = arg.size() > std::string_view("--screenshot").size();
            const std::string value = inlineValue ? arg.substr(arg.find('=') + 1) : (i + 1 < argc ? argv[i + 1] : "");
            if (value.empty() || (!inlineValue && value[0] == '-')) {
                Print(stderr, "pickchar-demo: --screenshot needs a file name" +
                                  (value.empty() ? std::string() : ", not the option '" + EscapeControls(value) + "'") + "\n");
                return 2;
            }
            options.Screenshot = value;
            if (!inlineValue) ++i;
        } else if (arg == "--scale") {
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            options.Scale = ParseDeviceScale(value);
            if (!options.Scale) {
                const std::string given(value);
                Print(stderr, "pickchar-demo: --scale needs a number from 1 to 8 (such as 1.5 or 2)" +
                                  (given.empty() ? std::string() : ", not '" + EscapeControls(given) + "'") + "\n");
                return 2;
            }
            ++i;
        } else {
            Print(stderr, "pickchar-demo: unknown option '" + EscapeControls(arg) + "'\n\n" + Usage);
            return 2;
        }
    }
    if (!options.Screenshot.empty() && options.QuitAfterFirstPaint) {
        std::fputs("pickchar-demo: --screenshot and --quit-after-first-paint exclude each other\n", stderr);
        return 2;
    }
    return -1;
}

// The user asked for a language whose locale data is missing: the messages
// follow the language, the day names do not, and nothing else would say so.
void NoteUninstalledLocale() {
    const std::string name = UninstalledLocaleName();
    if (name.empty()) return;
    std::string install;
    if (const auto dot = name.find('.'); dot != std::string::npos && name.find('@') == std::string::npos) {
        install = " (as root: localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " " + name +
                  "; or, in the source tree: scripts/demo --lang " + name.substr(0, name.find('_')) + ")";
    }
    Print(stderr, "pickchar-demo: the locale " + EscapeControls(name) +
                      " is not installed, so the day names are in English while the messages follow its "
                      "language" + install + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (const int code = ParseOptions(argc, argv, options); code >= 0) return code;
    TMainForm::EchoReports = options.EchoReport;
    NoteUninstalledLocale();

    // The picture is drawn without a display; everything else runs on the
    // window system chosen here, with the scale the user asked for.
    try {
        if (!options.Screenshot.empty()) {
            // The scale as a display would give it, but for Xft.dpi.
            const TDeviceScale scale = ChooseDeviceScale(options.Scale, nullptr).Scale;
            SetBackend(std::make_unique<THeadlessBackend>(scale));
        } else {
            ChooseBackend(options.Scale);
        }
        Application->Initialize();
    } catch (const EWindowSystemError& e) {
        Print(stderr, "pickchar-demo: " + e.Message() +
                          "\nTo get a picture of the main form without a display, run:\n"
                          "  pickchar-demo --screenshot main-form.png\n");
        return 2;
    }
    Application->SetTitle("pickchar-demo");
    try {
        Application->CreateForm(MainForm);
    } catch (const EReadError& e) {
        Print(stderr, "pickchar-demo: the main form's resource is not valid: " + e.Message() + "\n");
        return 1;
    } catch (const std::exception& e) {
        Print(stderr, "pickchar-demo: cannot create the main form: " + ExceptionMessage(e) + "\n");
        return 1;
    }

    if (!options.Screenshot.empty()) {
        MainForm->Show();
        Application->ProcessMessages();
        try {
            MainForm->SaveScreenshot(options.Screenshot);
        } catch (const std::exception& e) {
            Print(stderr, "pickchar-demo: " + ExceptionMessage(e) + "\n");
            return 1;
        }
        return 0;
    }
    if (options.QuitAfterFirstPaint) {
        MainForm->Show();
        Application->ProcessMessages();
        Backend().Flush();
        return 0;
    }
    Application->Run();
    return 0;
}
