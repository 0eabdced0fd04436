// How many device pixels a unit covers where the user says so, whatever the
// desktop says: the LUMORA_SCALE environment variable. The Linux hosts ask
// it before they ask the desktop (XSETTINGS and resources on X11, the
// output's scale on Wayland); on Windows the monitor's DPI rules.
#pragma once

#include <optional>
#include <string_view>

namespace ui {

// The smallest and largest scale a host accepts, from the user or from a
// desktop; anything outside is ignored as a misreading.
inline constexpr float kMinDesktopScale = 0.5f;
inline constexpr float kMaxDesktopScale = 8.0f;

// A decimal number such as "2", "1.25" or "1.5" (a point, whatever the
// locale), within [kMinDesktopScale, kMaxDesktopScale]; nothing for
// anything else, leading and trailing spaces aside.
std::optional<float> ParseDesktopScale(std::string_view AText);

// LUMORA_SCALE, parsed as above; nothing where it is unset or not a scale.
std::optional<float> ScaleOverride();

}  // namespace ui
