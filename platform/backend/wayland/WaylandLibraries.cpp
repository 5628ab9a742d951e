/*
 * Each accessor loads its library on the first call, fills a table of function pointers and keeps
 * the result in a function-local static. Load does the opening and the lookups, and Answer turns
 * what it returned into a pointer or an error text. A failure is kept just as a success is, so a
 * library that was absent once is not tried again.
 */
#include "platform/backend/wayland/WaylandLibraries.h"

#include <dlfcn.h>

#include <optional>

namespace pickchar {

namespace {

// A library's table, or why it is missing.
template <typename Table>
struct TLoaded {
    std::optional<Table> Functions;
    std::string Error;
};

// Opens the library by its soname (the ABI the headers describe) and finds
// every function; one that is missing makes the whole library missing.
template <typename Table, typename Fill>
TLoaded<Table> Load(const char* soname, Fill fill) {
    TLoaded<Table> loaded;
    // RTLD_NOW makes unresolved symbols fail here, where there is a message to return, instead of
    // at a later call; RTLD_LOCAL keeps the library's symbols out of the lookups of others.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        loaded.Error = why != nullptr ? why : std::string("cannot load ") + soname;
        return loaded;
    }
    Table table;
    std::string missing;
    // The lookups go on after one fails, but only the first missing name is kept for the message.
    fill(table, [&](const char* name) {
        void* symbol = dlsym(library, name);
        if (symbol == nullptr && missing.empty()) missing = name;
        return symbol;
    });
    if (!missing.empty()) {
        loaded.Error = std::string(soname) + " has no " + missing;
        return loaded;
    }
    // Kept for the program's life: what it made stays in use.
    loaded.Functions = table;
    return loaded;
}

// The pointer leads into the accessor's static, so callers may keep it. On success `error` is left
// untouched.
template <typename Table>
const Table* Answer(const TLoaded<Table>& loaded, std::string* error) {
    if (loaded.Functions) return &*loaded.Functions;
    if (error != nullptr) *error = loaded.Error;
    return nullptr;
}

// Needs `table` and `find` in scope where it expands: the one name gives the member, the symbol to
// look up and, through decltype, the pointer's type.
#define PICKCHAR_FIND_FUNCTION(name) table.name = reinterpret_cast<decltype(table.name)>(find(#name));

}  // namespace

const TXkbcommon* Xkbcommon(std::string* error) {
    static const auto loaded = Load<TXkbcommon>("libxkbcommon.so.0", [](TXkbcommon& table, auto find) {
        PICKCHAR_XKBCOMMON_FUNCTIONS(PICKCHAR_FIND_FUNCTION)
    });
    return Answer(loaded, error);
}

const TWaylandCursor* WaylandCursor(std::string* error) {
    static const auto loaded = Load<TWaylandCursor>("libwayland-cursor.so.0", [](TWaylandCursor& table, auto find) {
        PICKCHAR_WAYLAND_CURSOR_FUNCTIONS(PICKCHAR_FIND_FUNCTION)
    });
    return Answer(loaded, error);
}

const TLibdecor* Libdecor(std::string* error) {
    static const auto loaded = Load<TLibdecor>("libdecor-0.so.0", [](TLibdecor& table, auto find) {
        PICKCHAR_LIBDECOR_FUNCTIONS(PICKCHAR_FIND_FUNCTION)
    });
    return Answer(loaded, error);
}

const TCanberra* Canberra(std::string* error) {
    static const auto loaded = Load<TCanberra>("libcanberra.so.0", [](TCanberra& table, auto find) {
        PICKCHAR_CANBERRA_FUNCTIONS(PICKCHAR_FIND_FUNCTION)
    });
    return Answer(loaded, error);
}

}  // namespace pickchar
