#include "ui/win32/Win32Settings.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ui/core/PlatformServices.h"

namespace ui::win32 {

namespace {

// The touch keyboard of Windows 8 and later ("TabTip"); offered only where
// the system has a touch screen, as the on-screen keyboard belongs to touch.
class TWin32TouchKeyboard : public IFMXVirtualKeyboardService {
 public:
  static bool Available() { return GetSystemMetrics(SM_MAXIMUMTOUCHES) > 0; }

  bool ShowVirtualKeyboard(TControl*) override {
    if (IsVirtualKeyboardVisible()) return true;
    // A 32-bit program on 64-bit Windows must name the native Common Files.
    std::wstring path = Expanded(L"%CommonProgramW6432%\\microsoft shared\\ink\\TabTip.exe");
    if (path.find(L'%') != std::wstring::npos)
      path = Expanded(L"%CommonProgramFiles%\\microsoft shared\\ink\\TabTip.exe");
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return started > 32;
  }
  bool HideVirtualKeyboard() override {
    if (HWND keyboard = Window(); keyboard && IsWindowVisible(keyboard))
      PostMessageW(keyboard, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  bool IsVirtualKeyboardVisible() const override {
    HWND keyboard = Window();
    return keyboard && IsWindowVisible(keyboard) &&
           (GetWindowLongW(keyboard, GWL_STYLE) & WS_DISABLED) == 0;
  }

 private:
  static HWND Window() { return FindWindowW(L"IPTip_Main_Window", nullptr); }
  static std::wstring Expanded(const wchar_t* APath) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = ExpandEnvironmentStringsW(APath, buffer, MAX_PATH);
    return n > 0 && n <= MAX_PATH ? std::wstring(buffer) : std::wstring(APath);
  }
};

// The desktop's wish for less motion: Windows' "Animate controls and
// elements inside windows" (off means reduced), read on every call so that
// a change in the settings counts from the next dialog on.
class TWin32MotionPreference final : public IMotionPreferenceService {
 public:
  bool ReducedMotion() override {
    BOOL animate = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) return false;
    return animate == FALSE;
  }
};

}  // namespace

// The colour scheme the user chose for apps: "AppsUseLightTheme" under
// the personalisation key (0 dark, 1 light; no value before Windows 10's
// dark mode, and no preference then). Read once and again after each
// WM_SETTINGCHANGE a window of the program hears (Windows sends one,
// "ImmersiveColorSet", when the choice changes).

class TWin32ColorScheme final : public IColorSchemeService {
 public:
  TColorScheme ColorScheme() override {
    if (FStale) {
      FStale = false;
      DWORD value = 0;
      DWORD size = sizeof value;
      FScheme = RegGetValueW(HKEY_CURRENT_USER,
                             L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                             L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS
                    ? (value == 0 ? TColorScheme::Dark : TColorScheme::Light)
                    : TColorScheme::NoPreference;
    }
    return FScheme;
  }
  void SettingsChanged() { FStale = true; }

 private:
  bool FStale = true;
  TColorScheme FScheme = TColorScheme::NoPreference;
};

namespace {

// The language the user reads Windows in: the display language the shell
// shows ("ar-SA"), which the C library's locale variables do not give.
class TWin32UserLanguage final : public IUserLanguageService {
 public:
  std::string UserLanguageTag() override {
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    std::string tag = Part(locale, LOCALE_SISO639LANGNAME);
    if (const std::string region = Part(locale, LOCALE_SISO3166CTRYNAME); !tag.empty() && !region.empty())
      tag += "-" + region;
    return tag;
  }

 private:
  // ISO codes are ASCII.
  static std::string Part(LCID ALocale, LCTYPE AType) {
    wchar_t text[16] = {};
    std::string out;
    if (GetLocaleInfoW(ALocale, AType, text, 16) > 0)
      for (const wchar_t* c = text; *c; ++c) out += static_cast<char>(*c & 0x7F);
    return out;
  }
};

}  // namespace

TWin32Settings::TWin32Settings() {
  auto& services = TPlatformServices::Current();
  FMotion = std::make_shared<TWin32MotionPreference>();
  services.AddPlatformService<IMotionPreferenceService>(FMotion);
  FScheme = std::make_shared<TWin32ColorScheme>();
  services.AddPlatformService<IColorSchemeService>(FScheme);
  FLanguage = std::make_shared<TWin32UserLanguage>();
  services.AddPlatformService<IUserLanguageService>(FLanguage);
  if (TWin32TouchKeyboard::Available()) {
    services.AddPlatformService<IFMXVirtualKeyboardService>(std::make_shared<TWin32TouchKeyboard>());
    FTouchKeyboard = true;
  }
}

TWin32Settings::~TWin32Settings() {
  // Unless another took its place meanwhile.
  auto& services = TPlatformServices::Current();
  if (FTouchKeyboard) services.RemovePlatformService<IFMXVirtualKeyboardService>();
  if (services.GetPlatformService<IMotionPreferenceService>() == FMotion)
    services.RemovePlatformService<IMotionPreferenceService>();
  if (services.GetPlatformService<IColorSchemeService>() == FScheme)
    services.RemovePlatformService<IColorSchemeService>();
  if (services.GetPlatformService<IUserLanguageService>() == FLanguage)
    services.RemovePlatformService<IUserLanguageService>();
}

void TWin32Settings::SettingsChanged() { FScheme->SettingsChanged(); }

}  // namespace ui::win32
