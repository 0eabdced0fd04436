// Property animations driven by one animation timer. The timer never reads
// a clock: the host pushes time in, and an animated value is a pure function
// of the time elapsed since Start.
#pragma once

#include <string>
#include <vector>

#include "ui/core/Element.h"
#include "ui/core/Types.h"

namespace ui {

enum class TAnimationType : std::uint8_t { In, Out, InOut };

enum class TInterpolationType : std::uint8_t {
  Linear,
  Quadratic,
  Cubic,
  Quartic,
  Quintic,
  Sinusoidal,
  Exponential,
  Circular,
  Elastic,
  Back,
  Bounce,
};

// Progress 0..1 of an easing curve at normalised time ATime (0..1).
double Interpolate(TInterpolationType AInterpolation, TAnimationType AType, double ATime);

class TAnimation;

/// The one timer that advances every running animation. It never reads a
/// clock: the host calls Tick() with the time, once per frame.
class TAnimationTimer {
 public:
  TAnimationTimer() = default;
  TAnimationTimer(const TAnimationTimer&) = delete;
  TAnimationTimer& operator=(const TAnimationTimer&) = delete;

  // Advances every running animation to time ANow (seconds, monotonic).
  // Animations started during the tick begin counting from ANow and are
  // first advanced by the next tick.
  void Tick(double ANow);
  double Now() const { return FNow; }
  // Moves the clock without advancing animations (a host that was idle).
  void SetNow(double ANow) { FNow = ANow; }
  bool HasRunning() const { return FRunning > 0; }
  std::size_t RunningCount() const { return FRunning; }

  // Called when an animation starts while none ran: a host that sleeps
  // while idle wakes for frames again.
  std::function<void()> OnActivity;

 private:
  friend class TAnimation;
  void Add(TAnimation* AAnimation);
  void Remove(TAnimation* AAnimation);

  std::vector<TAnimation*> FList;  // nullptr marks a slot freed during a tick
  std::size_t FRunning = 0;
  double FNow = 0;
  bool FTicking = false;
};

TAnimationTimer& AnimationTimer();

/// An animation acts on its parent element. Start on an animation whose
/// parent control is not visible does nothing.
class TAnimation : public TElement {
 public:
  explicit TAnimation(TElement* AOwner);
  ~TAnimation() override;

  float Duration() const { return FDuration; }
  void SetDuration(float AValue) { FDuration = AValue > 0 ? AValue : 0; }
  float Delay() const { return FDelay; }
  void SetDelay(float AValue) { FDelay = AValue > 0 ? AValue : 0; }
  bool Loop() const { return FLoop; }
  void SetLoop(bool AValue) { FLoop = AValue; }
  bool AutoReverse() const { return FAutoReverse; }
  void SetAutoReverse(bool AValue) { FAutoReverse = AValue; }
  TAnimationType AnimationType() const { return FAnimationType; }
  void SetAnimationType(TAnimationType AValue) { FAnimationType = AValue; }
  TInterpolationType Interpolation() const { return FInterpolation; }
  void SetInterpolation(TInterpolationType AValue) { FInterpolation = AValue; }
  bool Running() const { return FRunningFlag; }
  // True while a started animation still waits out its delay.
  bool Delaying() const;

  // Starts, or restarts a running animation from its start value. With no
  // delay the start value is applied at once.
  void Start();
  // Jumps to the stop value, stops and raises OnFinish.
  void Stop();
  // Stops where it is, without OnFinish.
  void StopAtCurrent();

  // Raised after the stop value is set and the animation has stopped and
  // left the timer; nothing of the animation runs after it, and the handler
  // may destroy it.
  TNotifyEvent OnFinish;
  TNotifyEvent OnProcess;

 protected:
  // Applies progress AProgress (already eased; may leave 0..1 for
  // overshooting curves). AAtEnd marks the final, exact stop value.
  virtual void ProcessAnimation(double AProgress, bool AAtEnd) = 0;
  virtual void FirstFrame() {}

 private:
  friend class TAnimationTimer;
  // Moves the animation to time ANow; it may be destroyed by what it
  // drives or notifies, so nothing of it is touched after that.
  void Advance(double ANow);
  void Finish();

  double FStartTime = 0;
  float FDuration = 0.2f;
  float FDelay = 0;
  TAnimationType FAnimationType = TAnimationType::In;
  TInterpolationType FInterpolation = TInterpolationType::Linear;
  bool FLoop = false;
  bool FAutoReverse = false;
  bool FRunningFlag = false;
  bool FBegun = false;  // delay is over and the start value was applied
};

/// Drives one float property of its parent control, named by PropertyName.
class TFloatAnimation : public TAnimation {
 public:
  explicit TFloatAnimation(TElement* AOwner) : TAnimation(AOwner) {}

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(std::string AName) { FPropertyName = std::move(AName); }
  float StartValue() const { return FStartValue; }
  void SetStartValue(float AValue) { FStartValue = AValue; }
  float StopValue() const { return FStopValue; }
  void SetStopValue(float AValue) { FStopValue = AValue; }
  // Takes the property's current value as start value when the delay ends.
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool AValue) { FStartFromCurrent = AValue; }

 protected:
  void ProcessAnimation(double AProgress, bool AAtEnd) override;
  void FirstFrame() override;

 private:
  std::string FPropertyName;
  float FStartValue = 0;
  float FStopValue = 0;
  float FFrom = 0;
  bool FStartFromCurrent = false;
};

}  // namespace ui
