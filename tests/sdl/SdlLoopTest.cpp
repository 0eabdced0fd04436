// The SDL host's loop under SDL's offscreen driver: events pushed into SDL's
// queue reach the forms, the first frame lands in the window surface, and
// closing the main window ends Run. No display is needed. What every host's
// loop does the same (animations, work from other threads, failures) is the
// conformance test's (tests/hosts), built into this suite too.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "tests/core/QueueingThread.h"
#include "tests/sdl/SdlTestSupport.h"
#include "ui/core/Animation.h"
#include "ui/core/PlatformServices.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui::sdl {
namespace {

using test::PushClick;
using test::PushKey;
using test::PushText;
using test::PushWindowEvent;
using ui::test::kRed;

using SdlLoop = test::SdlFormFixture;

TEST_F(SdlLoop, ClickReachesTheButtonOnlyAndClosingTheMainWindowEndsRun) {
  // Without system focus (offscreen) the shown form is the active one.
  EXPECT_EQ(Screen().ActiveForm(), Form);
  int clicks = 0;
  double timerLag = -1;
  Form->Button->OnClick = [&](TElement*) {
    ++clicks;
    timerLag = std::abs(TSdlPlatform::Now() - AnimationTimer().Now());
  };
  PushClick(Id, 30, 30);   // the rectangle
  PushClick(Id, 140, 35);  // the button
  PushWindowEvent(Id, SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(clicks, 1);
  // The timer's clock was set when the event arrived: an animation started
  // by the click counts from then.
  EXPECT_GE(timerLag, 0);
  EXPECT_LT(timerLag, 0.25);
  EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST_F(SdlLoop, KeysAndTypedTextReachTheFocusedControl) {
  Form->Button->SetFocus();
  int clicks = 0;
  std::vector<std::pair<TKey, char16_t>> keys;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  Form->Button->OnKeyDown = [&](TElement*, TKey& AKey, char16_t& AChar, TShiftState) {
    keys.emplace_back(AKey, AChar);
  };
  // The space bar arrives as a key and as text: one press, one click.
  PushKey(Id, SDLK_SPACE, true);
  PushText(Id, " ");
  PushKey(Id, SDLK_SPACE, false);
  PushText(Id, "\xC3\xA9");
  PushKey(Id, SDLK_RETURN, true);
  PushKey(Id, SDLK_ESCAPE, true);
  PushKey(Id, SDLK_VOLUMEUP, true);  // no virtual key: not delivered
  PushWindowEvent(Id, SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(clicks, 2);
  const std::vector<std::pair<TKey, char16_t>> expected{
      {vk::Space, u' '}, {0, u'\u00E9'}, {vk::Return, 0}, {vk::Escape, 0}};
  EXPECT_EQ(keys, expected);
}

TEST_F(SdlLoop, FirstFrameIsPaintedIntoTheWindowSurface) {
  Uint32 inside = 0, outside = 0;
  test::Platform().OnFramePresented = [&](double) {
    SDL_Surface* s = SDL_GetWindowSurface(Window);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->format->format, SDL_PIXELFORMAT_RGB888);
    auto at = [s](int x, int y) {
      return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
    };
    inside = at(35, 35);
    outside = at(5, 80);
    Application().Terminate();
  };
  Application().Run();
  EXPECT_EQ(inside, kRed & 0xFFFFFF);
  EXPECT_EQ(outside, 0xFFFFFFu);
}

TEST_F(SdlLoop, CaptionAndSizeGoBothWaysBetweenFormAndWindow) {
  Form->SetCaption(u"Ol\u00E1");
  EXPECT_STREQ(SDL_GetWindowTitle(Window), "Ol\xC3\xA1");
  Form->SetClientSize(400, 250);
  int w = 0, h = 0;
  SDL_GetWindowSize(Window, &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 250);
  EXPECT_FLOAT_EQ(Form->Host()->Scale(), 1);

  // The system resizes the window: the form follows.
  TSizeF seen;
  Form->OnResize = [&](TElement*) { seen = {Form->ClientWidth(), Form->ClientHeight()}; };
  SDL_SetWindowSize(Window, 320, 240);
  PushWindowEvent(Id, SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(seen, (TSizeF{320, 240}));
}

TEST_F(SdlLoop, AHeldKeysRepeatsArriveMarkedAsRepeats) {
  Form->Button->SetFocus();
  std::vector<TShiftState> repeats;
  Form->Button->OnKeyDown = [&](TElement*, TKey&, char16_t&, TShiftState AShift) {
    repeats.push_back(AShift & TShift::Repeat);
  };
  PushKey(Id, SDLK_RETURN, true);
  for (int i = 0; i < 2; ++i) PushKey(Id, SDLK_RETURN, true, true);
  PushKey(Id, SDLK_RETURN, false);
  PushWindowEvent(Id, SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(repeats, (std::vector<TShiftState>{0, TShift::Repeat, TShift::Repeat}));
}

// Another thread queues work (an accessibility bridge's requests) while
// platforms come and go: no wake-up reaches a platform whose destructor has
// begun (ThreadSanitizer watches this in the sanitizer stage), and what
// was queued meanwhile runs in the next platform's loop.
TEST(SdlPlatformLife, WorkQueuedWhileThePlatformGoesWaitsForTheNextOne) {
  test::EndPlatform();
  ::test::TQueueingThread other;
  for (int round = 0; round < 4; ++round) {
    auto platform = std::make_unique<TSdlPlatform>(TSdlVideo::Offscreen);
    other.RunUntilQueued(1000);  // it wakes this one
    platform.reset();
    Application().ProcessQueued();
  }
  other.Stop();
  int late = 0;
  Application().Queue([&late] { ++late; });
  test::StartPlatform();
  Application().ProcessQueued();
  EXPECT_EQ(late, 1);
  EXPECT_EQ(other.Ran(), other.Queued());
}

TEST_F(SdlLoop, VirtualKeyboardServiceExistsOnlyWithAScreenKeyboard) {
  const bool offered =
      TPlatformServices::Current().GetPlatformService<IFMXVirtualKeyboardService>() != nullptr;
  EXPECT_EQ(offered, SDL_HasScreenKeyboardSupport() == SDL_TRUE);
}

}  // namespace
}  // namespace ui::sdl
