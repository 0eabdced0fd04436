// The first-frame probe: on stdout, once, the wall-clock time the first
// frame reached the window (the measuring script noted when the process
// began), the CPU spent until then and the main window's scale (device
// pixels per unit); on stderr, every presented frame, its time on the
// loop's clock and whether animations still run.
//
// With LUMORA_PROBE_INPUT set it also takes commands on standard input, one
// a line, for runs on a compositor without a seat (no pointer, no
// keyboard): "click X Y" (units: the left button at that point of the
// active form), "key Tab|space|Return|Escape", "shot FILE" (the main
// window's pixels as last presented, as a PNG, answered "shot FILE W H
// SCALE" on stdout) and "quit". They run on the loop's thread, in order.
#include "demo/FirstFrameProbe.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/paint/Painter.h"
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

// One command of the probe's input, on the loop's thread.
void Command(const std::string& ACommand, const TReadFrame& AReadFrame) {
  ui::TForm* form = ui::Screen().ActiveForm();
  if (!form) form = ui::Application().MainForm();
  float x = 0, y = 0;
  char name[400] = {};
  if (ACommand == "quit") {
    ui::Application().Terminate();
  } else if (!form) {
    return;
  } else if (std::sscanf(ACommand.c_str(), "click %f %f", &x, &y) == 2) {
    ui::TWeakRef<ui::TForm> target(form);  // a click may free it
    target->MouseMove(0, x, y);
    if (target) target->MouseDown(ui::TMouseButton::Left, ui::TShift::Left, x, y);
    if (target) target->MouseUp(ui::TMouseButton::Left, 0, x, y);
  } else if (std::sscanf(ACommand.c_str(), "key %399s", name) == 1) {
    const std::string key = name;
    const ui::TKey code = key == "Tab"      ? ui::vk::Tab
                          : key == "space"  ? ui::vk::Space
                          : key == "Return" ? ui::vk::Return
                          : key == "Escape" ? ui::vk::Escape
                                            : 0;
    const char16_t keyChar = code == ui::vk::Space ? u' ' : 0;
    ui::TWeakRef<ui::TForm> target(form);
    if (code) target->KeyDown(code, keyChar, 0);
    if (code && target) target->KeyUp(code, keyChar, 0);
  } else if (std::sscanf(ACommand.c_str(), "shot %399s", name) == 1) {
    ui::paint::TBitmap frame;
    if (AReadFrame && AReadFrame(*ui::Application().MainForm(), frame) && frame.SavePng(name))
      std::printf("shot %s %d %d %.3f\n", name, frame.Width, frame.Height, frame.Scale);
    else
      std::printf("shot %s failed\n", name);
    std::fflush(stdout);
  }
}

// Reads the commands on a thread of its own and queues them for the loop;
// ends after "quit" or at the end of the input.
void TakeInput(TReadFrame AReadFrame) {
  std::thread([read = std::move(AReadFrame)] {
    char line[512];
    while (std::fgets(line, sizeof(line), stdin)) {
      std::string command(line);
      while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
      ui::Application().Queue([command, read] { Command(command, read); });
      if (command == "quit") break;
    }
  }).detach();
}

class TFirstFrameProbe final : public TProbe {
 public:
  void Started() override { FMainNs = EpochNs(); }

  void Watch(std::function<void(double)>& AOnFramePresented, TReadFrame AReadFrame) override {
    AOnFramePresented = [mainNs = FMainNs, reported = false](double APresentedAt) mutable {
      if (!reported) {
        reported = true;
        const ui::TForm* main = ui::Application().MainForm();
        const float scale = main && main->Host() ? main->Host()->Scale() : 1.0f;
        std::printf("first-frame %lld cpu-us %lld main %lld scale %.3f\n", EpochNs(), CpuUs(),
                    mainNs, scale);
        std::fflush(stdout);
      }
      std::fprintf(stderr, "frame %.6f %d\n", APresentedAt,
                   ui::AnimationTimer().HasRunning() ? 1 : 0);
      std::fflush(stderr);
    };
    if (std::getenv("LUMORA_PROBE_INPUT")) TakeInput(std::move(AReadFrame));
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
