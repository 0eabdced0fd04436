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
// No SDL type appears here; everything SDL lives in the implementation.
#pragma once

#include <functional>
#include <memory>

#include "ui/core/Application.h"
#include "ui/paint/Painter.h"

namespace ui::sdl {

/// The SDL2 platform: a native window per form, the event loop, frame
/// pacing. See the file's description for its place in main().
class TSdlPlatform : public IPlatform {
 public:
  // Starts SDL's video subsystem (throws std::runtime_error when it cannot),
  // installs itself as the application's platform and installs the painter.
  TSdlPlatform();
  // Frees the application's forms, shuts SDL down, then the painter.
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
