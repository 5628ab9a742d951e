#include "platform/backend/DeviceScale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

// A whole decimal number, nothing before or after it but blanks (Trim);
// from_chars knows no locale, so "1.5" reads the same in de_DE.
std::optional<double> Number(std::string_view text) {
    const std::string number = Trim(text);
    if (number.empty()) return std::nullopt;
    double value = 0;
    const char* last = number.data() + number.size();
    const auto [end, error] = std::from_chars(number.data(), last, value);
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<TDeviceScale> ParseDeviceScale(std::string_view text) {
    const auto value = Number(text);
    if (!value || *value < 1.0 || *value > 8.0) return std::nullopt;
    return TDeviceScale::FromFactor(*value);
}

std::optional<double> XftDpi(std::string_view resources) {
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
        const auto dpi = Number(line.substr(colon + 1));
        if (dpi && *dpi > 0) return dpi;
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
        choice.Warning = std::string(ScaleVariable) + "='" + environment +
                         "' is not a scale (a number from 1 to 8, such as 1.5 or 2); it is ignored";
    }
    if (resources != nullptr) {
        if (const auto dpi = XftDpi(resources)) {
            choice.Scale = ScaleForDpi(*dpi);
            choice.Source = "Xft.dpi";
            return choice;
        }
    }
    choice.Source = "default";
    return choice;
}

TScaleChoice ChooseDeviceScale(std::optional<TDeviceScale> program, const char* resources,
                               std::string_view warningPrefix) {
    if (program) return TScaleChoice{*program, "program", {}};
    TScaleChoice choice = FindDeviceScale(std::getenv(ScaleVariable), resources);
    if (!choice.Warning.empty()) {
        std::fprintf(stderr, "%.*s%s\n", static_cast<int>(warningPrefix.size()), warningPrefix.data(),
                     choice.Warning.c_str());
    }
    return choice;
}

}  // namespace pickchar
