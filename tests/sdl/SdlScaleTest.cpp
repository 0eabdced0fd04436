// The SDL host at the desktop's scale, where SDL scales nothing itself (its
// offscreen driver here, X11 on a desktop): the scale LUMORA_SCALE gives
// (run once for each of 1.25, 1.5 and 2) sizes the window, paints it and
// maps the pointer. No display is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/sdl/SdlTestSupport.h"
#include "ui/core/DesktopScale.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui::sdl {
namespace {

using ui::test::kRed;

class SdlScale : public test::SdlFormFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ScaleOverride().has_value()) << "run with LUMORA_SCALE set";
    Scale = *ScaleOverride();
    SdlFormFixture::SetUp();
  }
  // The window's pixels for a length in units: whole pixels the form
  // covers completely.
  int Pixels(float AUnits) const { return static_cast<int>(std::floor(AUnits * Scale + 0.01f)); }

  float Scale = 1;
};

TEST_F(SdlScale, TheWindowIsTheFormsUnitsTimesTheScaleInPixels) {
  int w = 0, h = 0;
  SDL_GetWindowSize(Window, &w, &h);
  EXPECT_EQ(w, Pixels(200));
  EXPECT_EQ(h, Pixels(100));
  EXPECT_FLOAT_EQ(Form->Host()->Scale(), Scale);
  int x = 0, y = 0;
  SDL_GetWindowPosition(Window, &x, &y);
  EXPECT_FLOAT_EQ(Form->Host()->ClientOrigin().X, static_cast<float>(x) / Scale);
  EXPECT_FLOAT_EQ(Form->Host()->ClientOrigin().Y, static_cast<float>(y) / Scale);
  // Sizes set in units become pixels.
  Form->SetClientSize(400, 250);
  SDL_GetWindowSize(Window, &w, &h);
  EXPECT_EQ(w, Pixels(400));
  EXPECT_EQ(h, Pixels(250));
}

TEST_F(SdlScale, TheFrameIsPaintedAtTheScaleWithTheEdgesWhereTheScalePutsThem) {
  // The rectangle spans units 10 to 60: the pixels wholly inside are red,
  // the pixels wholly outside white, whatever the scale.
  const int first = static_cast<int>(std::ceil(10 * Scale));
  const int last = static_cast<int>(std::floor(60 * Scale)) - 1;
  std::vector<Uint32> seen;
  int width = 0;
  test::Platform().OnFramePresented = [&](double) {
    // Read while the window lives: Run frees the forms when it ends.
    SDL_Surface* s = SDL_GetWindowSurface(Window);
    ASSERT_NE(s, nullptr);
    width = s->w;
    auto at = [s](int x, int y) {
      return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
    };
    // The last: the form covers the window to its last pixel.
    seen = {at(first, first), at(last, last), at(first - 2, first + 5), at(last + 2, first + 5),
            at(s->w - 1, s->h - 1)};
    Application().Terminate();
  };
  Application().Run();
  EXPECT_EQ(width, Pixels(200));
  const Uint32 red = kRed & 0xFFFFFF, white = 0xFFFFFF;
  EXPECT_EQ(seen, (std::vector<Uint32>{red, red, white, white, white}));
}

TEST_F(SdlScale, PointerPixelsBecomeUnits) {
  int clicks = 0;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  // The button spans units 100 to 180: pixels just outside it miss, those
  // just inside hit.
  const int left = static_cast<int>(std::ceil(100 * Scale));
  test::PushClick(Id, left - 2, static_cast<int>(35 * Scale));
  test::PushClick(Id, left + 1, static_cast<int>(35 * Scale));
  test::PushClick(Id, static_cast<int>(179 * Scale), static_cast<int>(49 * Scale));
  test::PushClick(Id, static_cast<int>(181 * Scale), static_cast<int>(35 * Scale));
  test::PushWindowEvent(Id, SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_EQ(clicks, 2);
}

TEST_F(SdlScale, TheSystemResizingTheWindowResizesTheFormInUnits) {
  TSizeF seen;
  int w = 0, h = 0;
  Form->OnResize = [&](TElement*) {
    seen = {Form->ClientWidth(), Form->ClientHeight()};
    SDL_GetWindowSize(Window, &w, &h);
  };
  SDL_SetWindowSize(Window, 400, 300);
  test::PushWindowEvent(Id, SDL_WINDOWEVENT_CLOSE);
  Application().Run();
  EXPECT_FLOAT_EQ(seen.Width, 400 / Scale);
  EXPECT_FLOAT_EQ(seen.Height, 300 / Scale);
  EXPECT_EQ(w, 400);  // and the window keeps the size the system gave it
  EXPECT_EQ(h, 300);
}

}  // namespace
}  // namespace ui::sdl
