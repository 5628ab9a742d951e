#pragma once
// Messages, virtual-key codes and the input types that controls share.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Export.h"
#include "platform/core/Set.h"

namespace pickchar {

using TWord = std::uint16_t;

// A message as a control's WndProc receives it.
struct PICKCHAR_API TMessage {
    std::uint32_t Msg = 0;
    std::int64_t WParam = 0;
    std::int64_t LParam = 0;
    std::int64_t Result = 0;
};

// Window messages (the numbers of the classic window system).
constexpr std::uint32_t WM_SIZE = 0x0005;  // the control's size changed
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_CANCELMODE = 0x001F;
constexpr std::uint32_t WM_NEXTDLGCTL = 0x0028;
constexpr std::uint32_t WM_GETDLGCODE = 0x0087;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_IME_COMPOSITION = 0x010F;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;

// Component messages.
constexpr std::uint32_t CM_BASE = 0xB000;
constexpr std::uint32_t CM_ACTIVATE = CM_BASE + 0;
constexpr std::uint32_t CM_DEACTIVATE = CM_BASE + 1;
constexpr std::uint32_t CM_DIALOGKEY = CM_BASE + 5;
constexpr std::uint32_t CM_DIALOGCHAR = CM_BASE + 6;
constexpr std::uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
constexpr std::uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr std::uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr std::uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
constexpr std::uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr std::uint32_t CM_COLORCHANGED = CM_BASE + 13;
constexpr std::uint32_t CM_FONTCHANGED = CM_BASE + 14;
constexpr std::uint32_t CM_TEXTCHANGED = CM_BASE + 18;
constexpr std::uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr std::uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr std::uint32_t CM_SHOWHINTCHANGED = CM_BASE + 26;
constexpr std::uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 27;
constexpr std::uint32_t CM_RELEASE = CM_BASE + 33;  // posted by TCustomForm::Release
constexpr std::uint32_t CM_ENTER = CM_BASE + 35;
constexpr std::uint32_t CM_EXIT = CM_BASE + 36;
constexpr std::uint32_t CM_CHANGED = CM_BASE + 55;

// WM_GETDLGCODE answers: the keys a control takes itself instead of
// letting the form use them for navigation.
constexpr std::int64_t DLGC_WANTARROWS = 0x0001;
constexpr std::int64_t DLGC_WANTTAB = 0x0002;
constexpr std::int64_t DLGC_WANTALLKEYS = 0x0004;
constexpr std::int64_t DLGC_DEFPUSHBUTTON = 0x0010;    // a push button, the default one
constexpr std::int64_t DLGC_UNDEFPUSHBUTTON = 0x0020;  // a push button, not the default
constexpr std::int64_t DLGC_WANTCHARS = 0x0080;
// The layer's own: Enter alone, as a control that acts on Enter but
// leaves Esc to the form's Cancel button.
constexpr std::int64_t DLGC_WANTRETURN = 0x0400;
constexpr std::int64_t DLGC_BUTTON = 0x2000;

// Virtual-key codes.
constexpr TWord VK_CANCEL = 0x03;
constexpr TWord VK_BACK = 0x08;
constexpr TWord VK_TAB = 0x09;
constexpr TWord VK_RETURN = 0x0D;
constexpr TWord VK_SHIFT = 0x10;
constexpr TWord VK_CONTROL = 0x11;
constexpr TWord VK_MENU = 0x12;  // Alt
constexpr TWord VK_ESCAPE = 0x1B;
constexpr TWord VK_SPACE = 0x20;
constexpr TWord VK_PRIOR = 0x21;
constexpr TWord VK_NEXT = 0x22;
constexpr TWord VK_END = 0x23;
constexpr TWord VK_HOME = 0x24;
constexpr TWord VK_LEFT = 0x25;
constexpr TWord VK_UP = 0x26;
constexpr TWord VK_RIGHT = 0x27;
constexpr TWord VK_DOWN = 0x28;
constexpr TWord VK_EXECUTE = 0x2B;
constexpr TWord VK_INSERT = 0x2D;
constexpr TWord VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
constexpr TWord VK_F1 = 0x70;

enum class TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem, std::uint8_t>;
constexpr TShiftStateItem ssShift = TShiftStateItem::ssShift;
constexpr TShiftStateItem ssAlt = TShiftStateItem::ssAlt;
constexpr TShiftStateItem ssCtrl = TShiftStateItem::ssCtrl;
constexpr TShiftStateItem ssLeft = TShiftStateItem::ssLeft;
constexpr TShiftStateItem ssRight = TShiftStateItem::ssRight;
constexpr TShiftStateItem ssMiddle = TShiftStateItem::ssMiddle;
constexpr TShiftStateItem ssDouble = TShiftStateItem::ssDouble;

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// What an input method is composing for a control that takes text, before
// it commits it (its preedit): shown at the control's caret.
struct PICKCHAR_API TComposition {
    std::string Text;        // UTF-8; empty when nothing is composed
    std::size_t Cursor = 0;  // the input method's cursor, a byte offset into Text
    friend bool operator==(const TComposition&, const TComposition&) = default;
};

}  // namespace pickchar
