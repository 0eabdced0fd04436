// GNOME's "enable-animations" setting as the core's motion preference.
#pragma once

namespace ui::atspi {

// Registers the IMotionPreferenceService (once; a second call does
// nothing) and removes it again.
void InstallMotionPreference();
void RemoveMotionPreference();

}  // namespace ui::atspi
