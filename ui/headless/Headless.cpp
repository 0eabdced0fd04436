/*
 * Implements the headless platform. Construction installs it as the application's platform, keeps
 * the previous one, and restarts the animation clock at zero; destruction removes it before
 * freeing the forms. The clock moves only when the caller ticks or advances it, and input calls go
 * straight to the form's handlers. Each form gets a host that records visibility and, while
 * AutoActivate is set, activates the form on Show. RunLoop drains the application's queue, then
 * this platform's queue, then animation frames, and returns when none has work.
 */
#include "ui/headless/Headless.h"

#include <algorithm>

#include "ui/core/Animation.h"

namespace ui::headless {

namespace {
// A host the form's Show asks for: shows the form and, like a new window on
// a desktop, makes it active.
class TAutoActivatingHost : public THeadlessFormHost {
 public:
  TAutoActivatingHost(TForm& AForm, THeadlessPlatform& APlatform)
      : THeadlessFormHost(AForm), FPlatform(APlatform) {}
  void Show() override {
    THeadlessFormHost::Show();
    if (FPlatform.AutoActivate) Form().Activate();
  }

 private:
  THeadlessPlatform& FPlatform;
};
}  // namespace

THeadlessPlatform::THeadlessPlatform() {
  FPrevious = Application().Platform();
  Application().SetPlatform(this);
  Application().Initialize();
  AnimationTimer().SetNow(0);
}

THeadlessPlatform::~THeadlessPlatform() {
  // First, as every host: no other thread's wake-up reaches this platform
  // from now.
  Application().RemovePlatform(this, FPrevious);
  // Forms are freed after the platform is removed, and the exception handler is cleared so that
  // none set while it ran outlives it.
  Application().DestroyForms();
  Application().OnException = nullptr;
}

double THeadlessPlatform::Now() const { return AnimationTimer().Now(); }

// One jump to Now() + ASeconds however long, so running animations see a single tick.
void THeadlessPlatform::Tick(double ASeconds) { AnimationTimer().Tick(Now() + ASeconds); }

void THeadlessPlatform::Advance(double ASeconds, double AFrame) {
  // Example: from 0, Advance(0.045) ticks at 1/60 and 2/60, then at min(0.045, 3/60) = 0.045, the
  // last step shorter.
  const double target = Now() + ASeconds;
  // Tolerance keeps float noise from adding a tiny extra frame.
  while (Now() < target - 1e-9) AnimationTimer().Tick(std::min(target, Now() + AFrame));
}

void THeadlessPlatform::MouseMove(TForm& AForm, float AX, float AY, TShiftState AShift) {
  AForm.MouseMove(AShift, AX, AY);
}

void THeadlessPlatform::MouseDown(TForm& AForm, float AX, float AY, TMouseButton AButton,
                                  TShiftState AShift) {
  AForm.MouseDown(AButton, AShift, AX, AY);
}

void THeadlessPlatform::MouseUp(TForm& AForm, float AX, float AY, TMouseButton AButton,
                                TShiftState AShift) {
  AForm.MouseUp(AButton, AShift, AX, AY);
}

void THeadlessPlatform::Click(TForm& AForm, float AX, float AY, TMouseButton AButton) {
  // The weak reference goes null if a handler destroys the form, so later events are not sent to
  // it; all three events carry shift state 0.
  TWeakRef<TForm> form(&AForm);
  AForm.MouseMove(0, AX, AY);
  if (form) AForm.MouseDown(AButton, 0, AX, AY);
  if (form) AForm.MouseUp(AButton, 0, AX, AY);
}

void THeadlessPlatform::KeyDown(TForm& AForm, TKey AKey, char16_t AKeyChar, TShiftState AShift) {
  AForm.KeyDown(AKey, AKeyChar, AShift);
}

void THeadlessPlatform::KeyUp(TForm& AForm, TKey AKey, char16_t AKeyChar, TShiftState AShift) {
  AForm.KeyUp(AKey, AKeyChar, AShift);
}

void THeadlessPlatform::PressKey(TForm& AForm, TKey AKey, char16_t AKeyChar, TShiftState AShift) {
  // KeyUp is skipped if KeyDown's handler destroyed the form.
  TWeakRef<TForm> form(&AForm);
  AForm.KeyDown(AKey, AKeyChar, AShift);
  if (form) AForm.KeyUp(AKey, AKeyChar, AShift);
}

void THeadlessPlatform::SetActiveForm(TForm* AForm) {
  if (AForm) {
    AForm->Activate();
  } else if (TForm* active = Screen().ActiveForm()) {
    active->Deactivate();
  }
}

std::unique_ptr<IFormHost> THeadlessPlatform::CreateFormHost(TForm& AForm) {
  return std::make_unique<TAutoActivatingHost>(AForm, *this);
}

void THeadlessPlatform::RunLoop() {
  while (!Application().Terminated()) {
    // The application's queued work runs first, and continue rechecks termination before anything
    // else runs.
    if (Application().ProcessQueued()) continue;
    if (!FQueue.empty()) {
      auto action = std::move(FQueue.front());
      FQueue.pop_front();
      try {
        action();
      } catch (...) {
        // An exception from a queued action goes to the application's handler and the loop keeps
        // running.
        Application().HandleException(std::current_exception());
      }
    } else if (AnimationTimer().HasRunning()) {
      Tick();
    } else {
      break;  // no input can arrive: waiting would hang
    }
  }
}

THeadlessFormHost* HeadlessHost(TForm& AForm) {
  // Null when the form has no host or its host is not a headless one.
  return dynamic_cast<THeadlessFormHost*>(AForm.Host());
}

}  // namespace ui::headless
