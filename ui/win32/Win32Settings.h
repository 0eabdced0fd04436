// The Windows desktop's settings a program follows, as the core's platform
// services: the wish for less motion, the apps' colour scheme, the user's
// display language, and the touch keyboard where there is a touch screen.
// No Windows type appears here.
#pragma once

#include <memory>

#include "ui/core/PlatformServices.h"

namespace ui::win32 {

class TWin32ColorScheme;

/// Registers the services while it lives (the platform makes one) and
/// removes those still its own when it goes.
class TWin32Settings {
 public:
  TWin32Settings();
  ~TWin32Settings();
  TWin32Settings(const TWin32Settings&) = delete;
  TWin32Settings& operator=(const TWin32Settings&) = delete;

  // A window of the program heard WM_SETTINGCHANGE: what is read once is
  // read again at the next call.
  void SettingsChanged();

 private:
  std::shared_ptr<IMotionPreferenceService> FMotion;
  std::shared_ptr<TWin32ColorScheme> FScheme;
  std::shared_ptr<IUserLanguageService> FLanguage;
  bool FTouchKeyboard = false;
};

}  // namespace ui::win32
