// The Wayland host: native windows for forms on a Wayland compositor, the
// event loop and frame pacing. A program makes one TWaylandPlatform in main
// before Application().Initialize() and keeps it until after
// Application().Run() returns, as it would the SDL2 host:
//
//   int main() {
//     ui::wayland::TWaylandPlatform platform;
//     ui::Application().Initialize();
//     ...CreateForm...
//     ui::Application().Run();
//   }
//
// Each form is an xdg-shell toplevel whose pixels the painter draws into
// shared-memory buffers, at the output's scale: whole (wl_output) or
// fractional (wp_fractional_scale_v1, through wp_viewporter), or
// LUMORA_SCALE where set. Decorations are the compositor's where it offers
// them (xdg-decoration), libdecor's where it does not. Keys go through
// xkbcommon, loaded with the first key. The loop's steps are the core's
// frame driver (ui/core/FrameDriver.h), as the SDL2 and Win32 hosts' are.
// Where the session cannot be served (no compositor, or one without
// xdg-shell or shared memory) the constructor throws ENoWaylandError, whose
// message is one line.
//
// No Wayland type appears here; everything Wayland lives in the
// implementation.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "ui/core/Application.h"
#include "ui/paint/Painter.h"

namespace ui::wayland {

/// Thrown by TWaylandPlatform's constructor where the Wayland session
/// cannot be served; the message is one line, such as "no Wayland
/// compositor at wayland-1: No such file or directory".
class ENoWaylandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the environment asks for Wayland: LUMORA_BACKEND=wayland, or a
// Wayland session (WAYLAND_DISPLAY or WAYLAND_SOCKET set) unless
// LUMORA_BACKEND=x11 asks for X11. Where both a Wayland and an X display
// are there, Wayland is taken.
bool WaylandRequested();
// Whether LUMORA_BACKEND names Wayland itself (no falling back to X11).
bool WaylandDemanded();

/// The Wayland platform: a toplevel per form, the event loop, frame
/// pacing. See the file's description for its place in main().
class TWaylandPlatform : public IPlatform {
 public:
  // Connects to the compositor, installs itself as the application's
  // platform and installs the painter. Throws ENoWaylandError where the
  // session cannot be served.
  TWaylandPlatform();
  // Frees the application's forms, disconnects, then shuts the painter down.
  ~TWaylandPlatform() override;
  TWaylandPlatform(const TWaylandPlatform&) = delete;
  TWaylandPlatform& operator=(const TWaylandPlatform&) = delete;

  // Monotonic time in seconds, the clock the animation timer is fed from.
  static double Now();
  // Frames per second the loop paces animations at (the output's refresh
  // rate, 60 when it is unknown).
  double FrameRate() const;

  // Called after each frame reaches the compositor, with the time it was
  // committed. For probes that measure pacing; nothing of the layer needs it.
  std::function<void(double PresentedAt)> OnFramePresented;

  // The pixels last given to the compositor for AForm's window, in device
  // pixels, with the scale they were painted at; false before its first
  // frame. For probes and tests that read back what was shown.
  bool ReadPresentedFrame(const TForm& AForm, ui::paint::TBitmap& AFrame) const;

  // IPlatform
  std::unique_ptr<IFormHost> CreateFormHost(TForm& AForm) override;
  void RunLoop() override;
  void WakeUp() override;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::wayland
