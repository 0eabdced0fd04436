#include "ui/core/Animation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "ui/core/Application.h"
#include "ui/core/Control.h"

// Every build computes floats and doubles in their own precision, each
// operation rounded once, so that the same sources give the same numbers
// (and pixels) everywhere: the curves' tests pin them to the bit. A 32-bit
// x86 compiler's x87 default keeps intermediates wider and rounds twice.
static_assert(FLT_EVAL_METHOD == 0,
              "floating point is computed wider than its types: on 32-bit x86, build with -msse2 "
              "-mfpmath=sse (GCC, Clang) or /arch:SSE2, the default, without /fp:fast (MSVC)");

namespace ui {

// ---------------------------------------------------------------- easing

namespace {

using std::numbers::pi;

double EaseIn(TInterpolationType AKind, double t) {
  switch (AKind) {
    case TInterpolationType::Linear: return t;
    case TInterpolationType::Quadratic: return t * t;
    case TInterpolationType::Cubic: return t * t * t;
    case TInterpolationType::Quartic: return t * t * t * t;
    case TInterpolationType::Quintic: return t * t * t * t * t;
    case TInterpolationType::Sinusoidal: return 1 - std::cos(t * pi / 2);
    case TInterpolationType::Exponential: return t == 0 ? 0 : std::pow(2.0, 10 * (t - 1));
    case TInterpolationType::Circular: return 1 - std::sqrt(std::max(0.0, 1 - t * t));
    case TInterpolationType::Elastic: {
      if (t == 0 || t == 1) return t;
      const double period = 0.3, s = period / 4;
      const double u = t - 1;
      return -std::pow(2.0, 10 * u) * std::sin((u - s) * (2 * pi) / period);
    }
    case TInterpolationType::Back: {
      const double s = 1.70158;
      return t * t * ((s + 1) * t - s);
    }
    case TInterpolationType::Bounce: {
      // Bounce-in is the mirror of bounce-out.
      double u = 1 - t, r;
      if (u < 1 / 2.75) r = 7.5625 * u * u;
      else if (u < 2 / 2.75) { u -= 1.5 / 2.75; r = 7.5625 * u * u + 0.75; }
      else if (u < 2.5 / 2.75) { u -= 2.25 / 2.75; r = 7.5625 * u * u + 0.9375; }
      else { u -= 2.625 / 2.75; r = 7.5625 * u * u + 0.984375; }
      return 1 - r;
    }
  }
  return t;
}

}  // namespace

double Interpolate(TInterpolationType AKind, TAnimationType AType, double ATime) {
  const double t = std::clamp(ATime, 0.0, 1.0);
  switch (AType) {
    case TAnimationType::In: return EaseIn(AKind, t);
    case TAnimationType::Out: return 1 - EaseIn(AKind, 1 - t);
    case TAnimationType::InOut:
      return t < 0.5 ? EaseIn(AKind, 2 * t) / 2 : 1 - EaseIn(AKind, 2 - 2 * t) / 2;
  }
  return t;
}

// ---------------------------------------------------------------- timer

TAnimationTimer& AnimationTimer() {
  static TAnimationTimer timer;
  return timer;
}

void TAnimationTimer::Add(TAnimation* AAnimation) {
  FList.push_back(AAnimation);
  if (FRunning++ == 0 && OnActivity) OnActivity();
}

void TAnimationTimer::Remove(TAnimation* AAnimation) {
  auto it = std::find(FList.begin(), FList.end(), AAnimation);
  if (it == FList.end()) return;
  --FRunning;
  if (FTicking) *it = nullptr;  // the tick in progress compacts later
  else FList.erase(it);
}

void TAnimationTimer::Tick(double ANow) {
  if (FTicking) return;  // a notification pumping the timer again gets nothing
  FNow = ANow;
  FTicking = true;
  // Only the animations present when the tick began; each slot is re-read
  // because a notification may destroy or stop any animation.
  const std::size_t count = FList.size();
  for (std::size_t i = 0; i < count; ++i)
    if (TAnimation* a = FList[i]) a->Advance(ANow);
  FTicking = false;
  FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

// ---------------------------------------------------------------- animation

TAnimation::TAnimation(TElement* AOwner) : TElement(AOwner) {}

TAnimation::~TAnimation() {
  if (FRunningFlag) AnimationTimer().Remove(this);
}

bool TAnimation::Delaying() const { return FRunningFlag && !FBegun; }

void TAnimation::Start() {
  if (!Application().CheckUserInterfaceThread("TAnimation::Start")) return;
  if (TControl* target = ParentControl(); target && !target->Visible()) return;
  TAnimationTimer& timer = AnimationTimer();
  FStartTime = timer.Now();
  FBegun = false;
  if (!FRunningFlag) {
    FRunningFlag = true;
    timer.Add(this);
  }
  if (FDelay <= 0) {
    FBegun = true;
    FirstFrame();
    ProcessAnimation(Interpolate(FInterpolation, FAnimationType, 0), false);
  }
}

void TAnimation::Stop() {
  if (!FRunningFlag) return;
  if (!FBegun) {
    FBegun = true;
    FirstFrame();
  }
  ProcessAnimation(1, true);
  Finish();
}

void TAnimation::StopAtCurrent() {
  if (!FRunningFlag) return;
  FRunningFlag = false;
  AnimationTimer().Remove(this);
}

void TAnimation::Finish() {
  // Stop value set, stopped and unlinked before the notification: the
  // handler may destroy this animation, and nothing here runs after it.
  FRunningFlag = false;
  AnimationTimer().Remove(this);
  SafeInvoke(OnFinish, this);
}

// Durations and delays are 32-bit floats while time is a double: 0.3f is a
// hair above 0.3. Times this close count as reached, so an animation ends on
// the tick at its nominal end instead of one frame late.
constexpr double kTimeEpsilon = 1e-6;

void TAnimation::Advance(double ANow) {
  const double elapsed = ANow - FStartTime;
  if (elapsed + kTimeEpsilon < FDelay) return;
  double t = std::max(0.0, elapsed - FDelay);
  TWeakRef<TAnimation> self(this);
  if (!FBegun) {
    FBegun = true;
    FirstFrame();
  }
  const double d = FDuration;
  if (FLoop && d > 0) {
    const double cycle = FAutoReverse ? 2 * d : d;
    double phase = std::fmod(t, cycle);
    if (phase > d) phase = cycle - phase;
    ProcessAnimation(Interpolate(FInterpolation, FAnimationType, phase / d), false);
    if (self) SafeInvoke(OnProcess, this);
    return;
  }
  if (t + kTimeEpsilon >= d) {
    ProcessAnimation(1, true);
    if (self) Finish();
    return;
  }
  ProcessAnimation(Interpolate(FInterpolation, FAnimationType, t / d), false);
  if (self) SafeInvoke(OnProcess, this);
}

void TFloatAnimation::FirstFrame() {
  FFrom = FStartValue;
  if (FStartFromCurrent)
    if (TControl* target = ParentControl())
      if (auto v = target->GetFloatProperty(FPropertyName)) FFrom = *v;
}

void TFloatAnimation::ProcessAnimation(double AProgress, bool AAtEnd) {
  TControl* target = ParentControl();
  if (!target) return;
  const float value =
      AAtEnd ? FStopValue : static_cast<float>(FFrom + (FStopValue - FFrom) * AProgress);
  target->SetFloatProperty(FPropertyName, value);
}

}  // namespace ui
