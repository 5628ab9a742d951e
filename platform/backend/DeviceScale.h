#pragma once
// Where a window's device scale comes from. One function decides, in this
// order: the PICKCHAR_SCALE environment variable; the display's Xft.dpi
// resource (the RESOURCE_MANAGER property desktops set; 144 dpi is 1.5,
// 192 is 2); else 1. A program's own choice (the demo's --scale) comes
// before all of them (ChooseDeviceScale). FindDeviceScale is pure: the
// caller reads the environment and the display, so every rule is testable
// without either.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/graphics/GraphicsTypes.h"

namespace pickchar {

// The environment variable that sets the scale of every window.
inline constexpr const char* ScaleVariable = "PICKCHAR_SCALE";

// A scale written as a number from 1 to 8 ("2", "1.5", " 1.25 "), read the
// same under every locale; nullopt for anything else, a control byte
// around it included.
PICKCHAR_API std::optional<TDeviceScale> ParseDeviceScale(std::string_view text);

// The value of the Xft.dpi resource in the text of a RESOURCE_MANAGER
// property ("Xft.dpi:\t192\n..."), when it holds a positive number.
PICKCHAR_API std::optional<double> XftDpi(std::string_view resources);

// Dots per inch as a scale: dpi / 96, snapped and clamped as
// TDeviceScale::FromFactor does (a display of fewer than 96 dpi draws at 1).
PICKCHAR_API TDeviceScale ScaleForDpi(double dpi);

struct PICKCHAR_API TScaleChoice {
    TDeviceScale Scale;
    // What decided: "program" (ChooseDeviceScale's), "PICKCHAR_SCALE",
    // "Xft.dpi" or "default".
    std::string_view Source;
    // Set when PICKCHAR_SCALE holds something that is not a scale, which
    // is then passed over, or when Xft.dpi asks for more than the largest
    // scale, which is then taken instead: the message to show the user, a
    // line for each, every byte of the user's own escaped (EscapeControls).
    std::string Warning;

    // The display decided, by its Xft.dpi or the lack of one, so the scale
    // follows the display's changes.
    bool FromDisplay() const { return Source == "Xft.dpi" || Source == "default"; }
};

// `environment` is PICKCHAR_SCALE's value (null when unset), `resources`
// the display's RESOURCE_MANAGER text (null without one, or headless).
PICKCHAR_API TScaleChoice FindDeviceScale(const char* environment, const char* resources);

// The scale of a program's windows: `program`, its own choice, when it made
// one; else FindDeviceScale's with PICKCHAR_SCALE as the environment has
// it, its warning written to standard error (WriteScaleWarning).
PICKCHAR_API TScaleChoice ChooseDeviceScale(std::optional<TDeviceScale> program, const char* resources,
                                            std::string_view warningPrefix = {});

// Writes a TScaleChoice's warning on standard error, each line after
// `prefix`, or by default after the program's name ("pickchar-demo: ").
PICKCHAR_API void WriteScaleWarning(std::string_view warning, std::string_view prefix = {});

}  // namespace pickchar
