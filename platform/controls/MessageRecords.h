#pragma once
// Typed records over the input messages, as the classic model's message
// records are: WndProc and TMessage stay the one way in, and a handler
// reads the key, the character or the mouse's button, shift state and
// position through a record made over the message it got, never from the
// message's words. Make builds a message of the record's kind to send or
// post. Only these records know how the words hold what they carry:
//   key:       WParam the virtual key, LParam the shift state
//   character: WParam the typed character (a code point, as NextTypedChar
//              gives it), LParam the shift state
//   mouse:     WParam the shift state (keys and buttons held), LParam the
//              point in the control's client coordinates, X in the low and
//              Y in the high 32 bits; the button and whether the press is
//              the second of a double click are the message's own.
//   composition: LParam the address of the TComposition, which lives while
//              the message is sent (it is never posted).

#include <cstddef>
#include <cstdint>

#include "platform/core/Messages.h"
#include "platform/graphics/GraphicsTypes.h"

namespace pickchar {

namespace detail {
constexpr std::int64_t ShiftWord(TShiftState shift) { return static_cast<std::int64_t>(shift.ToBits()); }
constexpr TShiftState WordShift(std::int64_t word) { return TShiftState::FromBits(static_cast<std::uint64_t>(word)); }
}  // namespace detail

// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP and CM_DIALOGKEY.
class TWMKey {
public:
    explicit TWMKey(TMessage& message) : FMessage(message) {}
    static TMessage Make(std::uint32_t msg, TWord key, TShiftState shift) {
        return TMessage{msg, key, detail::ShiftWord(shift), 0};
    }

    TWord Key() const { return static_cast<TWord>(FMessage.WParam); }
    // A handler that sets the key to 0 ends the processing of the message.
    void SetKey(TWord key) { FMessage.WParam = key; }
    TShiftState Shift() const { return detail::WordShift(FMessage.LParam); }

private:
    TMessage& FMessage;
};
using TCMDialogKey = TWMKey;

// WM_CHAR, WM_SYSCHAR and CM_DIALOGCHAR: one whole typed character,
// whatever its bytes.
class TWMChar {
public:
    explicit TWMChar(const TMessage& message) : FMessage(message) {}
    static TMessage Make(std::uint32_t msg, char32_t c, TShiftState shift) {
        return TMessage{msg, static_cast<std::int64_t>(c), detail::ShiftWord(shift), 0};
    }

    char32_t Char() const { return static_cast<char32_t>(FMessage.WParam); }
    TShiftState Shift() const { return detail::WordShift(FMessage.LParam); }

private:
    const TMessage& FMessage;
};
using TCMDialogChar = TWMChar;

// WM_MOUSEMOVE and the press, release and double-click messages of the
// three buttons.
class TWMMouse {
public:
    explicit TWMMouse(const TMessage& message) : FMessage(message) {}
    static TMessage Make(std::uint32_t msg, TShiftState shift, TPoint pos) {
        const std::uint64_t point = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos.Y)) << 32) |
                                    static_cast<std::uint32_t>(pos.X);
        return TMessage{msg, detail::ShiftWord(shift), static_cast<std::int64_t>(point), 0};
    }
    // The message of a press of `button` (the second of a double click, or
    // another) and of its release.
    static constexpr std::uint32_t DownMessage(TMouseButton button, bool doubleClick) {
        constexpr std::uint32_t down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        constexpr std::uint32_t second[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        return (doubleClick ? second : down)[static_cast<std::size_t>(button)];
    }
    static constexpr std::uint32_t UpMessage(TMouseButton button) {
        constexpr std::uint32_t up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        return up[static_cast<std::size_t>(button)];
    }

    // The button pressed or released; mbLeft for WM_MOUSEMOVE.
    TMouseButton Button() const {
        switch (FMessage.Msg) {
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_RBUTTONDBLCLK:
                return TMouseButton::mbRight;
            case WM_MBUTTONDOWN:
            case WM_MBUTTONUP:
            case WM_MBUTTONDBLCLK:
                return TMouseButton::mbMiddle;
            default:
                return TMouseButton::mbLeft;
        }
    }
    // The second press of a double click.
    bool DoubleClick() const {
        return FMessage.Msg == WM_LBUTTONDBLCLK || FMessage.Msg == WM_RBUTTONDBLCLK ||
               FMessage.Msg == WM_MBUTTONDBLCLK;
    }
    TShiftState Shift() const { return detail::WordShift(FMessage.WParam); }
    TPoint Pos() const {
        const auto point = static_cast<std::uint64_t>(FMessage.LParam);
        return TPoint{static_cast<std::int32_t>(point & 0xFFFFFFFFu), static_cast<std::int32_t>(point >> 32)};
    }

private:
    const TMessage& FMessage;
};

// WM_IME_COMPOSITION: what the input method composes for the control now;
// an empty text when the composition ended (committed or dropped).
class TWMImeComposition {
public:
    explicit TWMImeComposition(const TMessage& message) : FMessage(message) {}
    static TMessage Make(const TComposition& composition) {
        return TMessage{WM_IME_COMPOSITION, 0, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&composition)),
                        0};
    }

    const TComposition& Composition() const {
        return *reinterpret_cast<const TComposition*>(static_cast<std::uintptr_t>(FMessage.LParam));
    }

private:
    const TMessage& FMessage;
};

}  // namespace pickchar
