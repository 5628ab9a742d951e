#pragma once
// The language the input helpers of the Wayland end-to-end tests read, one
// command a line on standard input, and the loop that runs it. Every
// compositor's helper speaks it, so tests/e2e/wayland_lib.sh types and
// clicks the same way on each:
//
//   key COMBO       keys joined by '+' (ctrl+shift+Tab): pressed in order,
//                   released in the reverse order (xdotool's key lets the
//                   modifiers go first)
//   keydown KEY     presses KEY and holds it
//   keyup KEY       releases it
//   type TEXT       the rest of the line, character by character
//   move X Y        the pointer to X, Y of the compositor's layout, in its
//                   logical pixels (those of swaymsg's rectangles)
//   buttondown B    B is left, middle or right (or 1, 2, 3)
//   buttonup B
//   click B         down and up
//
// KEY is a keysym name (space, Return, Tab, a, A, F4, Left), or shift,
// ctrl, alt, super or altgr for the left-hand modifier. Each command is
// answered with one line once the compositor has it: "ok", or "error: WHY".

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <xkbcommon/xkbcommon.h>

namespace pickchar::e2e {

// A failure the helper reports on its answer line and survives.
class EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A compositor's way of injecting input. Each member throws EInputError
// when the compositor refuses or the key does not exist.
class TVirtualInput {
public:
    virtual ~TVirtualInput() = default;
    virtual void PressKey(xkb_keysym_t keysym, bool pressed) = 0;
    virtual void TypeCharacter(char32_t character) = 0;
    virtual void MovePointer(int x, int y) = 0;
    virtual void PressButton(std::uint32_t button, bool pressed) = 0;
    // Returns once the compositor has handled what was sent; false when the
    // connection is lost, which ends the loop.
    virtual bool Flush() = 0;
};

// The keysym of KEY, as the language names keys; throws EInputError.
xkb_keysym_t KeysymNamed(const std::string& key);

// Says "ready" on `out`, then runs the commands of `in`, answering each on
// `out`, until the end of `in` (status 0) or a lost connection (status 1).
int RunInputCommands(TVirtualInput& input, std::FILE* in, std::FILE* out);

}  // namespace pickchar::e2e
