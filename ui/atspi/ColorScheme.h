// The desktop's colour scheme as the core's IColorSchemeService: the
// freedesktop settings portal where one runs, else GNOME's "color-scheme"
// setting.
#pragma once

namespace ui::atspi {

// Registers the IColorSchemeService (once; a second call does nothing)
// and removes it again.
void InstallColorScheme();
void RemoveColorScheme();

}  // namespace ui::atspi
