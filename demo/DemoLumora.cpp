// DemoLumora: one window, five buttons, one message dialog of each type.
// The program's entry point is the one place that chooses the platform's
// host: Win32 on Windows; on Linux the Wayland host in a Wayland session
// (LUMORA_BACKEND=x11 asks for X11 there) and SDL2 on X11.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "demo/View.Main.h"
#include "ui/core/Application.h"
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

#ifdef DEMO_FIRST_FRAME_PROBE
#include <string>
#include <thread>

#include "ui/core/Animation.h"
#include "ui/paint/Painter.h"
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
#ifdef DEMO_WAYLAND
// RunOn's answer where a Wayland session could not be served and X11 may
// be tried instead.
constexpr int kTryX11 = -1;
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

// With LUMORA_PROBE_INPUT set, the probe takes commands on standard input,
// one a line, for a test on a compositor without a seat (no pointer, no
// keyboard): "click X Y" (units, the left button at that point of the
// active form), "key Tab|space|Return|Escape", "shot FILE" (the window's
// pixels as last presented, as a PNG; answered "shot FILE W H SCALE" on
// standard output) and "quit". They run on the loop's thread, in order.
template <class TPlatform>
void TakeProbeInput(TPlatform& APlatform) {
  if (!std::getenv("LUMORA_PROBE_INPUT")) return;
  std::thread([&APlatform] {
    char line[512];
    while (std::fgets(line, sizeof(line), stdin)) {
      std::string command(line);
      while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
      const bool quit = command == "quit";
      ui::Application().Queue([&APlatform, command] {
        ui::TForm* form = ui::Screen().ActiveForm();
        if (!form) form = ui::Application().MainForm();
        float x = 0, y = 0;
        char name[400] = {};
        if (command == "quit") {
          ui::Application().Terminate();
        } else if (!form) {
          return;
        } else if (std::sscanf(command.c_str(), "click %f %f", &x, &y) == 2) {
          ui::TWeakRef<ui::TForm> target(form);
          target->MouseMove(0, x, y);
          if (target) target->MouseDown(ui::TMouseButton::Left, ui::TShift::Left, x, y);
          if (target) target->MouseUp(ui::TMouseButton::Left, 0, x, y);
        } else if (std::sscanf(command.c_str(), "key %399s", name) == 1) {
          const std::string key = name;
          const ui::TKey code = key == "Tab" ? ui::vk::Tab : key == "space" ? ui::vk::Space
                              : key == "Return" ? ui::vk::Return : key == "Escape" ? ui::vk::Escape : 0;
          const char16_t keyChar = code == ui::vk::Space ? u' ' : 0;
          ui::TWeakRef<ui::TForm> target(form);
          if (code) target->KeyDown(code, keyChar, 0);
          if (code && target) target->KeyUp(code, keyChar, 0);
        } else if (std::sscanf(command.c_str(), "shot %399s", name) == 1) {
          ui::paint::TBitmap frame;
          if (APlatform.ReadPresentedFrame(*ui::Application().MainForm(), frame) && frame.SavePng(name))
            std::printf("shot %s %d %d %.3f\n", name, frame.Width, frame.Height, frame.Scale);
          else
            std::printf("shot %s failed\n", name);
          std::fflush(stdout);
        }
      });
      if (quit) break;
    }
  }).detach();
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

// Runs the program on the platform's host. With AMayTryX11, a Wayland
// session that cannot be served answers kTryX11 instead of failing.
template <class THost>
int RunOn([[maybe_unused]] long long AMainNs, [[maybe_unused]] bool AMayTryX11) {
  try {
    THost platform;
#ifdef DEMO_ATSPI
    // Screen readers; it connects after the first frame, if at all.
    ui::atspi::TAtspiBridge accessibility;
#endif
#ifdef DEMO_FIRST_FRAME_PROBE
    // The measuring build only. On stdout, once: the wall-clock time the
    // first frame reached the window (the script noted when the process
    // began) and the CPU spent until then. On stderr, every presented
    // frame: its time on the loop's clock and whether animations still run.
    // The first line also names the main window's scale (device pixels
    // per unit).
    platform.OnFramePresented = [AMainNs, reported = false](double APresentedAt) mutable {
      if (!reported) {
        reported = true;
        const ui::TForm* main = ui::Application().MainForm();
        const float scale = main && main->Host() ? main->Host()->Scale() : 1.0f;
        std::printf("first-frame %lld cpu-us %lld main %lld scale %.3f\n", EpochNs(), CpuUs(),
                    AMainNs, scale);
        std::fflush(stdout);
      }
      std::fprintf(stderr, "frame %.6f %d\n", APresentedAt,
                   ui::AnimationTimer().HasRunning() ? 1 : 0);
      std::fflush(stderr);
    };
    TakeProbeInput(platform);
#endif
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
  long long mainNs = 0;
#ifdef DEMO_FIRST_FRAME_PROBE
  mainNs = EpochNs();
#endif
#ifdef DEMO_WAYLAND
  if (ui::wayland::WaylandRequested()) {
    // Where the session cannot be served, an X display (XWayland) may be,
    // unless Wayland was asked for by name.
    const char* display = std::getenv("DISPLAY");
    const bool mayTryX11 = !ui::wayland::WaylandDemanded() && display && *display;
    const int status = RunOn<ui::wayland::TWaylandPlatform>(mainNs, mayTryX11);
    if (status != kTryX11) return status;
  }
#endif
  return RunOn<TPlatform>(mainNs, false);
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
