// The Wayland backend's keys through a real keymap, without a compositor:
// the test compiles a keymap from layout names, holds modifiers on a state
// of its own and sends what a compositor sends (the keymap's text, the
// modifier masks), then reads what the screen reader hears of each key.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/backend/wayland/WaylandKeymap.h"
#include "platform/backend/wayland/WaylandLibraries.h"

namespace pickchar {
namespace {

constexpr std::uint32_t Code(std::uint32_t evdev) { return evdev + 8; }

// A keyboard of one layout, as a compositor keeps it: the keymap's text
// sent to the client, and the modifiers of the keys held.
class TCompositorKeyboard {
public:
    explicit TCompositorKeyboard(const char* layout) {
        FContext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        FKeymap = xkb_keymap_new_from_names(FContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (FKeymap == nullptr) return;
        FState = xkb_state_new(FKeymap);
        char* text = xkb_keymap_get_as_string(FKeymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        Text = text;
        free(text);
    }
    ~TCompositorKeyboard() {
        xkb_state_unref(FState);
        xkb_keymap_unref(FKeymap);
        xkb_context_unref(FContext);
    }
    TCompositorKeyboard(const TCompositorKeyboard&) = delete;
    TCompositorKeyboard& operator=(const TCompositorKeyboard&) = delete;

    // Taps the lock keys and holds the others, in this order.
    TWaylandKeymap::TMods Hold(std::initializer_list<std::uint32_t> evdevCodes) {
        for (const std::uint32_t code : evdevCodes) {
            xkb_state_update_key(FState, Code(code), XKB_KEY_DOWN);
            if (code == KEY_CAPSLOCK || code == KEY_NUMLOCK) xkb_state_update_key(FState, Code(code), XKB_KEY_UP);
        }
        return {xkb_state_serialize_mods(FState, XKB_STATE_MODS_DEPRESSED),
                xkb_state_serialize_mods(FState, XKB_STATE_MODS_LATCHED),
                xkb_state_serialize_mods(FState, XKB_STATE_MODS_LOCKED),
                xkb_state_serialize_layout(FState, XKB_STATE_LAYOUT_EFFECTIVE)};
    }

    xkb_context* Context() const { return FContext; }
    std::string Text;

private:
    xkb_context* FContext = nullptr;
    xkb_keymap* FKeymap = nullptr;
    xkb_state* FState = nullptr;
};

std::shared_ptr<TWaylandKeymap> ClientKeymap(const TCompositorKeyboard& keyboard) {
    std::string error;
    const TXkbcommon* xkb = Xkbcommon(&error);
    if (xkb == nullptr) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    auto keymap = TWaylandKeymap::Compile(*xkb, keyboard.Context(), keyboard.Text, error);
    if (keymap == nullptr) ADD_FAILURE() << error;
    return keymap;
}

// Each key pressed with modifiers held (or locked) before it: the symbol at
// the level they select, X's state bits, and the character or else the
// symbol's name, as X and the toolkits give them.
TEST(WaylandKeyStroke, SaysKeysInXsTerms) {
    struct TCase {
        const char* name;
        const char* layout;
        std::initializer_list<std::uint32_t> held;
        std::uint32_t key;
        std::uint32_t symbol;
        std::uint32_t modifiers;
        std::string text;
    };
    const TCase cases[] = {
        {"y", "us", {}, KEY_Y, XKB_KEY_y, 0, "y"},
        {"Shift+y", "us", {KEY_LEFTSHIFT}, KEY_Y, XKB_KEY_Y, 1, "Y"},
        {"Caps Lock, a", "us", {KEY_CAPSLOCK}, KEY_A, XKB_KEY_A, 2, "A"},
        {"Ctrl+a types a control code", "us", {KEY_LEFTCTRL}, KEY_A, XKB_KEY_a, 4, "\x01"},
        {"Alt+d", "us", {KEY_LEFTALT}, KEY_D, XKB_KEY_d, 8, "d"},
        {"Ctrl+Alt+3, the control code X types", "us", {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_3, XKB_KEY_3, 12, "\x1b"},
        {"space by its name", "us", {}, KEY_SPACE, XKB_KEY_space, 0, "space"},
        {"Return by its name", "us", {}, KEY_ENTER, XKB_KEY_Return, 0, "Return"},
        {"Tab", "us", {}, KEY_TAB, XKB_KEY_Tab, 0, "Tab"},
        {"Shift+Tab", "us", {KEY_LEFTSHIFT}, KEY_TAB, XKB_KEY_ISO_Left_Tab, 1, "ISO_Left_Tab"},
        {"KP_Enter, the screen reader's command", "us", {}, KEY_KPENTER, XKB_KEY_KP_Enter, 0, "KP_Enter"},
        {"keypad 1 without Num Lock", "us", {}, KEY_KP1, XKB_KEY_KP_End, 0, "KP_End"},
        {"keypad 1 with Num Lock (Mod2)", "us", {KEY_NUMLOCK}, KEY_KP1, XKB_KEY_KP_1, 16, "1"},
        {"Insert", "us", {}, KEY_INSERT, XKB_KEY_Insert, 0, "Insert"},
        {"Shift's own key, before it is down", "us", {}, KEY_LEFTSHIFT, XKB_KEY_Shift_L, 0, "Shift_L"},
        {"Shift's release, while down", "us", {KEY_LEFTSHIFT}, KEY_LEFTSHIFT, XKB_KEY_Shift_L, 1, "Shift_L"},
        {"a Latin-1 letter", "de", {}, KEY_APOSTROPHE, XKB_KEY_adiaeresis, 0, "\xc3\xa4"},
        {"AltGr (Mod5)+q", "de", {KEY_RIGHTALT}, KEY_Q, XKB_KEY_at, 128, "@"},
        {"a letter beyond Latin-1", "ru", {}, KEY_A, XKB_KEY_Cyrillic_ef, 0, "\xd1\x84"},
    };
    for (const TCase& c : cases) {
        TCompositorKeyboard keyboard(c.layout);
        ASSERT_FALSE(keyboard.Text.empty()) << "xkbcommon has no layout " << c.layout << " (Debian package xkb-data)";
        const auto keymap = ClientKeymap(keyboard);
        ASSERT_NE(keymap, nullptr);
        const TKeyStroke stroke = keymap->Stroke(Code(c.key), keyboard.Hold(c.held));
        EXPECT_EQ(stroke.Symbol, c.symbol) << c.name;
        EXPECT_EQ(stroke.Code, Code(c.key)) << c.name;
        EXPECT_EQ(stroke.Modifiers, c.modifiers) << c.name;
        EXPECT_EQ(stroke.Text, c.text) << c.name;
    }
}

// The key itself adds whether it went down or up and when, and a key
// without a keymap is no stroke.
TEST(WaylandKeyStroke, CarriesThePressOrReleaseAndTheTime) {
    TCompositorKeyboard keyboard("us");
    const auto keymap = ClientKeymap(keyboard);
    ASSERT_NE(keymap, nullptr);
    const auto mods = keyboard.Hold({KEY_LEFTSHIFT});
    for (const bool pressed : {true, false}) {
        const auto stroke = TWaylandKey(keymap, Code(KEY_Y), mods, pressed, 4000000123U, 0).Stroke();
        ASSERT_TRUE(stroke.has_value());
        EXPECT_EQ(stroke->Press, pressed);
        EXPECT_EQ(stroke->Time, 4000000123U);
        EXPECT_EQ(stroke->Text, "Y");
    }
    EXPECT_FALSE(TWaylandKey(nullptr, Code(KEY_Y), mods, true, 1, 0).Stroke().has_value());
}

}  // namespace
}  // namespace pickchar
