#include "platform/backend/wayland/WaylandKeymap.h"

#include <algorithm>

#include "platform/backend/KeyTranslations.h"
#include "platform/backend/wayland/WaylandLibraries.h"

namespace pickchar {

namespace {

bool IsKeypadKeySym(xkb_keysym_t sym) { return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal; }

}  // namespace

// --- TWaylandKeymap ---------------------------------------------------------------------

std::shared_ptr<TWaylandKeymap> TWaylandKeymap::Compile(const TXkbcommon& xkb, xkb_context* context,
                                                        std::string_view text, std::string& error) {
    xkb_keymap* keymap = xkb.xkb_keymap_new_from_buffer(context, text.data(), text.size(),
                                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        error = "the compositor's keymap does not compile";
        return nullptr;
    }
    xkb_state* state = xkb.xkb_state_new(keymap);
    if (state == nullptr) {
        xkb.xkb_keymap_unref(keymap);
        error = "no keyboard state can be made for the compositor's keymap";
        return nullptr;
    }
    return std::shared_ptr<TWaylandKeymap>(new TWaylandKeymap(xkb, keymap, state));
}

TWaylandKeymap::TWaylandKeymap(const TXkbcommon& xkb, xkb_keymap* keymap, xkb_state* state)
    : FXkb(xkb),
      FKeymap(keymap),
      FState(state),
      FShift(xkb.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT)),
      FControl(xkb.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL)),
      FAlt(xkb.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT)) {
    for (std::size_t bit = 0; bit < FXModifiers.size(); ++bit)
        FXModifiers[bit] = xkb.xkb_keymap_mod_get_index(keymap, XModifierNames[bit]);
}

TWaylandKeymap::~TWaylandKeymap() {
    FXkb.xkb_state_unref(FState);
    FXkb.xkb_keymap_unref(FKeymap);
}

// The state follows the modifiers of the key looked up, which change
// seldom between keys.
void TWaylandKeymap::SetMods(const TMods& mods) {
    if (mods == FMods) return;
    FMods = mods;
    FXkb.xkb_state_update_mask(FState, mods.Depressed, mods.Latched, mods.Locked, 0, 0, mods.Group);
}

TShiftState TWaylandKeymap::ShiftOf(const TMods& mods) {
    SetMods(mods);
    const auto active = [this](std::uint32_t index) {
        return index != XKB_MOD_INVALID && FXkb.xkb_state_mod_index_is_active(FState, index, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    TShiftState shift;
    if (active(FShift)) shift.Include(ssShift);
    if (active(FControl)) shift.Include(ssCtrl);
    if (active(FAlt)) shift.Include(ssAlt);
    return shift;
}

std::uint32_t TWaylandKeymap::SymAtLevel(std::uint32_t keycode, std::uint32_t level) const {
    const xkb_layout_index_t layout = FXkb.xkb_state_key_get_layout(FState, keycode);
    const xkb_keysym_t* syms = nullptr;
    const int count = FXkb.xkb_keymap_key_get_syms_by_level(FKeymap, keycode, layout == XKB_LAYOUT_INVALID ? 0 : layout,
                                                       level, &syms);
    return count > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

// The virtual key comes from the key's unshifted symbol, as on X11: the
// keypad's, which change with Num Lock, from the symbol it has now, and
// those of layouts whose digit keys type symbols unshifted from the
// shifted one.
TWaylandKeymap::TLookup TWaylandKeymap::Lookup(std::uint32_t keycode, const TMods& mods) {
    TLookup lookup;
    lookup.Shift = ShiftOf(mods);
    const xkb_keysym_t base = SymAtLevel(keycode, 0);
    const xkb_keysym_t now = FXkb.xkb_state_key_get_one_sym(FState, keycode);
    if (IsKeypadKeySym(base)) lookup.Key = KeySymVirtualKey(now);
    if (lookup.Key == 0) lookup.Key = KeySymVirtualKey(base);
    if (lookup.Key == 0) lookup.Key = KeySymVirtualKey(SymAtLevel(keycode, 1));
    std::array<char, 64> chars{};
    int length = 0;
    if (lookup.Shift.Contains(ssCtrl) && TypesWithoutControl(lookup.Key)) {
        // xkbcommon turns Control with these into control codes.
        length = std::max(0, FXkb.xkb_keysym_to_utf8(now, chars.data(), chars.size()) - 1);
    } else {
        length = FXkb.xkb_state_key_get_utf8(FState, keycode, chars.data(), chars.size());
        if (length >= static_cast<int>(chars.size())) {
            std::string big(static_cast<std::size_t>(length) + 1, '\0');
            FXkb.xkb_state_key_get_utf8(FState, keycode, big.data(), big.size());
            big.resize(static_cast<std::size_t>(length));
            lookup.Chars = std::move(big);
            return lookup;
        }
    }
    lookup.Chars.assign(chars.data(), static_cast<std::size_t>(std::max(0, length)));
    return lookup;
}

bool TWaylandKeymap::Repeats(std::uint32_t keycode) const { return FXkb.xkb_keymap_key_repeats(FKeymap, keycode) != 0; }

// As toolkits tell the accessibility registry: the symbol at the level the
// modifiers select (Y for Shift+y), the code X would give the key, the
// modifiers as X's state bits, and the text of KeyStrokeText. The character
// comes as X's lookup gives it, with Control's control codes.
TKeyStroke TWaylandKeymap::Stroke(std::uint32_t keycode, const TMods& mods) {
    SetMods(mods);
    TKeyStroke stroke;
    stroke.Symbol = FXkb.xkb_state_key_get_one_sym(FState, keycode);
    stroke.Code = static_cast<std::uint16_t>(keycode);
    for (std::size_t bit = 0; bit < FXModifiers.size(); ++bit) {
        const std::uint32_t index = FXModifiers[bit];
        if (index != XKB_MOD_INVALID &&
            FXkb.xkb_state_mod_index_is_active(FState, index, XKB_STATE_MODS_EFFECTIVE) > 0)
            stroke.Modifiers |= 1U << bit;
    }
    std::array<char, 64> name{};
    if (FXkb.xkb_keysym_get_name(stroke.Symbol, name.data(), name.size()) < 0) name[0] = '\0';
    stroke.Text = KeyStrokeText(FXkb.xkb_state_key_get_utf32(FState, keycode), stroke.Modifiers, name.data());
    return stroke;
}

// --- TWaylandKey ------------------------------------------------------------------------

std::optional<TKeyStroke> TWaylandKey::Stroke() const {
    if (Keymap == nullptr) return std::nullopt;
    TKeyStroke stroke = Keymap->Stroke(Keycode, Mods);
    stroke.Press = Pressed;
    stroke.Time = Time;
    return stroke;
}

}  // namespace pickchar
