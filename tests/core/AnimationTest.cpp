#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ui/core/Animation.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"

using namespace ui;
using ui::headless::THeadlessPlatform;

// The curves are plain double arithmetic (and sqrt, which IEEE 754 rounds
// correctly), so every build gives the same double, to the last bit. A
// build computing in the x87 unit would not: it keeps intermediates wider
// and rounds twice, which the cases between the ends show, and starts the
// bounce a hair above 0. Only what goes through the C runtime's pow and cos
// has a tolerance: on Windows that runtime is the system's own.
struct CurveCase {
  TInterpolationType Interpolation;
  TAnimationType Type;
  double Time;
  double Expected;
  double Tolerance = 0;  // 0: exact
  friend void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << "curve " << static_cast<int>(c.Interpolation) << ", type " << static_cast<int>(c.Type) << ", at "
        << c.Time;
  }
};

class InterpolationTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(InterpolationTest, ValueAtSampleTime) {
  const auto& c = GetParam();
  const double value = Interpolate(c.Interpolation, c.Type, c.Time);
  if (c.Tolerance == 0) EXPECT_EQ(value, c.Expected);
  else EXPECT_NEAR(value, c.Expected, c.Tolerance);
}

using TI = TInterpolationType;
using TA = TAnimationType;
INSTANTIATE_TEST_SUITE_P(
    Animation, InterpolationTest,
    ::testing::Values(
        // Linear ignores the type.
        CurveCase{TI::Linear, TA::In, 0.4, 0.4}, CurveCase{TI::Linear, TA::InOut, 0.4, 0.4},
        CurveCase{TI::Linear, TA::Out, 0.9, 0.9},
        // Exponential in: 0 at t = 0, else 2^(10 (t - 1)).
        CurveCase{TI::Exponential, TA::In, 0, 0}, CurveCase{TI::Exponential, TA::In, 0.4, 1.0 / 64, 1e-4},
        CurveCase{TI::Exponential, TA::In, 0.9, 0.5, 1e-4}, CurveCase{TI::Exponential, TA::In, 1, 1},
        // Circular in: 1 - sqrt(1 - t^2).
        CurveCase{TI::Circular, TA::In, 0.5, 1 - std::sqrt(0.75)}, CurveCase{TI::Circular, TA::In, 1, 1},
        // Out and InOut mirror In.
        CurveCase{TI::Quadratic, TA::In, 0.5, 0.25}, CurveCase{TI::Quadratic, TA::Out, 0.5, 0.75},
        CurveCase{TI::Cubic, TA::InOut, 0.25, 0.0625}, CurveCase{TI::Cubic, TA::InOut, 0.75, 0.9375},
        CurveCase{TI::Quartic, TA::In, 0.5, 0.0625}, CurveCase{TI::Quintic, TA::In, 0.5, 0.03125},
        CurveCase{TI::Sinusoidal, TA::Out, 0.5, std::sqrt(0.5), 1e-4},
        // Back's overshoot constant is not exact in binary: (s + 1) - s
        // misses 1 by two units in the last place (a finished animation
        // takes its stop value itself).
        CurveCase{TI::Back, TA::In, 1, 0.99999999999999978}, CurveCase{TI::Elastic, TA::Out, 1, 1},
        CurveCase{TI::Bounce, TA::Out, 1, 1}, CurveCase{TI::Bounce, TA::In, 0, 0},
        CurveCase{TI::Bounce, TA::InOut, 0, 0},
        // Between the ends, as double arithmetic rounds each step.
        CurveCase{TI::Cubic, TA::In, 0.3, 0.027}, CurveCase{TI::Cubic, TA::InOut, 0.3, 0.108},
        CurveCase{TI::Quartic, TA::Out, 0.2, 0.59039999999999981},
        CurveCase{TI::Quintic, TA::Out, 0.1, 0.40950999999999982},
        CurveCase{TI::Circular, TA::In, 0.8, 0.40000000000000013},
        CurveCase{TI::Circular, TA::Out, 0.05, 0.31224989991991992},
        CurveCase{TI::Back, TA::In, 0.15, -0.029167717500000006},
        CurveCase{TI::Back, TA::Out, 0.15, 0.57028373250000031},
        CurveCase{TI::Bounce, TA::In, 0.05, 0.015468750000000031},
        CurveCase{TI::Bounce, TA::Out, 0.4, 0.90999999999999981},
        // Out of range times clamp.
        CurveCase{TI::Quadratic, TA::In, -1, 0}, CurveCase{TI::Quadratic, TA::In, 2, 1}));

namespace {

struct AnimationFixture : ::testing::Test {
  THeadlessPlatform Host;
  TForm* Form = nullptr;
  TRectangle* Target = nullptr;

  void SetUp() override {
    Form = new TForm(nullptr);
    Application().AdoptForm(Form);
    Form->SetClientSize(343, 552);
    Form->Show();
    Target = new TRectangle(Form);
    Target->SetParent(Form);
  }

  TFloatAnimation* MakeAnimation(TControl* AParent, const char* AProperty, float AFrom, float ATo,
                                 float ADuration, float ADelay, TA AType, TI AInterpolation) {
    auto* a = new TFloatAnimation(AParent);
    a->SetParent(AParent);
    a->SetPropertyName(AProperty);
    a->SetStartValue(AFrom);
    a->SetStopValue(ATo);
    a->SetDuration(ADuration);
    a->SetDelay(ADelay);
    a->SetAnimationType(AType);
    a->SetInterpolation(AInterpolation);
    return a;
  }
};

}  // namespace

// The opening of a message dialog: backdrop linear to 0.7 over 0.5 s, layer
// linear 0..1 over 0.3 s after 0.2 s, icon exponential-in 0..110 over 0.5 s.
TEST_F(AnimationFixture, OpeningTimetable) {
  auto* backdrop = Target;
  auto* layer = new TLayout(Form);
  layer->SetParent(Form);
  auto* icon = new TPath(layer);
  icon->SetParent(layer);
  auto* fade = MakeAnimation(backdrop, "Opacity", 0, 0.7f, 0.5f, 0, TA::InOut, TI::Linear);
  auto* layerFade = MakeAnimation(layer, "Opacity", 0, 1, 0.3f, 0.2f, TA::InOut, TI::Linear);
  auto* growH = MakeAnimation(icon, "Height", 0, 110, 0.5f, 0, TA::In, TI::Exponential);
  auto* growW = MakeAnimation(icon, "Width", 0, 110, 0.5f, 0, TA::In, TI::Exponential);
  layer->SetOpacity(0);
  for (auto* a : {growH, growW, fade, layerFade}) a->Start();
  EXPECT_EQ(icon->Width(), 0);  // no delay: start value at once
  EXPECT_EQ(backdrop->Opacity(), 0);

  struct Row { double T; float Backdrop, Layer, Icon; };
  const Row rows[] = {{0.2, 0.28f, 0, 110 / 64.0f}, {0.45, 0.63f, 0.25f / 0.3f, 55}, {0.5, 0.7f, 1, 110}, {0.8, 0.7f, 1, 110}};
  double now = 0;
  for (const Row& r : rows) {
    Host.Advance(r.T - now);
    now = r.T;
    SCOPED_TRACE(r.T);
    EXPECT_NEAR(backdrop->Opacity(), r.Backdrop, 1e-4);
    EXPECT_NEAR(layer->Opacity(), r.Layer, 1e-4);
    EXPECT_NEAR(icon->Height(), r.Icon, 1e-3);
    EXPECT_NEAR(icon->Width(), r.Icon, 1e-3);
  }
  EXPECT_FALSE(fade->Running());
  EXPECT_FALSE(AnimationTimer().HasRunning());
}

TEST_F(AnimationFixture, DelayLeavesThePropertyAloneAndCircularInFadesSlowlyFirst) {
  Target->SetOpacity(0.7f);
  auto* fade = MakeAnimation(Target, "Opacity", 0.7f, 0, 0.3f, 0.2f, TA::In, TI::Circular);
  fade->Start();
  Target->SetOpacity(0.5f);  // a delayed animation does not touch it yet
  Host.Advance(0.19);
  EXPECT_EQ(Target->Opacity(), 0.5f);
  EXPECT_TRUE(fade->Delaying());
  Host.Advance(0.16);  // 0.35 s: halfway through the fade
  EXPECT_NEAR(Target->Opacity(), 0.7f * std::sqrt(0.75f), 1e-3);  // ~0.61
  Host.Advance(0.2);
  EXPECT_EQ(Target->Opacity(), 0);
}

TEST_F(AnimationFixture, FinishNotificationComesAfterTheStopValueAndTheStop) {
  auto* a = MakeAnimation(Target, "Width", 0, 100, 0.1f, 0, TA::In, TI::Linear);
  std::vector<std::string> log;
  a->OnFinish = [&](TElement* sender) {
    log.push_back("finish width=" + std::to_string(static_cast<int>(Target->Width())) +
                  " running=" + std::to_string(a->Running()) +
                  " timer=" + std::to_string(AnimationTimer().RunningCount()));
    EXPECT_EQ(sender, a);
  };
  a->Start();
  Host.Advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"finish width=100 running=0 timer=0"}));
}

TEST_F(AnimationFixture, StartRestartsARunningAnimationFromItsStartValue) {
  auto* a = MakeAnimation(Target, "Width", 0, 100, 1, 0, TA::In, TI::Linear);
  int finishes = 0;
  a->OnFinish = [&](TElement*) { ++finishes; };
  a->Start();
  Host.Advance(0.6);
  EXPECT_NEAR(Target->Width(), 60, 1e-3);
  a->Start();
  EXPECT_EQ(Target->Width(), 0);
  Host.Advance(0.6);
  EXPECT_NEAR(Target->Width(), 60, 1e-3);
  Host.Advance(0.6);
  EXPECT_EQ(finishes, 1);
}

TEST_F(AnimationFixture, StartOnAnInvisibleParentDoesNothing) {
  Target->SetVisible(false);
  auto* a = MakeAnimation(Target, "Width", 0, 100, 0.5f, 0, TA::In, TI::Linear);
  a->Start();
  EXPECT_FALSE(a->Running());
  EXPECT_EQ(Target->Width(), 50);
}

TEST_F(AnimationFixture, UnknownPropertyNameDoesNothingAndFinishes) {
  auto* a = MakeAnimation(Target, "NoSuchProperty", 0, 100, 0.1f, 0, TA::In, TI::Linear);
  bool finished = false;
  a->OnFinish = [&](TElement*) { finished = true; };
  a->Start();
  Host.Advance(0.2);
  EXPECT_TRUE(finished);
  EXPECT_EQ(Target->BoundsRect(), (TRectF{0, 0, 50, 50}));
}

// A finish notification may destroy anything: itself, an animation due in
// the same tick, their parents, or start new animations. The timer must not
// touch what died (the sanitizer build checks that).
TEST_F(AnimationFixture, FinishHandlerDestroysItselfAndAnotherAnimationDueInTheSameTick) {
  auto* second = new TRectangle(Form);
  second->SetParent(Form);
  auto* a = MakeAnimation(Target, "Opacity", 1, 0, 0.3f, 0, TA::In, TI::Linear);
  auto* b = MakeAnimation(second, "Opacity", 1, 0, 0.3f, 0, TA::In, TI::Linear);
  int bFinished = 0;
  b->OnFinish = [&](TElement*) { ++bFinished; };
  a->OnFinish = [&](TElement*) {
    delete Target;  // the sender's parent, with the sender
    delete second;  // the other animation's parent, due in this very tick
    Target = nullptr;
  };
  a->Start();
  b->Start();
  Host.Advance(0.5);
  EXPECT_EQ(bFinished, 0);
  EXPECT_FALSE(AnimationTimer().HasRunning());
  EXPECT_EQ(Form->Children().size(), 0u);
}

TEST_F(AnimationFixture, FinishHandlerMayDeleteItsSenderAndStartOthers) {
  auto* a = MakeAnimation(Target, "Width", 0, 10, 0.1f, 0, TA::In, TI::Linear);
  auto* next = MakeAnimation(Target, "Height", 0, 20, 0.1f, 0, TA::In, TI::Linear);
  a->OnFinish = [&](TElement* sender) {
    delete sender;
    next->Start();
  };
  a->Start();
  Host.Advance(0.1);
  EXPECT_EQ(Target->Width(), 10);
  EXPECT_EQ(Target->Height(), 0);  // started, first advanced by the next tick
  Host.Advance(0.2);
  EXPECT_EQ(Target->Height(), 20);
}

TEST_F(AnimationFixture, DestroyingARunningAnimationUnlinksItFromTheTimer) {
  auto* a = MakeAnimation(Target, "Width", 0, 10, 1, 0, TA::In, TI::Linear);
  a->Start();
  EXPECT_TRUE(AnimationTimer().HasRunning());
  delete Target;
  EXPECT_FALSE(AnimationTimer().HasRunning());
  Host.Advance(2);
}

TEST_F(AnimationFixture, LoopRepeatsUntilStopped) {
  auto* a = MakeAnimation(Target, "Width", 0, 100, 0.5f, 0, TA::In, TI::Linear);
  a->SetLoop(true);
  a->Start();
  Host.Advance(1.25);
  EXPECT_NEAR(Target->Width(), 50, 1e-3);
  a->StopAtCurrent();
  Host.Advance(1);
  EXPECT_NEAR(Target->Width(), 50, 1e-3);
  EXPECT_FALSE(a->Running());
}

TEST_F(AnimationFixture, AnExceptionFromAFinishHandlerIsReportedAndTheTimerGoesOn) {
  std::vector<std::string> reported;
  Application().OnException = [&](const std::string& m) { reported.push_back(m); };
  auto* a = MakeAnimation(Target, "Width", 0, 10, 0.1f, 0, TA::In, TI::Linear);
  auto* b = MakeAnimation(Target, "Height", 0, 20, 0.1f, 0, TA::In, TI::Linear);
  a->OnFinish = [](TElement*) { throw std::runtime_error("boom"); };
  a->Start();
  b->Start();
  Host.Advance(0.2);
  EXPECT_EQ(reported, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(Target->Height(), 20);
}
