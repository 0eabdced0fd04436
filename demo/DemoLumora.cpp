// DemoLumora: one window, five buttons, one message dialog of each type.
// The program's entry point is the one place that chooses the platform's
// host: Win32 on Windows, SDL2 elsewhere.
#include <cstdio>
#include <exception>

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
#ifdef DEMO_UIA
#include "ui/win32/uia/UiaBridge.h"
#endif

#ifdef DEMO_FIRST_FRAME_PROBE
#include "ui/core/Animation.h"
#ifdef _WIN32
#include <chrono>
#else
#include <sys/resource.h>
#include <time.h>
#endif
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

#ifdef DEMO_FIRST_FRAME_PROBE
long long EpochNs() {
#ifdef _WIN32
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
#else
  // The C library's clock, as the naive floor reads it: the probe should
  // not bring code of its own into the memory it measures.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
#endif
}

// CPU time of the process so far in microseconds; -1 where the probe does
// not read it (the measuring script reads it from outside there).
long long CpuUs() {
#ifdef _WIN32
  return -1;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
#endif
}
#endif

int RunDemo() {
#ifdef DEMO_FIRST_FRAME_PROBE
  const long long mainNs = EpochNs();
#endif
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
#ifdef DEMO_FIRST_FRAME_PROBE
    // The measuring build only. On stdout, once: the wall-clock time the
    // first frame reached the window (the script noted when the process
    // began) and the CPU spent until then. On stderr, every presented
    // frame: its time on the loop's clock and whether animations still run.
    platform.OnFramePresented = [mainNs, reported = false](double APresentedAt) mutable {
      if (!reported) {
        reported = true;
        std::printf("first-frame %lld cpu-us %lld main %lld\n", EpochNs(), CpuUs(), mainNs);
        std::fflush(stdout);
      }
      std::fprintf(stderr, "frame %.6f %d\n", APresentedAt,
                   ui::AnimationTimer().HasRunning() ? 1 : 0);
      std::fflush(stderr);
    };
#endif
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
