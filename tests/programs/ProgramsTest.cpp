// Whole programs as a user meets them: the README's first program, a program
// that fails in the ways one's own can, the demonstration program's command
// line, and the form checker that builds run. Each runs as a process of its own; the test reads its exit
// status and what it wrote. The paths come from the build (CMake).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TRun {
    int Status = -1;  // the exit status, or 128 + the signal that ended it
    std::string Out;
    std::string Err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `args` in `dir` under a 20 s timeout. `env` changes the environment:
// "NAME=value" sets, "-NAME" removes.
TRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (const std::string& change : env) {
        const std::string name = change[0] == '-' ? change.substr(1) : change.substr(0, change.find('='));
        std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name + "="); });
        if (change[0] != '-') environment.push_back(change);
    }
    std::vector<std::string> command{"timeout", "20"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path out = dir / "stdout";
    const fs::path err = dir / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    TRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    return run;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string EscapeForTrace(const std::string& text) {
    std::string out;
    for (const char b : text) out += static_cast<unsigned char>(b) < 0x20 ? '?' : b;
    return out;
}

class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pickchar-programs-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

struct TCase {
    std::vector<std::string> Args;
    std::vector<std::string> Env;
    int Status;
    std::vector<std::string> Says;  // each on standard error, once
};

// Without DISPLAY nothing may reach an X server, nor without WAYLAND_DISPLAY
// and XDG_RUNTIME_DIR (where wayland-0 would be looked for) a Wayland
// compositor; and an LC_* of the caller would win over LANG.
const std::vector<std::string> Plain{"-DISPLAY",      "-WAYLAND_DISPLAY", "-WAYLAND_SOCKET", "-XDG_RUNTIME_DIR",
                                     "-PICKCHAR_BACKEND", "-LC_ALL",     "-LC_MESSAGES",    "-LC_TIME",
                                     "-LANGUAGE"};

std::vector<std::string> With(std::vector<std::string> more) {
    std::vector<std::string> env = Plain;
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

TEST_F(ProgramsTest, FailuresEndWithTheirMessageAndStatus) {
    const std::string zero = std::string("exit_probe: before") + '\0' + "after\n";
    const TCase cases[] = {
        // The README's program never chooses a backend: Initialize looks
        // for a Wayland display, then an X one, says which ones it tried
        // and what to do instead.
        {{READMEPROG}, Plain, 1,
         {"readme_program: Cannot connect to a Wayland display: WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set\n"
          "Cannot open the X display: DISPLAY is not set",
          "start the program on a virtual X server: xvfb-run -a " + std::string(READMEPROG) + "\n"}},
        {{READMEPROG}, With({"DISPLAY=:59999", "WAYLAND_DISPLAY=wayland-59999", "XDG_RUNTIME_DIR=" + fs::temp_directory_path().string()}), 1,
         {"readme_program: Cannot connect to the Wayland display 'wayland-59999': there is no ",
          "Cannot open the X display ':59999'"}},
        // PICKCHAR_BACKEND tries only the one it names.
        {{READMEPROG}, With({"PICKCHAR_BACKEND=x11"}), 1, {"readme_program: Cannot open the X display: DISPLAY is not set"}},
        {{READMEPROG}, With({"PICKCHAR_BACKEND=wayland", "DISPLAY=:59999"}), 1,
         {"readme_program: Cannot connect to a Wayland display: WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set\n"
          "PICKCHAR_BACKEND=wayland tries no other backend. To run without a screen, start the program without it "
          "on a virtual X server: env -u PICKCHAR_BACKEND xvfb-run -a " + std::string(READMEPROG) + "\n"}},
        {{READMEPROG}, With({"PICKCHAR_BACKEND=headless"}), 1,
         {"readme_program: The message loop has nothing to wait for: PICKCHAR_BACKEND=headless chose the headless "
          "backend, which has no input source, so it would wait for ever; without PICKCHAR_BACKEND the program runs "
          "on the screen.\n"}},
        {{READMEPROG}, With({"PICKCHAR_BACKEND=gtk"}), 1,
         {"readme_program: PICKCHAR_BACKEND='gtk' names no backend: it can be wayland, x11 or headless\n"}},
        {{EXITPROBE, "misnamed-resource"}, Plain, 1,
         {"exit_probe: No form resource for class TAskFrm: ", "'object Name: TAskFrm'",
          "; it has resources for TAskForm (AskForm.dfm)",
          ". A resource is compiled into the program by pickchar_add_form_resources (CMake), or from the source "
          "that pickchar-formcheck --output writes\n"}},
        {{EXITPROBE, "bad-method"}, Plain, 1,
         {"exit_probe: BadMethodForm.dfm(4): Invalid property value for Box.OnClick: TBadMethodForm has no published "
          "method BoxClik (did you mean BoxClick?)\n"}},
        {{EXITPROBE, "throw"}, Plain, 1, {"exit_probe: a plain failure\n"}},
        {{EXITPROBE, "zero-byte"}, Plain, 1, {zero}},
        {{EXITPROBE, "loop-on-headless"}, Plain, 1,
         {"exit_probe: The message loop has nothing to wait for: the headless backend has no input source"}},
        // An option is never the value of the option before it.
        {{DEMO, "--screenshot", "--echo-report"}, Plain, 2,
         {"pickchar-demo: --screenshot needs a file name, not the option '--echo-report'\n"}},
        {{DEMO, "--screenshot"}, Plain, 2, {"pickchar-demo: --screenshot needs a file name\n"}},
        {{DEMO, "--screenshot", "s.png", "--scale"}, Plain, 2,
         {"pickchar-demo: --scale needs a number from 1 to 8 (such as 1.5 or 2)\n"}},
        {{DEMO, "--scale", "--screenshot", "s.png"}, Plain, 2,
         {"pickchar-demo: --scale needs a number from 1 to 8 (such as 1.5 or 2), not '--screenshot'\n"}},
        // Locale data that is missing is named once; the picture is drawn.
        {{DEMO, "--screenshot", "ja.png"}, With({"LANG=ja_JP.UTF-8", "LOCPATH=" + std::string("/nonexistent")}), 0,
         {"pickchar-demo: the locale ja_JP.UTF-8 is not installed, so the day names are in English while the "
          "messages follow its language"}},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& a : c.Args) line += fs::path(a).filename().string() + " ";
        SCOPED_TRACE(line);
        const TRun run = RunProgram(c.Args, c.Env, dir);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        for (const std::string& says : c.Says) EXPECT_EQ(Count(run.Err, says), 1U) << "wanted: " << says << "\nstderr: " << run.Err;
        EXPECT_EQ(run.Err.find("terminate called"), std::string::npos) << run.Err;
    }
    // The refused option named no file.
    EXPECT_FALSE(fs::exists(dir / "--echo-report"));
    EXPECT_TRUE(fs::exists(dir / "ja.png"));
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The checker's status and first line of standard error, for each way a
// build can call it: 0 sound, 1 a fault at FILE:LINE, 2 a file it cannot
// read or a wrong command line.
TEST_F(ProgramsTest, TheFormCheckerSaysWhereAndWithWhichStatus) {
    WriteFile(dir / "sound.dfm", "object Form1: TMyForm\n  object Box: TPickChar\n    BoxType = pctOnOff\n  end\nend\n");
    // A fault on the third line, with each kind of line end.
    WriteFile(dir / "cr.dfm", "object Form1: TForm\r  Caption = 'a'\r  Captoin = 'b'\rend\r");
    WriteFile(dir / "crlf.dfm", "object Form1: TForm\r\n  Caption = 'a'\r\n  Captoin = 'b'\r\nend\r\n");
    WriteFile(dir / "lf.dfm", "object Form1: TForm\n  Caption = 'a'\n  Captoin = 'b'\nend\n");
    fs::create_directory(dir / "forms");
    const std::string check = FORMCHECK;
    const TCase cases[] = {
        {{check, "--class", "TMyForm", "sound.dfm"}, {}, 0, {}},
        {{check, "sound.dfm"}, {}, 1,
         {"sound.dfm:1: Class TMyForm is neither a class of the component layer nor one of the program's own"}},
        {{check, "--class", "TMyFrom", "sound.dfm"}, {}, 1, {"(CLASSES of pickchar_add_form_resources) (did you mean TMyFrom?)\n"}},
        {{check, "cr.dfm"}, {}, 1, {"cr.dfm:3: Property Captoin does not exist (did you mean Caption?)\n"}},
        {{check, "crlf.dfm"}, {}, 1, {"crlf.dfm:3: Property Captoin does not exist (did you mean Caption?)\n"}},
        {{check, "lf.dfm"}, {}, 1, {"lf.dfm:3: Property Captoin does not exist (did you mean Caption?)\n"}},
        {{check, "forms"}, {}, 2, {"pickchar-formcheck: cannot read forms: Is a directory\n"}},
        {{check, "missing.dfm"}, {}, 2, {"pickchar-formcheck: cannot read missing.dfm: No such file or directory\n"}},
        // The worst of the files decides.
        {{check, "forms", "lf.dfm"}, {}, 2, {"lf.dfm:3: Property Captoin"}},
        {{check}, {}, 2, {"pickchar-formcheck: no form resource given\n", "Usage: pickchar-formcheck"}},
        {{check, "--class", "T-1", "sound.dfm"}, {}, 2, {"pickchar-formcheck: --class needs a class name, not 'T-1'\n"}},
        {{check, "--output"}, {}, 2, {"pickchar-formcheck: --output needs a value\n"}},
        {{check, "--verbose", "lf.dfm"}, {}, 2, {"pickchar-formcheck: unknown option --verbose\n"}},
        {{check, "--class", "TMyForm", "--output", "nowhere/out.cpp", "sound.dfm"}, {}, 2,
         {"pickchar-formcheck: cannot write nowhere/out.cpp: No such file or directory\n"}},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& a : c.Args) line += fs::path(a).filename().string() + " ";
        SCOPED_TRACE(line);
        const TRun run = RunProgram(c.Args, {}, dir);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        // A sanitizer build may add its own report of suppressed leaks.
        if (c.Says.empty()) {
            EXPECT_EQ(run.Err.find(".dfm"), std::string::npos) << run.Err;
        }
        for (const std::string& says : c.Says) EXPECT_EQ(Count(run.Err, says), 1U) << "wanted: " << says << "\nstderr: " << run.Err;
    }
}

// --output writes the source that registers the resources, only when they
// are sound, and leaves a file that would not change as it is.
TEST_F(ProgramsTest, TheFormCheckerWritesTheSourceThatEmbedsSoundResources) {
    const std::string lights = "object LightsForm: TLightsForm\nend\n";
    WriteFile(dir / "Lights.dfm", lights);
    WriteFile(dir / "Ask.dfm", "object AskForm: TAskForm\nend\n");
    const std::vector<std::string> both{FORMCHECK, "--class", "TLightsForm", "--class", "TAskForm", "--output", "forms.cpp",
                                        "Lights.dfm", "Ask.dfm"};
    ASSERT_EQ(RunProgram(both, {}, dir).Status, 0);
    const std::string source = ReadFile(dir / "forms.cpp");
    EXPECT_EQ(Count(source, "pickchar::RegisterFormResource("), 2U) << source;
    EXPECT_EQ(Count(source, "\"TLightsForm\", std::string_view(reinterpret_cast<const char*>(kLights_dfm), " +
                                std::to_string(lights.size()) + "), \"Lights.dfm\")"),
              1U)
        << source;
    EXPECT_EQ(Count(source, "\n    0x6f, 0x62, 0x6a, 0x65, 0x63, 0x74, 0x20, 0x4c,"), 1U) << source;  // "object L"

    const auto written = fs::last_write_time(dir / "forms.cpp");
    fs::last_write_time(dir / "forms.cpp", written - std::chrono::hours(1));
    ASSERT_EQ(RunProgram(both, {}, dir).Status, 0);
    EXPECT_EQ(fs::last_write_time(dir / "forms.cpp"), written - std::chrono::hours(1));

    // A fault writes nothing.
    const TRun run = RunProgram({FORMCHECK, "--output", "bad.cpp", "Lights.dfm"}, {}, dir);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_FALSE(fs::exists(dir / "bad.cpp"));
}

// What the user typed comes back in messages with its control bytes shown,
// never sent to the terminal, where they would retitle or clear it.
TEST_F(ProgramsTest, MessagesShowTheUsersControlBytesEscaped) {
    const std::string retitle = "\x1b]2;x\a\x1b[2J";
    const TCase cases[] = {
        {{DEMO, "--scale", "\x01" "2"}, Plain, 2,
         {"pickchar-demo: --scale needs a number from 1 to 8 (such as 1.5 or 2), not '\\x012'\n"}},
        {{DEMO, "--screenshot", "s.png"}, With({"PICKCHAR_SCALE=" + retitle}), 0,
         {"pickchar-demo: PICKCHAR_SCALE='\\x1b]2;x\\x07\\x1b[2J' is not a scale"}},
        {{DEMO, "--echo\x1b[2J"}, Plain, 2, {"pickchar-demo: unknown option '--echo\\x1b[2J'\n"}},
        {{DEMO, "--screenshot", "no-such-folder/\x1b[2J.png"}, Plain, 1,
         {"pickchar-demo: Cannot save the image to 'no-such-folder/\\x1b[2J.png': No such file or directory\n"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(EscapeForTrace(c.Args.back()));
        const TRun run = RunProgram(c.Args, c.Env, dir);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        for (const std::string& says : c.Says) EXPECT_EQ(Count(run.Err, says), 1U) << "wanted: " << says << "\nstderr: " << run.Err;
        EXPECT_TRUE(std::all_of(run.Err.begin(), run.Err.end(),
                                [](char b) { return b == '\n' || static_cast<unsigned char>(b) >= 0x20; }))
            << run.Err;
    }
}

// A picture onto a symbolic link lands where the link points, and the link
// stays; a link into a folder that does not exist, or a loop, fails with
// status 1 and names the path.
TEST_F(ProgramsTest, AScreenshotOntoALinkKeepsTheLink) {
    fs::create_symlink("new.png", dir / "dangling.png");
    fs::create_symlink("missing/x.png", dir / "into-missing.png");
    fs::create_symlink("loop.png", dir / "loop.png");
    struct Case {
        const char* Link;
        int Status;
        const char* Says;
    };
    const Case cases[] = {
        {"dangling.png", 0, nullptr},
        {"into-missing.png", 1,
         "pickchar-demo: Cannot save the image to 'into-missing.png': No such file or directory (the link leads to "
         "'missing/x.png', whose folder does not exist)\n"},
        {"loop.png", 1, "pickchar-demo: Cannot save the image to 'loop.png': Too many levels of symbolic links\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        const TRun run = RunProgram({DEMO, "--screenshot", c.Link}, Plain, dir);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        // A sanitizer build may add its own report of suppressed leaks.
        if (c.Says == nullptr) {
            EXPECT_EQ(run.Err.find("pickchar-demo"), std::string::npos) << run.Err;
        } else {
            EXPECT_EQ(Count(run.Err, c.Says), 1U) << run.Err;
        }
        EXPECT_TRUE(fs::is_symlink(dir / c.Link));
    }
    EXPECT_GT(fs::file_size(dir / "new.png"), 0U);
}

TEST_F(ProgramsTest, AnInstalledLocaleDrawsWithoutANote) {
    if (!fs::exists(fs::path(LOCALES) / "ja_JP.UTF-8")) GTEST_SKIP() << "ja_JP.UTF-8 is not generated in " << LOCALES;
    const TRun run = RunProgram({DEMO, "--screenshot", "ja.png"}, With({"LANG=ja_JP.UTF-8", "LOCPATH=" LOCALES}), dir);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err.find("pickchar-demo"), std::string::npos) << run.Err;
}

}  // namespace
