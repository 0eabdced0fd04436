// The desktop's colour scheme as the core's IColorSchemeService: the
// freedesktop settings portal where one runs, else GNOME's "color-scheme"
// setting. The AT-SPI bridge installs it while it lives.
#pragma once

namespace ui::gio {

// Registers the IColorSchemeService (once; a second call does nothing)
// and removes it again.
void InstallColorScheme();
void RemoveColorScheme();

}  // namespace ui::gio
