/*
 * Works out the device scale for windows and reports settings it could not use as given.
 * ChooseDeviceScale takes the program's own scale first; without one, FindDeviceScale looks at the
 * environment variable, then the Xft.dpi resource, then leaves the default. FindDeviceScale only
 * collects warning text, one warning per line, and ChooseDeviceScale has WriteScaleWarning print
 * it to standard error.
 */
#include "platform/backend/DeviceScale.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A whole decimal number, nothing before or after it but spaces and tabs:
// any other control byte makes it no number. from_chars knows no locale,
// so "1.5" reads the same in de_DE.
std::optional<double> Number(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // from_chars stops at the first character it cannot use, so "1.5x" is caught by end != last;
    // it also accepts "inf" and "nan", hence the finiteness test.
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// 6144, 96.5, 1e+308: plain digits while they are few.
std::string ShortestText(double value) {
    std::array<char, 32> text{};
    // The only caller passes values above 774, so fixed notation below 1e15 fits the 32
    // characters.
    const auto format = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format);
    return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

}  // namespace

std::optional<TDeviceScale> ParseDeviceScale(std::string_view text) {
    const auto value = Number(text);
    // Both ends are allowed, and a value outside is refused, not clamped: "8" passes, "0.9" gives
    // nothing.
    if (!value || *value < 1.0 || *value > 8.0) return std::nullopt;
    return TDeviceScale::FromFactor(*value);
}

std::optional<double> XftDpi(std::string_view resources) {
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        // Advanced before the line is examined, so the continue below cannot loop on the same
        // line.
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
        const auto dpi = Number(line.substr(colon + 1));
        if (dpi && *dpi > 0) return dpi;
        // The first Xft.dpi line decides: when its value is unusable, later ones are not looked
        // at.
        return std::nullopt;
    }
    return std::nullopt;
}

TDeviceScale ScaleForDpi(double dpi) { return TDeviceScale::FromFactor(dpi / 96.0); }

TScaleChoice FindDeviceScale(const char* environment, const char* resources) {
    TScaleChoice choice;
    if (environment != nullptr && *environment != '\0') {
        if (const auto scale = ParseDeviceScale(environment)) {
            choice.Scale = *scale;
            choice.Source = ScaleVariable;
            return choice;
        }
        // An unusable value falls through to the resources, and the warning travels with whatever
        // is chosen there.
        choice.Warning = std::string(ScaleVariable) + "='" + EscapeControls(environment) +
                         "' is not a scale (a number from 1 to 8, such as 1.5 or 2); it is ignored";
    }
    if (resources != nullptr) {
        if (const auto dpi = XftDpi(resources)) {
            choice.Scale = ScaleForDpi(*dpi);
            choice.Source = "Xft.dpi";
            // Snapped as FromFactor snaps, so 770 dpi (8.02) is 8 and says nothing.
            if (*dpi / 96.0 > 8.0 + 1.0 / 16) {
                // 775 dpi is about 8.07 and gets here; 774 is exactly 8.0625 and does not. A
                // warning about the environment may already be present.
                if (!choice.Warning.empty()) choice.Warning += '\n';
                choice.Warning += "the display's Xft.dpi is " + ShortestText(*dpi) +
                                  ", more than the largest scale, 8 (768 dpi); windows are drawn at 8";
            }
            return choice;
        }
    }
    choice.Source = "default";
    return choice;
}

TScaleChoice ChooseDeviceScale(std::optional<TDeviceScale> program, const char* resources,
                               std::string_view warningPrefix) {
    // A scale given by the program wins unchecked, and the environment is not even read, so no
    // warning arises.
    if (program) return TScaleChoice{*program, "program", {}};
    TScaleChoice choice = FindDeviceScale(std::getenv(ScaleVariable), resources);
    if (!choice.Warning.empty()) WriteScaleWarning(choice.Warning, warningPrefix);
    return choice;
}

void WriteScaleWarning(std::string_view warning, std::string_view prefix) {
    // glibc's name of the program, as it was started.
    const std::string program = prefix.empty() ? std::string(program_invocation_short_name) + ": " : std::string(prefix);
    std::string lines;
    // "a\nb" gives two prefixed lines: end is 1, then 3, and at = 4 ends the loop.
    for (std::size_t at = 0; at <= warning.size();) {
        const std::size_t end = std::min(warning.find('\n', at), warning.size());
        lines += program;
        lines.append(warning.substr(at, end - at));
        lines += '\n';
        at = end + 1;
    }
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    std::fflush(stderr);
}

}  // namespace pickchar
