// DemoLumora: one window, five buttons, one message dialog of each type.
// The program's entry point is the one place that chooses the platform's
// host: Win32 on Windows; on Linux the Wayland host in a Wayland session
// (LUMORA_BACKEND=x11 asks for X11 there) and SDL2 on X11.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <utility>

#include "demo/FirstFrameProbe.h"
#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Application.h"
#include "ui/paint/Painter.h"
#ifdef _WIN32
#include "ui/win32/Win32Platform.h"
#else
#include "ui/sdl/SdlPlatform.h"
#endif
#ifdef DEMO_WAYLAND
#include "ui/wayland/WaylandPlatform.h"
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
#ifdef DEMO_WAYLAND
// RunOn's answer where a Wayland session could not be served and X11 may
// be tried instead.
constexpr int kTryX11 = -1;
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

// Runs the program on the platform's host. With AMayTryX11, a Wayland
// session that cannot be served answers kTryX11 instead of failing.
template <class THost>
int RunOn([[maybe_unused]] bool AMayTryX11) {
  try {
    THost platform;
#ifdef DEMO_ATSPI
    // Screen readers; it connects after the first frame, if at all.
    ui::atspi::TAtspiBridge accessibility;
#endif
#ifdef DEMO_UIA
    // Screen readers; nothing happens until one asks for a window.
    ui::uia::TUiaBridge accessibility(platform);
#endif
    if (Demo::GProbe) {  // the measuring build
      Demo::TReadFrame read;
      if constexpr (requires(ui::paint::TBitmap& b) { platform.ReadPresentedFrame(*ui::Application().MainForm(), b); })
        read = [&platform](const ui::TForm& AForm, ui::paint::TBitmap& AFrame) {
          return platform.ReadPresentedFrame(AForm, AFrame);
        };
      Demo::GProbe->Watch(platform.OnFramePresented, std::move(read));
    }
    ApplyDialogLooks();
    ui::Application().Initialize();
    ui::Application().CreateForm(View::Main::Form1);
    ui::Application().Run();
#ifdef DEMO_WAYLAND
  } catch (const ui::wayland::ENoWaylandError& e) {
    if (AMayTryX11) return kTryX11;
    ReportStartupFailure(e.what());
    return 1;
#endif
  } catch (const std::exception& e) {
    // A broken built-in form description or a display that cannot be
    // opened: say so and fail, never show a half-made window.
    ReportStartupFailure(e.what());
    return 1;
  }
  return 0;
}

int RunDemo() {
  if (Demo::GProbe) Demo::GProbe->Started();
#ifdef DEMO_WAYLAND
  if (ui::wayland::WaylandRequested()) {
    // Where the session cannot be served, an X display (XWayland) may be,
    // unless Wayland was asked for by name.
    const char* display = std::getenv("DISPLAY");
    const bool mayTryX11 = !ui::wayland::WaylandDemanded() && display && *display;
    const int status = RunOn<ui::wayland::TWaylandPlatform>(mayTryX11);
    if (status != kTryX11) return status;
  }
#endif
  return RunOn<TPlatform>(false);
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
