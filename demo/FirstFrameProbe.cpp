// The first-frame probe: on stdout, once, the wall-clock time the first
// frame reached the window (the measuring script noted when the process
// began) and the CPU spent until then; on stderr, every presented frame,
// its time on the loop's clock and whether animations still run.
#include "demo/FirstFrameProbe.h"

#include <cstdio>

#include "ui/core/Animation.h"
#ifdef _WIN32
#include <chrono>
#else
#include <sys/resource.h>
#include <time.h>
#endif

namespace Demo {

namespace {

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

class TFirstFrameProbe final : public TProbe {
 public:
  void Started() override { FMainNs = EpochNs(); }

  void Watch(std::function<void(double)>& AOnFramePresented) override {
    AOnFramePresented = [mainNs = FMainNs, reported = false](double APresentedAt) mutable {
      if (!reported) {
        reported = true;
        std::printf("first-frame %lld cpu-us %lld main %lld\n", EpochNs(), CpuUs(), mainNs);
        std::fflush(stdout);
      }
      std::fprintf(stderr, "frame %.6f %d\n", APresentedAt,
                   ui::AnimationTimer().HasRunning() ? 1 : 0);
      std::fflush(stderr);
    };
  }

 private:
  long long FMainNs = 0;
};

TFirstFrameProbe GFirstFrameProbe;
// Before main(): GProbe is constant-initialised, so the order of the
// program's static initialisers does not matter here.
[[maybe_unused]] const bool kInstalled = (GProbe = &GFirstFrameProbe, true);

}  // namespace

}  // namespace Demo
