#pragma once
// The X11 backend's translations of X input, which need no display: modifier
// states, the state a key's characters are looked up with, Latin-1 text,
// what an input method's preedit callbacks draw, and which configure events
// answer a window's own resizes. Free of Xlib, so tests take them as they
// are. What X shares with the other backends on key symbols (virtual keys,
// typed characters, the keys held, the double-click rule) is in
// backend/KeyTranslations.h.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/KeyTranslations.h"
#include "platform/core/Export.h"
#include "platform/core/Messages.h"
#include "platform/graphics/Graphics.h"

namespace pickchar {

// KeySymVirtualKey for X's key symbols, which are long but fit in 32 bits.
inline TWord X11VirtualKey(unsigned long keysym) { return KeySymVirtualKey(static_cast<std::uint32_t>(keysym)); }

// The modifiers of an X key or button state (ShiftMask, ControlMask and
// Mod1Mask as Alt). X reports the state before a key event: a modifier key
// includes itself while it is down and drops itself on its release, so
// Shift's own key-down reports ssShift (KeyShiftState).
PICKCHAR_API TShiftState X11ShiftState(unsigned state);
PICKCHAR_API TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed);

// The state to look a key's characters up with. X types control codes for
// Control with digits and Space; this system's keyboard types the digit or
// the space, so for those keys Control is left out of the lookup.
PICKCHAR_API unsigned X11LookupState(unsigned state, TWord key);

// Latin-1 bytes, as XLookupString gives them without an input method, as
// UTF-8.
PICKCHAR_API std::string Latin1ToUtf8(std::string_view latin1);
// UTF-8 text as Latin-1 bytes (X's STRING): each character beyond U+00FF,
// and each byte of no well-formed sequence, becomes `replacement`; without
// one, such a text has no Latin-1 form.
PICKCHAR_API std::optional<std::string> Utf8ToLatin1(std::string_view utf8,
                                                     std::optional<char> replacement = std::nullopt);

// What an input method composes, as its preedit callbacks (XIM's
// on-the-spot style) draw it piece by piece: characters replaced from a
// place on, and a caret, both counted in characters and kept within the
// text however a server counts.
class PICKCHAR_API TX11Preedit {
public:
    // The `length` characters from `first` on become `text`.
    void Draw(int first, int length, std::u32string_view text, int caret);
    void MoveCaret(int caret);
    void Clear();
    int Caret() const { return FCaret; }
    int Length() const { return static_cast<int>(FText.size()); }
    // As the layer shows it: UTF-8, the caret a byte offset.
    TComposition Composition() const;

private:
    std::u32string FText;
    int FCaret = 0;
};

// Tells the window system's answers to a window's own resizes from sizes
// it gives the window by itself (a window manager, the user's drag). An
// answer to a resize of ours changes nothing of the form: it may arrive
// after a later resize at another device scale, and read at that scale it
// would give the form a wrong logical size, which the next scale would
// enlarge again. Sizes are device pixels; serials are the connection's
// request numbers, which the server stamps on every event it sends: an event
// with a serial below a request's went out before that request was done.
class PICKCHAR_API TX11ResizeAnswers {
public:
    static constexpr std::size_t Remembered = 64;  // the oldest are forgotten

    // A resize of ours to `width` x `height` goes out as request `serial`.
    void Asked(unsigned long serial, int width, int height);
    // Whether a configure event of `width` x `height` stamped `serial` tells
    // a size of the window system's own, which the form takes: neither the
    // answer to a resize of ours nor older than our latest resize.
    bool IsOwnSize(unsigned long serial, int width, int height);

private:
    struct TAsked {
        unsigned long Serial;
        int Width;
        int Height;
    };
    std::deque<TAsked> FAsked;  // not answered yet, oldest first
};

}  // namespace pickchar
