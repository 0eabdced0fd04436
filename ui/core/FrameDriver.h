// The steps of a host's loop, written once for every host: events in, time
// in, what to paint, when the next frame is due. The SDL2 and Win32 hosts
// run their native event loops through it (Run); the overlay host, which
// lives in a loop the program owns, takes its steps one by one. The driver
// never waits and never reads a clock: the host passes its time in.
//
// What a host does around it (its obligations):
// 1. Start and end. It installs itself as the application's platform,
//    keeping the one before, and the painter (ui::paint::Install). Around
//    its own system's start-up it runs the painter's font set-up
//    (ui::paint::BeginFontSetUp(ui::TakeFirstWindowText()), then
//    EndFontSetUp). When it ends it frees the application's forms, lets go
//    of its windows while its system still serves them, puts the previous
//    platform back and shuts the painter down last (ui::paint::Shutdown).
//    The driver prepares the fonts expected later (ui::PrepareExpectedText)
//    once the first frame is on screen.
// 2. Windows. One IFrameWindow per form, added when its window is made and
//    removed when it goes (a form's handler may free any form, during a
//    paint too). It tells the form what its system says: Activate and
//    Deactivate with the keyboard focus, SetClientSize when the system
//    resizes it, Close on a close request, MouseLeave, and
//    NotifyAccessible(form, TAccessibleChange::Bounds) when the window
//    moves. Its IFormHost answers Scale and ClientOrigin, which assistive
//    technology reads.
// 3. Input. Pointer events in client units straight to the form, with
//    EventsArrived first so that what they start counts from then; keys and
//    typed text through KeyDown, KeyUp and Text, which keep the space bar
//    from pressing a button twice (once as a key, once as text).
// 4. Waiting. Its WakeUp works from any thread (Application().Queue calls
//    it; so does the driver when an animation starts while none ran). It
//    blocks while idle (no polling): for ever while NextFrameDue says no
//    frame is due, else until then or an event.
// 5. Exceptions. Nothing escapes into the system's own frames: what a
//    handler throws goes to Application().HandleException. The driver's
//    steps do so themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/core/Types.h"

namespace ui {

class TForm;

/// One window of a host, as the frame driver walks them to paint.
class IFrameWindow {
 public:
  virtual ~IFrameWindow() = default;
  virtual TForm& Form() const = 0;
  // Paints what the form changed and shows it; returns whether a frame
  // reached the screen.
  virtual bool PaintFrame() = 0;
};

/// The native side of a host's event loop, for TFrameDriver::Run.
class IEventSource {
 public:
  virtual ~IEventSource() = default;
  // The host's monotonic clock, in seconds.
  virtual double Now() = 0;
  // Blocks until an event is pending or the clock reaches ADeadline
  // (infinite: no deadline); returns whether an event is pending. A
  // deadline already past only looks.
  virtual bool WaitForEvents(double ADeadline) = 0;
  // Hands every pending event to its window, until none is left or the
  // application terminates.
  virtual void DispatchEvents() = 0;
};

/// The loop steps every host takes; see the file's description.
class TFrameDriver {
 public:
  static constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

  /// What the driver asks of its host.
  struct THooks {
    // Seconds between two of the display's frames (1/60 when unknown).
    std::function<double()> RefreshPeriod;
    // The host's IPlatform::WakeUp.
    std::function<void()> WakeUp;
    // A frame reached the screen (for probes that measure pacing).
    std::function<void()> Presented;
  };

  // Takes the animation timer's activity (an animation starting while none
  // ran starts the frame cadence and wakes the host); ANow is the host's
  // clock, which the timer starts from.
  TFrameDriver(THooks AHooks, double ANow);
  // Gives the timer's activity back to what had it before (Stop).
  ~TFrameDriver();
  TFrameDriver(const TFrameDriver&) = delete;
  TFrameDriver& operator=(const TFrameDriver&) = delete;

  // Gives the timer's activity back now: a host that ends does so first,
  // so that nothing wakes it while its windows go.
  void Stop();

  // --- Windows, in the order they were made.
  void AddWindow(IFrameWindow& AWindow);
  void RemoveWindow(IFrameWindow& AWindow);
  const std::vector<IFrameWindow*>& Windows() const { return FWindows; }

  // --- The loop: until the application terminates, 1. paint what changed,
  // 2. run queued work (and go round again if there was some), 3. wait for
  // events or the next frame, 4. dispatch the events, 5. advance the
  // animations when a frame is due.
  void Run(IEventSource& ASource);

  // --- Its steps, for hosts that take them themselves.
  // 1. Paints every window that has something to paint (over a snapshot of
  //    the windows, skipping one freed meanwhile); returns whether a frame
  //    reached the screen.
  bool PaintDirty();
  // 2. Application().ProcessQueued().
  bool RunQueued();
  // 3. When the next frame is due on the host's clock while animations
  //    run (frames fall on a cadence from the start of the animations, so
  //    none drifts or bunches); none while nothing runs.
  std::optional<double> NextFrameDue();
  // A wait that ended at AWake was for the frame due at ADue (timed waits
  // count whole milliseconds and may end one early).
  static bool FrameReached(double AWake, double ADue) { return AWake >= ADue - 0.001; }
  // 4. Events arrived at ANow: the timer's clock moves there (never back),
  //    so an animation they start counts from then.
  void EventsArrived(double ANow);
  // 5. The frame due at ADue, taken at ANow: advances the animations to
  //    the later of the two.
  void Frame(double ANow, double ADue);
  // A loop of the system's own runs instead of Run (a window being
  // dragged): one turn of it, from a timer. A frame if animations run,
  // queued work, then what changed is painted.
  void Turn(double ANow);
  // Advances the animations to ANow (never back), once; what a handler
  // throws goes to the application. For a host without a cadence of its
  // own (the program's loop is the overlay's).
  void Tick(double ANow);

  // A frame reached the screen outside PaintDirty (the system asked for a
  // repaint); a PaintDirty under way reports its frame once, at its end.
  void Presented();
  bool Painting() const { return FPainting; }
  // Frames per second of the cadence.
  double FrameRate() const { return 1.0 / Period(); }

  // --- Keys and typed text for AForm (nothing happens without one). The
  // space bar arrives as a key and then as text; the text is dropped, so
  // that one press clicks once. Typed characters reach the form as key
  // presses without a key code.
  void KeyDown(TForm* AForm, TKey AKey, TShiftState AShift);
  void KeyUp(TForm* AForm, TKey AKey, TShiftState AShift);
  void Text(TForm* AForm, std::u16string_view AText, TShiftState AShift);

 private:
  double Period() const;
  void StartCadence(double AOrigin);

  THooks FHooks;
  std::function<void()> FPreviousActivity;
  bool FHooked = false;
  std::vector<IFrameWindow*> FWindows;
  // Frame cadence: frames fall on Origin + k * Period.
  bool FAnimating = false;
  double FCadenceOrigin = 0;
  double FFramePeriod = 1.0 / 60;
  long long FFrameIndex = 0;
  bool FPainting = false;
  bool FFirstFramePresented = false;
  bool FSwallowSpaceText = false;
};

}  // namespace ui
