// The SDL2 host: native windows for forms, the event loop and frame pacing.
// A program makes one TSdlPlatform in main before Application().Initialize()
// and keeps it until after Application().Run() returns:
//
//   int main() {
//     ui::sdl::TSdlPlatform platform;
//     ui::Application().Initialize();
//     ...CreateForm...
//     ui::Application().Run();
//   }
//
// Without a display the constructor throws ENoDisplayError, whose message
// is one line for the program to print before it exits with status 1.
//
// On X11 the host sizes and paints its windows at the desktop's scale
// (LUMORA_SCALE, GDK_SCALE, XSETTINGS, the Xft.dpi resource; see
// ui/sdl/X11Scale.h) and follows it when it changes.
//
// No SDL type appears here; everything SDL lives in the implementation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include "ui/core/Application.h"
#include "ui/paint/Painter.h"

namespace ui::sdl {

/// Where the SDL host's windows go.
enum class TSdlVideo : std::uint8_t {
  /// On a display: X11 or a console's KMS. SDL's offscreen and dummy
  /// drivers, which show nothing, are not fallen back on, nor is SDL's
  /// Wayland driver (ui/wayland serves Wayland sessions); they serve only
  /// when the SDL_VIDEODRIVER environment variable (or SDL's hint of that
  /// name, set before the platform is made) names one, the Wayland one only
  /// on a compositor with a seat.
  Display,
  /// Windows without a screen, on SDL's offscreen driver, whatever the
  /// environment says: for tests and runs that only look at the pixels.
  Offscreen,
};

/// Thrown by TSdlPlatform's constructor where no display can be opened.
/// The message is one line, such as "no display to open windows on:
/// DISPLAY is unset".
class ENoDisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The SDL2 platform: a native window per form, the event loop, frame
/// pacing. See the file's description for its place in main().
class TSdlPlatform : public IPlatform {
 public:
  // Starts SDL's video subsystem, installs itself as the application's
  // platform and installs the painter. Throws ENoDisplayError where
  // AVideo is Display and no display can be opened, std::runtime_error
  // when SDL fails otherwise.
  explicit TSdlPlatform(TSdlVideo AVideo = TSdlVideo::Display);
  // Takes itself out as the application's platform (work queued from other
  // threads from then on waits for the next platform), frees the
  // application's forms, shuts SDL down, then the painter.
  ~TSdlPlatform() override;
  TSdlPlatform(const TSdlPlatform&) = delete;
  TSdlPlatform& operator=(const TSdlPlatform&) = delete;

  // Monotonic time in seconds, the clock the animation timer is fed from.
  static double Now();
  // Frames per second the loop paces animations at (the display's refresh
  // rate, 60 when it is unknown).
  double FrameRate() const;

  // Called after each frame reaches a window, with the time it was
  // presented. For probes that measure pacing; nothing of the layer needs it.
  std::function<void(double PresentedAt)> OnFramePresented;

  // The pixels last presented in AForm's window, in device pixels, with the
  // scale they were painted at; false before its first frame. For probes
  // and tests that read back what was shown.
  bool ReadPresentedFrame(const TForm& AForm, ui::paint::TBitmap& AFrame) const;

  // IPlatform
  std::unique_ptr<IFormHost> CreateFormHost(TForm& AForm) override;
  void RunLoop() override;
  void WakeUp() override;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::sdl
