/*
 * Turns text commands into key, character, pointer and button calls on a TVirtualInput.
 * RunInputCommands reads the lines and passes each to RunCommand, which leaves names,
 * combinations, UTF-8 text and coordinates to the small parsers here. A parser that refuses its
 * word throws EInputError, and the loop makes that the command's answer and goes on. The answer is
 * written only after Flush, so a driver that waits for it knows the input has arrived.
 */
#include "virtual_input.h"

#include <linux/input-event-codes.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace pickchar::e2e {
namespace {

// The size must equal the number of rows: a spare row would hold null pointers, which KeysymNamed
// would compare with a std::string.
constexpr std::array<std::pair<const char*, const char*>, 8> ModifierNames{{
    {"shift", "Shift_L"},
    {"ctrl", "Control_L"},
    {"control", "Control_L"},
    {"alt", "Alt_L"},
    {"super", "Super_L"},
    {"logo", "Super_L"},
    {"win", "Super_L"},
    {"altgr", "ISO_Level3_Shift"},
}};

std::uint32_t ButtonNamed(const std::string& name) {
    if (name == "left" || name == "1") return BTN_LEFT;
    if (name == "middle" || name == "2") return BTN_MIDDLE;
    if (name == "right" || name == "3") return BTN_RIGHT;
    throw EInputError("no button named '" + name + "' (left, middle, right)");
}

// The keys of a combination, in the order they are pressed. A lone '+' is
// the plus key itself.
std::vector<xkb_keysym_t> KeysOfCombination(const std::string& combination) {
    if (combination.empty()) throw EInputError("key needs keys, such as ctrl+a");
    if (combination == "+") return {XKB_KEY_plus};
    std::vector<xkb_keysym_t> keys;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = combination.find('+', start);
        // At the last key `plus` is npos and substr stops at the end of the string. "ctrl+a" gives
        // "ctrl" (0 to 4), then "a" from 5. An empty piece, as in "ctrl++", names no key and
        // throws, so a plus inside a combination is spelt "plus".
        keys.push_back(KeysymNamed(combination.substr(start, plus - start)));
        if (plus == std::string::npos) return keys;
        start = plus + 1;
    }
}

// The code points of UTF-8 text; throws EInputError on a malformed byte.
std::u32string CodePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence's length; 0 marks a continuation byte
        // or a value that cannot start one.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) throw EInputError("the text is not UTF-8");
        // The mask keeps the lead byte's payload bits. For C3 A9 the length is 2 and the mask
        // 0x1F, leaving 3; the next byte adds 0x29, which makes 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) throw EInputError("the text is not UTF-8");
            point = (point << 6) | (next & 0x3Fu);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

int Coordinate(std::istringstream& words, const char* what) {
    std::string word;
    if (!(words >> word)) throw EInputError(std::string("move needs ") + what);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 1000000)
        throw EInputError(std::string("'") + word + "' is not a coordinate");
    return static_cast<int>(value);
}

void RunCommand(TVirtualInput& input, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "type") {
        // The text is everything after the one space that ends the command.
        const std::string text = line.size() > 5 ? line.substr(5) : std::string();
        // The whole text is decoded before the first character is typed, so malformed UTF-8 types
        // nothing.
        for (const char32_t character : CodePoints(text)) input.TypeCharacter(character);
        return;
    }
    if (command == "move") {
        // Two statements, because the order in which a call's arguments are evaluated is
        // unspecified and X must be read first.
        const int x = Coordinate(words, "X and Y");
        const int y = Coordinate(words, "X and Y");
        input.MovePointer(x, y);
        return;
    }
    std::string argument;
    words >> argument;
    if (command == "key") {
        // Every name is resolved before a key goes down, so an unknown one leaves nothing pressed.
        const std::vector<xkb_keysym_t> keys = KeysOfCombination(argument);
        std::size_t pressed = 0;
        try {
            for (; pressed < keys.size(); ++pressed) input.PressKey(keys[pressed], true);
        } catch (const EInputError&) {
            // No modifier stays held for the commands after a refused key.
            while (pressed > 0) input.PressKey(keys[--pressed], false);
            throw;
        }
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) input.PressKey(*key, false);
    } else if (command == "keydown" || command == "keyup") {
        input.PressKey(KeysymNamed(argument), command == "keydown");
    } else if (command == "buttondown" || command == "buttonup") {
        input.PressButton(ButtonNamed(argument), command == "buttondown");
    } else if (command == "click") {
        const std::uint32_t button = ButtonNamed(argument.empty() ? "left" : argument);
        input.PressButton(button, true);
        input.PressButton(button, false);
    } else {
        throw EInputError("unknown command '" + command +
                          "' (key, keydown, keyup, type, move, buttondown, buttonup, click)");
    }
}

}  // namespace

xkb_keysym_t KeysymNamed(const std::string& key) {
    // Aliases come first, then the exact name, so "a" and "A" stay different keys; ignoring case
    // is only the last resort, as for "return".
    for (const auto& [alias, name] : ModifierNames)
        if (key == alias) return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    xkb_keysym_t keysym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) keysym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol) throw EInputError("no key named '" + key + "'");
    return keysym;
}

int RunInputCommands(TVirtualInput& input, std::FILE* in, std::FILE* out) {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    int status = 0;
    std::fprintf(out, "ready\n");
    std::fflush(out);
    while ((length = getline(&buffer, &capacity, in)) >= 0) {
        std::string line(buffer, static_cast<std::size_t>(length));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::string answer = "ok";
        try {
            RunCommand(input, line);
        } catch (const EInputError& e) {
            answer = std::string("error: ") + e.what();
        }
        // Flushed after a refused command too, since a lost connection may be what made it fail;
        // that error then replaces the answer.
        if (!input.Flush()) {
            std::fprintf(out, "error: the compositor closed the connection\n");
            std::fflush(out);
            status = 1;
            break;
        }
        std::fprintf(out, "%s\n", answer.c_str());
        std::fflush(out);
    }
    // getline allocates and grows this one buffer across calls, so it is freed once, after the
    // loop.
    std::free(buffer);
    return status;
}

}  // namespace pickchar::e2e
