// The Linux desktop's accessibility for the layer: screen readers (Orca)
// reach the forms over AT-SPI 2, spoken on D-Bus through GIO; and, while
// the bridge lives, GNOME's "enable-animations" setting (ui/gio) is the
// core's IMotionPreferenceService and the desktop's colour scheme its
// IColorSchemeService.
// No GLib type appears here.
//
// A program makes one bridge after its platform and before Run, and lets it
// go before the platform:
//
//   ui::sdl::TSdlPlatform platform;
//   ui::atspi::TAtspiBridge accessibility;
//   ...CreateForm...
//   ui::Application().Run();
//
// What it costs:
// - No session bus (no DBUS_SESSION_BUS_ADDRESS and no $XDG_RUNTIME_DIR/bus):
//   nothing at all, no thread, no connection.
// - Otherwise, after the first frame, one thread connects to the session bus,
//   reads org.a11y.Status and waits for it to change while accessibility is
//   off. Only when it is on does it connect to the accessibility bus and
//   register the application; the form tree is then described to it.
// - Idle is a blocking wait on both threads either way.
//
// Threads. All D-Bus work (connecting, registering, answering, emitting)
// runs on the bridge's own thread, in its own GLib main context. It answers
// every query from the latest snapshot of the accessible tree that the
// user-interface thread published (TAccessibleSnapshot), never touching a
// control. The user-interface thread, told of changes by the core's
// accessibility listener, rebuilds the snapshot once per pass of its loop
// (work it queues for itself), swaps it in under a lock, and hands the
// bridge thread the events that lead from the old snapshot to the new one.
// Actions a client asks for ("click", focus) go the other way: queued work
// on the user-interface thread (Application().Queue, which wakes its loop),
// looked up there by id through weak references, so a control gone in the
// meantime is simply not pressed.
#pragma once

#include <memory>

namespace ui::atspi {

/// The AT-SPI 2 bridge: screen readers reach the program's forms through
/// it. One per program, made after the platform and freed before it; see
/// the file's description for what it costs and on which thread it works.
class TAtspiBridge {
 public:
  // Installs the motion-preference and colour-scheme services and, when there is a session
  // bus, queues the bridge's start for after the first frame.
  TAtspiBridge();
  // Disconnects (joining the bridge thread) and removes the services.
  ~TAtspiBridge();
  TAtspiBridge(const TAtspiBridge&) = delete;
  TAtspiBridge& operator=(const TAtspiBridge&) = delete;

  // For tests and probes: whether the application is registered with the
  // accessibility registry right now.
  bool Registered() const;

  struct TImpl;

 private:
  std::shared_ptr<TImpl> FImpl;
};

}  // namespace ui::atspi
