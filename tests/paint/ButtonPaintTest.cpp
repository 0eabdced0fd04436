/*
 * Checks how a tinted button paints on the shared headless form: its face colour at 1x and 2x, its
 * rounded corners, its caption, its hover and press shading, and its focus ring. SetUp shows the
 * form and places a 160 x 44 button at (20, 20), so the face spans x 20 to 180 and y 20 to 64.
 */
#include "tests/paint/PaintFixture.h"

using namespace ui;
using painttest::ColorNear;

namespace {

constexpr TAlphaColor kTint = 0xFF007BFF;

class ButtonPaint : public painttest::PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    Form->Show();
    Button = Add<TButton>(Form, 20, 20, 160, 44);
    Button->SetTintColor(kTint);
    Button->SetText(u"OK");
  }

  // A pixel of the face away from the caption and the focus ring.
  TAlphaColor Face(float AScale = 1) {
    return paint::RenderForm(*Form, AScale).PixelAt(30, 42);
  }

  TButton* Button = nullptr;
};

}  // namespace

TEST_F(ButtonPaint, FaceIsTheTintColour) {
  EXPECT_EQ(Face(), kTint);
  EXPECT_EQ(Face(2), kTint);
  const auto image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(19, 42), painttest::kFormFill);
  // (20, 20) is the button's exact top-left corner, which rounding leaves outside the face.
  EXPECT_NE(image.Pixel(20, 20), kTint) << "corners are rounded";
}

TEST_F(ButtonPaint, CaptionIsDrawnInsideTheFace) {
  const auto image = paint::RenderForm(*Form);
  painttest::Dump(image, "button");
  int light = 0;
  for (int y = 20; y < 64; ++y)
    for (int x = 20; x < 180; ++x)
      if (((image.Pixel(x, y) >> 16) & 0xFF) > 0xC0) ++light;  // white on blue
  EXPECT_GT(light, 10);
}

TEST_F(ButtonPaint, HoverLightensAndPressDarkensTheFace) {
  auto luminance = [](TAlphaColor c) {
    // Sums R, G and B; for the tint that is 0x00 + 0x7B + 0xFF = 378.
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
  };
  const TAlphaColor rest = Face();
  Platform.MouseMove(*Form, 100, 40);
  ASSERT_TRUE(Button->IsMouseOver());
  const TAlphaColor hover = Face();
  Platform.MouseDown(*Form, 100, 40);
  const TAlphaColor pressed = Face();
  EXPECT_GT(luminance(hover), luminance(rest));
  EXPECT_LT(luminance(pressed), luminance(rest));
  Platform.MouseUp(*Form, 100, 40);
  // (5, 5) is outside the button, so hover ends and the face should return to its resting colour.
  Platform.MouseMove(*Form, 5, 5);
  EXPECT_EQ(Face(), rest);
}

TEST_F(ButtonPaint, KeyboardFocusShowsARing) {
  Button->SetFocus();
  ASSERT_TRUE(Button->IsFocused());
  const auto image = paint::RenderForm(*Form);
  // The ring runs 2.5 units inside the edge, one unit wide.
  EXPECT_FALSE(ColorNear(image.Pixel(22, 42), kTint, 30));
  EXPECT_EQ(image.Pixel(30, 42), kTint);
}
