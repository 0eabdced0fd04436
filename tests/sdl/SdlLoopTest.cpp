// The SDL host's loop under SDL's offscreen driver: events pushed into SDL's
// queue reach the forms, the first frame lands in the window surface, and
// closing the main window ends Run. No display is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/Animation.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui::sdl {
namespace {

// One platform per process: SDL and the painter start once.
class TSdlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Platform = std::make_unique<TSdlPlatform>(TSdlVideo::Offscreen);
  }
  void TearDown() override { Platform.reset(); }
  static inline std::unique_ptr<TSdlPlatform> Platform;
};
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TSdlEnvironment);

constexpr TAlphaColor kRed = 0xFFD03030;

class TLoopForm : public TForm {
 public:
  explicit TLoopForm(TElement* AOwner) : TForm(AOwner) {
    SetCaption(u"Loop test");
    SetClientSize(200, 100);
    SetFill(TAlphaColors::White);
    Rect = new TRectangle(this);
    Rect->SetParent(this);
    Rect->SetBounds(10, 10, 50, 50);
    Rect->SetFillColor(kRed);
    Rect->SetStrokeKind(TBrushKind::None);
    Button = new TButton(this);
    Button->SetParent(this);
    Button->SetBounds(100, 20, 80, 30);
    Button->SetText(u"OK");
  }
  TRectangle* Rect = nullptr;
  TButton* Button = nullptr;
};

class SdlLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    Application().CreateForm(Form);
    Form->Show();
    Window = SDL_GetWindowFromID(WindowIdOf("Loop test"));
    ASSERT_NE(Window, nullptr);
    Id = SDL_GetWindowID(Window);
  }
  void TearDown() override {
    TSdlEnvironment::Platform->OnFramePresented = nullptr;
    Application().DestroyForms();
  }

  static Uint32 WindowIdOf(const std::string& ATitle) {
    for (Uint32 id = 1; id < 256; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id); w && ATitle == SDL_GetWindowTitle(w)) return id;
    return 0;
  }

  void Push(SDL_Event AEvent) { ASSERT_EQ(SDL_PushEvent(&AEvent), 1) << SDL_GetError(); }
  void PushWindow(SDL_WindowEventID AEvent) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = Id;
    e.window.event = static_cast<Uint8>(AEvent);
    Push(e);
  }
  void PushClick(int AX, int AY) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = Id;
    e.motion.x = AX;
    e.motion.y = AY;
    Push(e);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event b{};
      b.button.type = type;
      b.button.windowID = Id;
      b.button.button = SDL_BUTTON_LEFT;
      b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      b.button.clicks = 1;
      b.button.x = AX;
      b.button.y = AY;
      Push(b);
    }
  }
  void PushKey(SDL_Keycode AKey, bool ADown) {
    SDL_Event e{};
    e.key.type = ADown ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Id;
    e.key.state = ADown ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = AKey;
    Push(e);
  }
  void PushText(const char* AUtf8) {
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = Id;
    SDL_strlcpy(e.text.text, AUtf8, sizeof(e.text.text));
    Push(e);
  }

  TLoopForm* Form = nullptr;
  SDL_Window* Window = nullptr;
  Uint32 Id = 0;
};

TEST_F(SdlLoop, ClickReachesTheButtonOnlyAndClosingTheMainWindowEndsRun) {
  // Without system focus (offscreen) the shown form is the active one.
  EXPECT_EQ(Screen().ActiveForm(), Form);
  int clicks = 0;
  double timerLag = -1;
  Form->Button->OnClick = [&](TElement*) {
    ++clicks;
    timerLag = std::abs(TSdlPlatform::Now() - AnimationTimer().Now());
  };
  PushClick(30, 30);   // the rectangle
  PushClick(140, 35);  // the button
  PushWindow(SDL_WINDOWEVENT_CLOSE);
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
  PushKey(SDLK_SPACE, true);
  PushText(" ");
  PushKey(SDLK_SPACE, false);
  PushText("\xC3\xA9");
  PushKey(SDLK_RETURN, true);
  PushKey(SDLK_ESCAPE, true);
  PushKey(SDLK_VOLUMEUP, true);  // no virtual key: not delivered
  PushWindow(SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(clicks, 2);
  const std::vector<std::pair<TKey, char16_t>> expected{
      {vk::Space, u' '}, {0, u'\u00E9'}, {vk::Return, 0}, {vk::Escape, 0}};
  EXPECT_EQ(keys, expected);
}

TEST_F(SdlLoop, FirstFrameIsPaintedIntoTheWindowSurface) {
  Uint32 inside = 0, outside = 0;
  TSdlEnvironment::Platform->OnFramePresented = [&](double) {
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
  PushWindow(SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(seen, (TSizeF{320, 240}));
}

TEST_F(SdlLoop, AnimationKeepsTheLoopTickingUntilItFinishes) {
  auto* fade = new TFloatAnimation(Form->Rect);
  fade->SetParent(Form->Rect);
  fade->SetPropertyName("Opacity");
  fade->SetStartValue(1);
  fade->SetStopValue(0);
  fade->SetDuration(0.05f);
  int frames = 0;
  TSdlEnvironment::Platform->OnFramePresented = [&](double) { ++frames; };
  // The loop must wake for frames by itself: nothing else arrives.
  fade->OnFinish = [this](TElement*) { Form->Close(); };
  Form->Button->OnClick = [fade](TElement*) { fade->Start(); };
  PushClick(140, 35);
  Application().Run();
  EXPECT_GE(frames, 2);  // the start value, then at least the stop value
}

TEST_F(SdlLoop, VirtualKeyboardServiceExistsOnlyWithAScreenKeyboard) {
  const bool offered =
      TPlatformServices::Current().GetPlatformService<IFMXVirtualKeyboardService>() != nullptr;
  EXPECT_EQ(offered, SDL_HasScreenKeyboardSupport() == SDL_TRUE);
}

}  // namespace
}  // namespace ui::sdl
