#include "ui/core/FrameDriver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/Form.h"
#include "ui/core/Text.h"

namespace ui {

TFrameDriver::TFrameDriver(THooks AHooks, double ANow) : FHooks(std::move(AHooks)) {
  AnimationTimer().SetNow(ANow);
  FPreviousActivity = std::move(AnimationTimer().OnActivity);
  AnimationTimer().OnActivity = [this] {
    if (!FAnimating) StartCadence(AnimationTimer().Now());
    if (FHooks.WakeUp) FHooks.WakeUp();
  };
  FHooked = true;
}

TFrameDriver::~TFrameDriver() { Stop(); }

void TFrameDriver::Stop() {
  if (!FHooked) return;
  FHooked = false;
  AnimationTimer().OnActivity = std::move(FPreviousActivity);
}

void TFrameDriver::AddWindow(IFrameWindow& AWindow) { FWindows.push_back(&AWindow); }

void TFrameDriver::RemoveWindow(IFrameWindow& AWindow) {
  FWindows.erase(std::remove(FWindows.begin(), FWindows.end(), &AWindow), FWindows.end());
}

double TFrameDriver::Period() const {
  const double period = FHooks.RefreshPeriod ? FHooks.RefreshPeriod() : 0;
  return period > 0 ? period : 1.0 / 60;
}

void TFrameDriver::StartCadence(double AOrigin) {
  FAnimating = true;
  FCadenceOrigin = AOrigin;
  FFrameIndex = 0;
  FFramePeriod = Period();
}

void TFrameDriver::Run(IEventSource& ASource) {
  EventsArrived(ASource.Now());
  while (!Application().Terminated()) {
    // 1. Whatever changed reaches the windows before the loop waits; the
    //    first frame goes out here, right after the main form was shown.
    PaintDirty();

    // 2. Work queued for this thread (by other threads, or by handlers for
    //    later) runs after the frame; what it changes is painted before the
    //    loop waits.
    if (RunQueued()) continue;

    // 3. Wait: for ever while nothing runs (no polling), else until the
    //    next frame slot or an event, whichever comes first.
    const std::optional<double> due = NextFrameDue();
    const bool got = ASource.WaitForEvents(due ? *due : kNoDeadline);
    const bool frameDue = due && FrameReached(ASource.Now(), *due);

    // 4. Events, with the timer's clock set to the time they arrived, so
    //    that an animation they start counts from now.
    if (got) {
      EventsArrived(ASource.Now());
      ASource.DispatchEvents();
    }

    // 5. The frame: advance the animations; step 1 paints what they changed.
    if (frameDue && !Application().Terminated() && AnimationTimer().HasRunning())
      Frame(ASource.Now(), *due);
  }
}

bool TFrameDriver::PaintDirty() {
  FPainting = true;
  bool presented = false;
  for (IFrameWindow* w : std::vector<IFrameWindow*>(FWindows)) {
    // A form's paint may free another form (a handler of a change it made).
    if (std::find(FWindows.begin(), FWindows.end(), w) == FWindows.end()) continue;
    try {
      presented = w->PaintFrame() || presented;
    } catch (...) {
      Application().HandleException(std::current_exception());
    }
  }
  FPainting = false;
  if (presented) Presented();
  return presented;
}

bool TFrameDriver::RunQueued() { return Application().ProcessQueued(); }

std::optional<double> TFrameDriver::NextFrameDue() {
  if (!AnimationTimer().HasRunning()) {
    FAnimating = false;
    return std::nullopt;
  }
  if (!FAnimating) StartCadence(AnimationTimer().Now());
  return FCadenceOrigin + static_cast<double>(FFrameIndex + 1) * FFramePeriod;
}

// The animation timer must never run backwards, also when a frame was
// ticked a hair before the clock reached its slot.
void TFrameDriver::EventsArrived(double ANow) {
  AnimationTimer().SetNow(std::max(ANow, AnimationTimer().Now()));
}

void TFrameDriver::Frame(double ANow, double ADue) {
  const double now = std::max({ANow, AnimationTimer().Now(), ADue});
  FFrameIndex = std::max(FFrameIndex + 1, static_cast<long long>(std::floor(
                                              (now - FCadenceOrigin) / FFramePeriod + 1e-6)));
  Tick(now);
}

void TFrameDriver::Tick(double ANow) {
  try {
    AnimationTimer().Tick(std::max(ANow, AnimationTimer().Now()));
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

void TFrameDriver::Turn(double ANow) {
  if (AnimationTimer().HasRunning()) {
    if (!FAnimating) StartCadence(AnimationTimer().Now());
    Frame(ANow, ANow);
  }
  RunQueued();
  PaintDirty();
}

void TFrameDriver::Presented() {
  if (FPainting) return;
  if (FHooks.Presented) FHooks.Presented();
  // Once the first window is on screen, the fonts libraries expect to
  // show are prepared in the background.
  if (!FFirstFramePresented) {
    FFirstFramePresented = true;
    PrepareExpectedText();
  }
}

// ---------------------------------------------------------------- keys

void TFrameDriver::KeyDown(TForm* AForm, TKey AKey, TShiftState AShift) {
  FSwallowSpaceText = AKey == vk::Space;
  if (!AForm || AKey == 0) return;
  AForm->KeyDown(AKey, AKey == vk::Space ? u' ' : 0, AShift);
}

void TFrameDriver::KeyUp(TForm* AForm, TKey AKey, TShiftState AShift) {
  if (!AForm || AKey == 0) return;
  AForm->KeyUp(AKey, AKey == vk::Space ? u' ' : 0, AShift);
}

void TFrameDriver::Text(TForm* AForm, std::u16string_view AText, TShiftState AShift) {
  const bool swallow = FSwallowSpaceText && AText == u" ";
  FSwallowSpaceText = false;
  if (swallow) return;
  TWeakRef<TForm> form(AForm);
  for (char16_t c : AText) {
    if (!form) break;
    form->KeyDown(0, c, AShift);
  }
}

}  // namespace ui
