// The demonstration program's main block.
//
//   pickchar-demo                     the main window on the user's X display
//   pickchar-demo --screenshot FILE   the main form right after start, as PNG
//   pickchar-demo --echo-report       also write every report to stdout
//   pickchar-demo --quit-after-first-paint
//                                     open the window, paint it once, exit
//   pickchar-demo --scale S ...       draw S device pixels per logical pixel

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "demo/MainUnit.h"
#include "platform/Forms.h"
#include "platform/Reader.h"
#include "platform/backend/DeviceScale.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/x11/X11Backend.h"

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
    "                           display's Xft.dpi / 96, else 1\n"
    "  --help                   show this text\n"
    "\n"
    "Exit status: 0 when the window was closed or the picture written, 1 when\n"
    "the main form cannot be made or the picture not written, 2 for a wrong\n"
    "option or no display, 3 when the connection to the X server is lost.\n";

struct TOptions {
    std::string Screenshot;
    bool EchoReport = false;
    bool QuitAfterFirstPaint = false;
    std::optional<TDeviceScale> Scale;
};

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
        } else if (arg == "--screenshot") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fputs("pickchar-demo: --screenshot needs a file name\n", stderr);
                return 2;
            }
            options.Screenshot = argv[++i];
        } else if (arg == "--scale") {
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            options.Scale = ParseDeviceScale(value);
            if (!options.Scale) {
                std::fprintf(stderr, "pickchar-demo: --scale needs a number from 1 to 8 (such as 1.5 or 2), not '%s'\n",
                             value);
                return 2;
            }
            ++i;
        } else {
            std::fprintf(stderr, "pickchar-demo: unknown option '%s'\n\n%s", arg.c_str(), Usage);
            return 2;
        }
    }
    if (!options.Screenshot.empty() && options.QuitAfterFirstPaint) {
        std::fputs("pickchar-demo: --screenshot and --quit-after-first-paint exclude each other\n", stderr);
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (const int code = ParseOptions(argc, argv, options); code >= 0) return code;
    TMainForm::EchoReports = options.EchoReport;

    if (options.Screenshot.empty()) {
        std::string error;
        auto x11 = CreateX11Backend(error, options.Scale);
        if (x11 == nullptr) {
            std::fprintf(stderr,
                         "pickchar-demo: %s\n"
                         "To get a picture of the main form without a display, run:\n"
                         "  pickchar-demo --screenshot main-form.png\n",
                         error.c_str());
            return 2;
        }
        SetBackend(std::move(x11));
    } else {
        // No display: the scale as a display would give it, but for Xft.dpi.
        TDeviceScale scale;
        if (options.Scale) {
            scale = *options.Scale;
        } else {
            const TScaleChoice choice = FindDeviceScale(std::getenv(ScaleVariable), nullptr);
            if (!choice.Warning.empty()) std::fprintf(stderr, "pickchar-demo: %s\n", choice.Warning.c_str());
            scale = choice.Scale;
        }
        SetBackend(std::make_unique<THeadlessBackend>(scale));
    }

    Application->Initialize();
    Application->SetTitle("pickchar-demo");
    try {
        Application->CreateForm(MainForm);
    } catch (const EReadError& e) {
        std::fprintf(stderr, "pickchar-demo: the main form's resource is not valid: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pickchar-demo: cannot create the main form: %s\n", e.what());
        return 1;
    }

    if (!options.Screenshot.empty()) {
        MainForm->Show();
        Application->ProcessMessages();
        try {
            MainForm->SaveScreenshot(options.Screenshot);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pickchar-demo: %s\n", e.what());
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
