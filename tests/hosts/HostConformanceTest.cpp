// What every host does the same, because its loop is the frame driver's:
// one source, built into the SDL2 host's suite (Linux, SDL's offscreen
// driver) and the Win32 host's (under Wine). Input goes in as each system
// delivers it (HostUnderTest.h); the expectations are the same for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/hosts/HostForm.h"
#include "tests/hosts/HostUnderTest.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Text.h"

namespace ui::conformance {
namespace {

using test::THostForm;

// A control whose painting frees another window: a handler run from a paint
// may free any form.
class TFreesWhenPainted : public TControl {
 public:
  explicit TFreesWhenPainted(TElement* AOwner) : TControl(AOwner) {}
  void Paint(TCanvas&, float) override { delete Victim.Get(); }
  TWeakRef<TForm> Victim;
};

// The painter's text service, with a record of the fonts it was asked to
// prepare.
class TRecordingTextService : public ITextLayoutService {
 public:
  explicit TRecordingTextService(std::shared_ptr<ITextLayoutService> AInner) : FInner(std::move(AInner)) {}
  TSizeF MeasureText(std::u16string_view AText, const TTextSettings& ASettings, float AMaxWidth) override {
    return FInner ? FInner->MeasureText(AText, ASettings, AMaxWidth) : TSizeF{};
  }
  void PrepareText(const TFont&, std::u16string_view ASample) override { Prepared.emplace_back(ASample); }
  std::vector<std::u16string> Prepared;

 private:
  std::shared_ptr<ITextLayoutService> FInner;
};

TFloatAnimation* Fade(TControl* ATarget, float ADuration) {
  auto* fade = new TFloatAnimation(ATarget);
  fade->SetParent(ATarget);
  fade->SetPropertyName("Opacity");
  fade->SetStartValue(1);
  fade->SetStopValue(0);
  fade->SetDuration(ADuration);
  return fade;
}

class HostConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    Application().CreateForm(Form);
    Form->Show();
    Host().Focus(*Form);
  }
  void TearDown() override {
    Host().SetFramePresented(nullptr);
    Application().OnException = std::move(FSavedOnException);
    Application().DestroyForms();
  }
  static THostUnderTest& Host() { return HostUnderTest(); }
  // Reports land in AReported until the test ends.
  void RecordExceptions(std::vector<std::string>& AReported) {
    FSavedOnException = std::exchange(Application().OnException, [&AReported](const std::string& AMessage) {
      AReported.push_back(AMessage);
    });
  }

  THostForm* Form = nullptr;

 private:
  std::function<void(const std::string&)> FSavedOnException;
};

TEST_F(HostConformance, AClickReachesTheButtonAndCountsFromWhenItArrived) {
  int clicks = 0;
  double timerLag = -1;
  Form->Button->OnClick = [&](TElement*) {
    ++clicks;
    timerLag = std::abs(Host().Now() - AnimationTimer().Now());
  };
  Host().Click(*Form, 30, 30);   // the rectangle
  Host().Click(*Form, 140, 35);  // the button
  Host().RequestClose(*Form);
  Application().Run();
  EXPECT_EQ(clicks, 1);
  // The timer's clock was set as the input arrived: an animation the
  // click starts counts from then.
  EXPECT_GE(timerLag, 0);
  EXPECT_LT(timerLag, 0.25);
  EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST_F(HostConformance, TheSpaceBarClicksOnceAndTypedCharactersArriveAsKeys) {
  Form->Button->SetFocus();
  int clicks = 0;
  std::vector<std::pair<TKey, char16_t>> keys;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  Form->Button->OnKeyDown = [&](TElement*, TKey& AKey, char16_t& AChar, TShiftState) {
    keys.emplace_back(AKey, AChar);
  };
  Host().PressSpace(*Form);
  Host().Type(*Form, u"\u00E9 ");
  Host().RequestClose(*Form);
  Application().Run();
  // The space bar comes as a key and as text: one press, one click. A
  // typed space is a character like any other.
  EXPECT_EQ(clicks, 2);
  const std::vector<std::pair<TKey, char16_t>> expected{{vk::Space, u' '}, {0, u'\u00E9'}, {0, u' '}};
  EXPECT_EQ(keys, expected);
}

TEST_F(HostConformance, AnAnimationRunsOnItsOwnAtTheFrameRateUntilItEnds) {
  constexpr float kDuration = 0.15f;
  auto* fade = Fade(Form->Rect, kDuration);
  std::vector<double> ticks;
  fade->OnProcess = [&](TElement*) { ticks.push_back(AnimationTimer().Now()); };
  int frames = 0;
  Host().SetFramePresented([&] { ++frames; });
  fade->OnFinish = [this](TElement*) { Form->Close(); };
  Form->Button->OnClick = [fade](TElement*) { fade->Start(); };
  Host().Click(*Form, 140, 35);
  Application().Run();
  // Nothing arrives after the click: the loop woke for every frame by
  // itself, one per frame slot, never backwards and never in a busy loop.
  EXPECT_GE(frames, 2);
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_LE(static_cast<double>(ticks.size()), kDuration * Host().FrameRate() + 2);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i], ticks[i - 1]);
}

TEST_F(HostConformance, WorkQueuedFromAnotherThreadWakesTheIdleLoop) {
  std::thread worker;
  std::thread::id ranOn;
  // Once the first frame is out the loop has nothing to do and waits.
  Host().SetFramePresented([&] {
    if (worker.joinable()) return;
    worker = std::thread([&] {
      Application().Queue([&] {
        ranOn = std::this_thread::get_id();
        if (Form) Form->Close();
      });
    });
  });
  Application().Run();
  if (worker.joinable()) worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(HostConformance, AnExceptionFromAnAnimationsEndIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reported;
  RecordExceptions(reported);
  auto* fade = Fade(Form->Rect, 0.05f);
  fade->OnFinish = [this](TElement*) {
    // Run by the loop after the notification failed.
    Application().Queue([this] { Form->Close(); });
    throw std::runtime_error("the end fails");
  };
  Form->Button->OnClick = [fade](TElement*) { fade->Start(); };
  Host().Click(*Form, 140, 35);
  Application().Run();
  EXPECT_EQ(reported, std::vector<std::string>{"the end fails"});
  EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST_F(HostConformance, APaintThatFreesAnotherWindowLeavesTheLoopSound) {
  auto* other = new THostForm(nullptr, u"Conformance, freed");
  other->Show();
  Host().Focus(*Form);
  auto* freeing = new TFreesWhenPainted(Form);
  freeing->SetParent(Form);
  freeing->SetBounds(0, 70, 20, 20);
  freeing->Victim.Reset(other);
  TWeakRef<TForm> otherRef(other);
  int frames = 0;
  Host().SetFramePresented([&] {
    if (++frames == 1) Host().RequestClose(*Form);
  });
  // Both windows wait for their first frame; painting the first frees the
  // second, which the same pass must then leave alone.
  Application().Run();
  EXPECT_FALSE(otherRef);
  EXPECT_GE(frames, 1);
  delete otherRef.Get();  // left over only when the paint never ran
}

TEST_F(HostConformance, FontsExpectedLaterReachTheTextServiceOnceTheFirstFrameIsOut) {
  auto& services = TPlatformServices::Current();
  const auto painter = services.GetPlatformService<ITextLayoutService>();
  auto recorder = std::make_shared<TRecordingTextService>(painter);
  services.AddPlatformService<ITextLayoutService>(recorder);
  ExpectText(TFont{"", 17, 0}, u"conformance");
  bool preparedAtFirstFrame = false;
  Host().SetFramePresented([&] {
    Application().Queue([&] {
      preparedAtFirstFrame = !recorder->Prepared.empty();
      Application().Terminate();
    });
  });
  Application().Run();
  services.AddPlatformService<ITextLayoutService>(painter);
  EXPECT_TRUE(preparedAtFirstFrame);
  EXPECT_NE(std::find(recorder->Prepared.begin(), recorder->Prepared.end(), u"conformance"),
            recorder->Prepared.end());
}

}  // namespace
}  // namespace ui::conformance
