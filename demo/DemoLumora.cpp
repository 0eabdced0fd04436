// DemoLumora: one window, five buttons, one message dialog of each type.
#include <cstdio>
#include <exception>

#include "demo/View.Main.h"
#include "ui/core/Application.h"
#include "ui/sdl/SdlPlatform.h"
#ifdef DEMO_ATSPI
#include "ui/atspi/AtspiBridge.h"
#endif

#ifdef DEMO_FIRST_FRAME_PROBE
#include <sys/resource.h>

#include <ctime>

#include "ui/core/Animation.h"

namespace {
long long EpochNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
}  // namespace
#endif

int main() {
#ifdef DEMO_FIRST_FRAME_PROBE
  const long long mainNs = EpochNs();
#endif
  try {
    ui::sdl::TSdlPlatform platform;
#ifdef DEMO_ATSPI
    // Screen readers; it connects after the first frame, if at all.
    ui::atspi::TAtspiBridge accessibility;
#endif
#ifdef DEMO_FIRST_FRAME_PROBE
    // The measuring build only. On stdout, once: the wall-clock time the
    // first frame reached the window (the script noted when the process
    // began) and the CPU spent until then. On stderr, every presented
    // frame: its time on the loop's clock and whether animations still run.
    platform.OnFramePresented = [mainNs, reported = false](double APresentedAt) mutable {
      if (!reported) {
        reported = true;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long long cpuUs =
            (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
            usage.ru_stime.tv_usec;
        std::printf("first-frame %lld cpu-us %lld main %lld\n", EpochNs(), cpuUs, mainNs);
        std::fflush(stdout);
      }
      std::fprintf(stderr, "frame %.6f %d\n", APresentedAt,
                   ui::AnimationTimer().HasRunning() ? 1 : 0);
    };
#endif
    ui::Application().Initialize();
    ui::Application().CreateForm(View::Main::Form1);
    ui::Application().Run();
  } catch (const std::exception& e) {
    // A broken built-in form description or a display that cannot be
    // opened: say so and fail, never show a half-made window.
    std::fprintf(stderr, "DemoLumora: %s\n", e.what());
    return 1;
  }
  return 0;
}
