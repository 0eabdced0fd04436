// DemoLumora: one window, five buttons, one message dialog of each type.
// The program's entry point is the one place that chooses the platform's
// host: Win32 on Windows, SDL2 elsewhere.
#include <cstdio>
#include <exception>

#include "demo/FirstFrameProbe.h"
#include "demo/View.Main.h"
#include "ui/core/Application.h"
#ifdef _WIN32
#include "ui/win32/Win32Platform.h"
#else
#include "ui/sdl/SdlPlatform.h"
#endif
#ifdef DEMO_ATSPI
#include "ui/atspi/AtspiBridge.h"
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

int RunDemo() {
  if (Demo::GProbe) Demo::GProbe->Started();
  try {
    TPlatform platform;
#ifdef DEMO_ATSPI
    // Screen readers; it connects after the first frame, if at all.
    ui::atspi::TAtspiBridge accessibility;
#endif
    if (Demo::GProbe) Demo::GProbe->Watch(platform.OnFramePresented);  // the measuring build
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
