// GNOME's "enable-animations" setting, read through GSettings, as the
// core's motion preference. The AT-SPI bridge installs it while it lives.
#pragma once

namespace ui::gio {

// Registers the IMotionPreferenceService (once; a second call does
// nothing) and removes it again.
void InstallMotionPreference();
void RemoveMotionPreference();

}  // namespace ui::gio
