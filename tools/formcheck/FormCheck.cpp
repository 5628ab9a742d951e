// pickchar-formcheck: checks form resources when a program is built, so a
// mistyped class, property or value fails the build instead of the user's
// run, and writes the C++ source that compiles them into the program.
// pickchar_add_form_resources runs it on each resource; any other build
// system can run it the same way.
//
//   pickchar-formcheck [--class NAME]... [--output FILE.cpp] FILE.dfm...
//
// Each resource is read as the program would read it, by the reader itself,
// with the classes of the component layer and the pick box (those in the
// class registry) and the program's own classes that --class names, whose
// objects are parsed but left to the run. A fault is reported as
// "FILE:LINE: message", with the reader's own message, and makes the status
// 1; a doubt as "FILE:LINE: warning: ...". Exit status: 0 when every
// resource is sound, 1 when one is not, 2 for a wrong command line or a file
// that cannot be read or written.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/core/FileWriter.h"
#include "platform/core/Reader.h"

using namespace pickchar;

namespace {

constexpr const char* Usage =
    "Usage: pickchar-formcheck [--class NAME]... [--output FILE.cpp] FILE.dfm...\n"
    "\n"
    "Checks form resources as the program will read them: their syntax, their\n"
    "classes, the published properties of the component layer and the pick box,\n"
    "and the values those properties take. Faults are printed as FILE:LINE: message\n"
    "(status 1). A class that is neither the layer's nor named with --class is a\n"
    "fault; the objects of the classes --class names (the program's own, its form\n"
    "classes among them) are parsed and left to the run. Event names are checked\n"
    "when the program runs, as the checker does not know the program's methods;\n"
    "the outer object is checked as a TForm.\n"
    "\n"
    "  --class NAME       a component class of the program's own; repeat for each\n"
    "  --output FILE.cpp  when every resource is sound, write the C++ source that\n"
    "                     registers them, to compile and link into the program;\n"
    "                     a file that would not change is left as it is\n"
    "\n"
    "Status 2 for a wrong command line or a file that cannot be read or written.\n";

void Print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The whole file, or nothing with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    // A directory opens, and fails on the first read.
    const int failure = std::ferror(in) != 0 ? errno : 0;
    std::fclose(in);
    if (failure != 0) {
        error = std::strerror(failure);
        return std::nullopt;
    }
    return text;
}

struct TResource {
    std::string Path;
    std::string Text;
    std::string ClassName;  // of its outer object, which it is registered under
};

// 0 when sound, 1 for a fault.
int CheckResource(const TResource& r, const std::vector<std::string>& programClasses) {
    try {
        for (const TCheckWarning& w :
             CheckComponentResource(r.Text, BaseName(r.Path), TForm::StaticClassInfo(), programClasses))
            Print(stderr, r.Path + ":" + std::to_string(w.Line) + ": warning: " + w.Text + "\n");
    } catch (const EReadError& e) {
        Print(stderr, r.Path + ":" + std::to_string(e.Line()) + ": " + e.Reason() + "\n");
        return 1;
    }
    return 0;
}

// The name as a C identifier: letters, digits and '_', never a digit first.
std::string CIdentifier(const std::string& name) {
    std::string id = name;
    for (char& c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
    }
    if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id.insert(0, 1, '_');
    return id;
}

// A C++ string literal of `text`, its bytes outside printable ASCII escaped.
std::string CString(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (b < 0x20 || b >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\%03o", b);
            s += code;
        } else {
            s += c;
        }
    }
    return s + "\"";
}

// Each resource's bytes and a static registrar that calls
// RegisterFormResource before main, so the program finds its resources
// without any file beside it.
std::string EmbeddingSource(const std::vector<TResource>& resources) {
    std::string names;
    for (const TResource& r : resources) names += (names.empty() ? "" : ", ") + BaseName(r.Path);
    std::string out = "// Generated from " + names + " by pickchar-formcheck; do not edit.\n"
                      "#include <string_view>\n\n#include \"platform/core/Reader.h\"\n\nnamespace {\n";
    for (const TResource& r : resources) {
        std::string id = "k";  // appended, not "k" + ..., which GCC 12 takes for an overlapping copy
        id += CIdentifier(BaseName(r.Path));
        out += "\n// One byte more than the file, so the bytes end in a zero.\nconst unsigned char " + id + "[] = {";
        constexpr std::string_view hex = "0123456789abcdef";
        for (std::size_t i = 0; i < r.Text.size(); ++i) {
            const auto b = static_cast<unsigned char>(r.Text[i]);
            out += i % 16 == 0 ? "\n    0x" : " 0x";
            out += hex[b >> 4];
            out += hex[b & 15];
            out += ',';
        }
        out += "\n    0x00};\n\n[[maybe_unused]] const bool " + id + "Registered = [] {\n" +
               "    pickchar::RegisterFormResource(\n        " + CString(r.ClassName) +
               ", std::string_view(reinterpret_cast<const char*>(" + id + "), " + std::to_string(r.Text.size()) +
               "), " + CString(BaseName(r.Path)) + ");\n    return true;\n}();\n";
    }
    return out + "\n}  // namespace\n";
}

// 0, or 2 with a message when the file cannot be written.
int WriteSource(const std::string& path, const std::string& source) {
    std::string error;
    // The same bytes are not written again, so nothing that depends on
    // the file is rebuilt.
    if (const auto old = ReadWholeFile(path, error); old && *old == source) return 0;
    error = WriteFileReplacing(path, [&](TFileWriter& out) {
        return out.Write(source.data(), source.size()) ? std::string() : std::string(std::strerror(out.Error()));
    });
    if (error.empty()) return 0;
    Print(stderr, "pickchar-formcheck: cannot write " + path + ": " + error + "\n");
    return 2;
}

std::string KnownClasses() {
    std::vector<std::string> names;
    for (const TClassInfo* c : RegisteredClasses()) names.push_back(c->Name());
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return "\nThe layer's classes: " + list + ".\n";
}

[[noreturn]] void WrongCommandLine(const std::string& what) {
    Print(stderr, "pickchar-formcheck: " + what + "\n\n" + Usage);
    std::exit(2);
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
    // The pick box unit registers its class when it is linked in; naming the
    // class here is what links it into this program.
    (void)TPickChar::StaticClassInfo();
    std::vector<std::string> programClasses;
    std::optional<std::string> output;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Print(stdout, std::string(Usage) + KnownClasses());
            return 0;
        }
        if (arg == "--class" || arg == "--output") {
            if (i + 1 == argc) WrongCommandLine(std::string(arg) + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--output") {
                if (output) WrongCommandLine("--output is given twice");
                output = value;
            } else if (!IsValidIdent(value)) {
                WrongCommandLine("--class needs a class name, not '" + value + "'");
            } else {
                programClasses.push_back(value);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            WrongCommandLine("unknown option " + std::string(arg));
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) WrongCommandLine("no form resource given");

    std::vector<TResource> resources;
    int status = 0;
    for (const std::string& path : paths) {
        std::string error;
        std::optional<std::string> text = ReadWholeFile(path, error);
        if (!text) {
            Print(stderr, "pickchar-formcheck: cannot read " + path + ": " + error + "\n");
            status = 2;
            continue;
        }
        resources.push_back({path, std::move(*text), {}});
        status = std::max(status, CheckResource(resources.back(), programClasses));
        resources.back().ClassName = ResourceClassName(resources.back().Text);
    }
    if (status != 0 || !output) return status;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (CIdentifier(BaseName(resources[i].Path)) == CIdentifier(BaseName(resources[j].Path)))
                WrongCommandLine("the resources " + resources[j].Path + " and " + resources[i].Path +
                                 " need names that differ in letters or digits, as their names name their bytes");
        }
    }
    return WriteSource(*output, EmbeddingSource(resources));
}
