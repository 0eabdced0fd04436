// The platform-services registry: services are looked up by their interface
// type, and a platform may offer none of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace ui {

class TControl;

/// The registry of platform services, looked up by interface type; a
/// platform may offer none of them.
class TPlatformServices {
 public:
  static TPlatformServices& Current();

  template <class I>
  void AddPlatformService(std::shared_ptr<I> AService) {
    FServices[std::type_index(typeid(I))] = std::move(AService);
  }
  template <class I>
  void RemovePlatformService() {
    FServices.erase(std::type_index(typeid(I)));
  }
  // The service, or nullptr when the platform has none.
  template <class I>
  std::shared_ptr<I> GetPlatformService() const {
    auto it = FServices.find(std::type_index(typeid(I)));
    return it == FServices.end() ? nullptr : std::static_pointer_cast<I>(it->second);
  }
  template <class I>
  bool SupportsPlatformService(std::shared_ptr<I>& AService) const {
    AService = GetPlatformService<I>();
    return AService != nullptr;
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> FServices;
};

/// The on-screen keyboard of touch platforms.
class IFMXVirtualKeyboardService {
 public:
  virtual ~IFMXVirtualKeyboardService() = default;
  virtual bool ShowVirtualKeyboard(TControl* AControl) = 0;
  virtual bool HideVirtualKeyboard() = 0;
  virtual bool IsVirtualKeyboardVisible() const = 0;
};

/// The desktop's wish for less motion on screen: GNOME's "enable-animations"
/// setting, Windows' client-area animation setting. A platform that cannot
/// tell offers no such service.
class IMotionPreferenceService {
 public:
  virtual ~IMotionPreferenceService() = default;
  // True when the user asked the desktop to reduce or turn off animations.
  // Read at the moment of the call; may be called on every dialog shown.
  virtual bool ReducedMotion() = 0;
};

/// The colour scheme the desktop asks applications for.
enum class TColorScheme : std::uint8_t {
  NoPreference,  ///< the desktop does not say (or asks for its default)
  Light,
  Dark,
};

/// The desktop's colour scheme: the freedesktop settings portal or GNOME's
/// "color-scheme" setting on Linux, "AppsUseLightTheme" on Windows. A
/// platform that cannot tell offers no such service.
class IColorSchemeService {
 public:
  virtual ~IColorSchemeService() = default;
  // The scheme as the desktop has it now, changes made while the program
  // runs included. Cheap enough to call for every dialog shown.
  virtual TColorScheme ColorScheme() = 0;
};

/// The language the user reads the desktop in, where the platform knows it
/// better than the C library's locale variables (LC_ALL, LC_MESSAGES,
/// LANG) say: Windows' display language. Texts that follow the system ask
/// this service first and those variables where there is none.
class IUserLanguageService {
 public:
  virtual ~IUserLanguageService() = default;
  // A language tag such as "ar-SA"; empty when the system does not say.
  virtual std::string UserLanguageTag() = 0;
};

}  // namespace ui
