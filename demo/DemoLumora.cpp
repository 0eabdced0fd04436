// DemoLumora: one window, five buttons, one message dialog of each type.
// The program's entry point is the one place that chooses the platform's
// host: Win32 on Windows, SDL2 elsewhere.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "demo/FirstFrameProbe.h"
#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Application.h"
#ifdef _WIN32
#include "ui/win32/Win32Platform.h"
#else
#include "ui/sdl/SdlPlatform.h"
#endif
#ifdef DEMO_ATSPI
#include "ui/atspi/AtspiBridge.h"
#endif
#ifdef DEMO_UIA
#include "ui/win32/uia/UiaBridge.h"
#endif

namespace {

#ifdef _WIN32
using TPlatform = ui::win32::TWin32Platform;
void ReportStartupFailure(const char* AMessage) {
  ui::win32::ShowStartupError(u"DemoLumora", AMessage);
}
#else
using TPlatform = ui::sdl::TSdlPlatform;
void ReportStartupFailure(const char* AMessage) {
  std::fprintf(stderr, "DemoLumora: %s\n", AMessage);
}
#endif

// The dialogs' options, to see them: LUMORA_LANGUAGE names a language
// ("en", "pt-BR", "ar", or "system"), LUMORA_THEME a theme ("light",
// "dark" or "desktop"). Unset, the dialogs are as ever; a value the program
// does not know is reported and left out.
void ApplyDialogLooks() {
  using namespace Tovik::Fmx::Dialogs;
  if (const char* tag = std::getenv("LUMORA_LANGUAGE"); tag && *tag) {
    if (const auto language = LanguageOfTag(tag)) DialogOptions().Language = *language;
    else std::fprintf(stderr, "DemoLumora: LUMORA_LANGUAGE=%s names no language of the dialogs\n", tag);
  }
  if (const char* theme = std::getenv("LUMORA_THEME"); theme && *theme) {
    const std::string_view name = theme;
    if (name == "light") DialogOptions().Theme = TDialogTheme::Light;
    else if (name == "dark") DialogOptions().Theme = TDialogTheme::Dark;
    else if (name == "desktop") DialogOptions().Theme = TDialogTheme::FollowDesktop;
    else std::fprintf(stderr, "DemoLumora: LUMORA_THEME=%s is not light, dark or desktop\n", theme);
  }
}

int RunDemo() {
  if (Demo::GProbe) Demo::GProbe->Started();
  try {
    TPlatform platform;
#ifdef DEMO_ATSPI
    // Screen readers; it connects after the first frame, if at all.
    ui::atspi::TAtspiBridge accessibility;
#endif
#ifdef DEMO_UIA
    // Screen readers; nothing happens until one asks for a window.
    ui::uia::TUiaBridge accessibility(platform);
#endif
    if (Demo::GProbe) Demo::GProbe->Watch(platform.OnFramePresented);  // the measuring build
    ApplyDialogLooks();
    ui::Application().Initialize();
    ui::Application().CreateForm(View::Main::Form1);
    ui::Application().Run();
  } catch (const std::exception& e) {
    // A broken built-in form description or a display that cannot be
    // opened: say so and fail, never show a half-made window.
    ReportStartupFailure(e.what());
    return 1;
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
// The Unicode entry point of a windowed program; the program takes no
// arguments, so none of them is looked at.
extern "C" int __stdcall wWinMain(struct HINSTANCE__*, struct HINSTANCE__*, wchar_t*, int) {
  return RunDemo();
}
#else
int main() { return RunDemo(); }
#endif
