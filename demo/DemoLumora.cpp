// DemoLumora: one window, five buttons, one message dialog of each type.
#include <cstdio>
#include <exception>

#include "demo/View.Main.h"
#include "ui/core/Application.h"
#include "ui/sdl/SdlPlatform.h"

#ifdef DEMO_FIRST_FRAME_PROBE
#include <sys/resource.h>

#include <ctime>
#endif

int main() {
  try {
    ui::sdl::TSdlPlatform platform;
#ifdef DEMO_FIRST_FRAME_PROBE
    // The measuring build only: report the wall-clock time the first frame
    // reached the window, for the script that noted when the process began.
    platform.OnFramePresented = [reported = false](double) mutable {
      if (reported) return;
      reported = true;
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      // CPU spent so far too: on a busy machine it says more than the wall clock.
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      const long long cpuUs =
          (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
          usage.ru_stime.tv_usec;
      std::printf("first-frame %lld%09ld cpu-us %lld\n", static_cast<long long>(now.tv_sec),
                  now.tv_nsec, cpuUs);
      std::fflush(stdout);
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
