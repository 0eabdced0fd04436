// The headless host: forms without native windows, a virtual clock that the
// caller advances, and synthetic input in client coordinates. Tests drive
// the whole layer through it: "show the form, click at (x, y), advance
// 0.45 s, read the element's state".
#pragma once

#include <deque>
#include <functional>

#include "ui/core/Application.h"
#include "ui/core/Form.h"

namespace ui::headless {

/// The headless host of one form: it records shows and repaint requests
/// instead of drawing, at a scale the test sets.
class THeadlessFormHost : public IFormHost {
 public:
  explicit THeadlessFormHost(TForm& AForm) : FForm(AForm) {}
  void Show() override { FVisible = true; }
  void Hide() override { FVisible = false; }
  void Invalidate() override { ++FInvalidations; }
  void CaptionChanged() override {}
  void ClientSizeChanged() override {}
  float Scale() const override { return FScale; }

  TForm& Form() const { return FForm; }
  bool Visible() const { return FVisible; }
  int Invalidations() const { return FInvalidations; }
  void SetScale(float AScale) { FScale = AScale; }

 private:
  TForm& FForm;
  int FInvalidations = 0;
  float FScale = 1;
  bool FVisible = false;
};

/// The headless platform: forms without windows, a virtual clock advanced
/// by the caller, synthetic input, and the desktop's active window set by
/// hand. Make one per test (or per program run) before any form.
class THeadlessPlatform : public IPlatform {
 public:
  // Installs itself as the application's platform and restarts the virtual
  // clock at 0; the destructor frees the application's forms and uninstalls.
  THeadlessPlatform();
  ~THeadlessPlatform() override;
  THeadlessPlatform(const THeadlessPlatform&) = delete;
  THeadlessPlatform& operator=(const THeadlessPlatform&) = delete;

  // --- Virtual clock. Advance moves in frame-sized steps (the last one
  // shorter) so that notifications run at the ticks they would run at.
  static constexpr double kFrame = 1.0 / 60.0;
  double Now() const;
  void Advance(double ASeconds, double AFrame = kFrame);
  // One timer tick at the current time plus ASeconds.
  void Tick(double ASeconds = kFrame);

  // --- Synthetic input, in the form's client coordinates.
  void MouseMove(TForm& AForm, float AX, float AY, TShiftState AShift = 0);
  void MouseDown(TForm& AForm, float AX, float AY, TMouseButton AButton = TMouseButton::Left,
                 TShiftState AShift = 0);
  void MouseUp(TForm& AForm, float AX, float AY, TMouseButton AButton = TMouseButton::Left,
               TShiftState AShift = 0);
  // Move, press and release at one point.
  void Click(TForm& AForm, float AX, float AY, TMouseButton AButton = TMouseButton::Left);
  void KeyDown(TForm& AForm, TKey AKey, char16_t AKeyChar = 0, TShiftState AShift = 0);
  void KeyUp(TForm& AForm, TKey AKey, char16_t AKeyChar = 0, TShiftState AShift = 0);
  void PressKey(TForm& AForm, TKey AKey, char16_t AKeyChar = 0, TShiftState AShift = 0);

  // --- Window focus: the desktop's active window is the host's to say.
  // A form shown while AutoActivate is on becomes active, as a new window
  // does on a desktop.
  void SetActiveForm(TForm* AForm);
  bool AutoActivate = true;

  // --- Run: steps of the loop. Each iteration runs one queued action, or
  // advances one frame while animations run; the loop returns when the
  // application terminates or nothing is left to do.
  void Queue(std::function<void()> AAction) { FQueue.push_back(std::move(AAction)); }

  // IPlatform
  std::unique_ptr<IFormHost> CreateFormHost(TForm& AForm) override;
  void RunLoop() override;
  void WakeUp() override {}

 private:
  IPlatform* FPrevious = nullptr;
  std::deque<std::function<void()>> FQueue;
};

THeadlessFormHost* HeadlessHost(TForm& AForm);

}  // namespace ui::headless
