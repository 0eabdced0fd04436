#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/paint/PaintFixture.h"

using namespace ui;
using painttest::ColorNear;
using painttest::kFormFill;

namespace {

constexpr TAlphaColor kRed = 0xFFD02020;
constexpr TAlphaColor kBlue = 0xFF2040C0;

class ShapePaint : public painttest::PaintFixture {};

}  // namespace

TEST_F(ShapePaint, FormBackgroundFillsEveryPixel) {
  const auto image = paint::RenderForm(*Form);
  ASSERT_EQ(image.Width, 200);
  ASSERT_EQ(image.Height, 150);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {199, 0}, {0, 149}, {199, 149}, {100, 75}})
    EXPECT_EQ(image.Pixel(x, y), kFormFill) << x << "," << y;
}

TEST_F(ShapePaint, RoundedRectangleLeavesItsCornersToTheBackground) {
  auto* r = AddRect(Form, 10, 10, 60, 40, kRed);
  r->SetXRadius(10);
  r->SetYRadius(10);
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const auto image = paint::RenderForm(*Form, scale);
    painttest::Dump(image, "rounded-" + std::to_string(static_cast<int>(scale)));
    EXPECT_EQ(image.PixelAt(10.2f, 10.2f), kFormFill);  // the corner itself
    EXPECT_EQ(image.PixelAt(69.8f, 49.8f), kFormFill);
    EXPECT_EQ(image.PixelAt(14.5f, 14.5f), kRed);       // just inside the arc
    EXPECT_EQ(image.PixelAt(10.2f, 30), kRed);          // straight edges are full
    EXPECT_EQ(image.PixelAt(40, 10.2f), kRed);
    EXPECT_EQ(image.PixelAt(9.5f, 30), kFormFill);      // nothing outside the bounds
    EXPECT_EQ(image.PixelAt(70.5f, 30), kFormFill);
  }
}

TEST_F(ShapePaint, CornerRadiiAreEllipticalClampedAndPerCorner) {
  // Wide, flat corners: 20 across, 5 down.
  auto* flat = AddRect(Form, 10, 10, 60, 40, kRed);
  flat->SetXRadius(20);
  flat->SetYRadius(5);
  // Radii beyond half the side make an ellipse, not a bow-tie.
  auto* huge = AddRect(Form, 100, 10, 60, 40, kBlue);
  huge->SetXRadius(500);
  huge->SetYRadius(500);
  // Only the top-left corner rounded.
  auto* one = AddRect(Form, 10, 80, 60, 40, kRed);
  one->SetXRadius(10);
  one->SetYRadius(10);
  one->SetCorners(TCorner::TopLeft);
  const auto image = paint::RenderForm(*Form);
  painttest::Dump(image, "radii");

  EXPECT_EQ(image.Pixel(13, 10), kFormFill);  // inside a 5-unit circle, outside the 20 x 5 ellipse
  EXPECT_EQ(image.Pixel(30, 10), kRed);       // the top edge starts where the ellipse ends
  EXPECT_EQ(image.Pixel(10, 15), kRed);       // the left edge starts 5 down

  EXPECT_EQ(image.Pixel(100, 10), kFormFill);
  EXPECT_EQ(image.Pixel(159, 49), kFormFill);
  EXPECT_EQ(image.Pixel(105, 15), kFormFill);  // ellipse 30 x 20: this lies outside it
  EXPECT_EQ(image.Pixel(130, 11), kBlue);      // near its top ...
  EXPECT_EQ(image.Pixel(101, 30), kBlue);      // ... and left extremes
  EXPECT_EQ(image.Pixel(130, 30), kBlue);

  EXPECT_EQ(image.Pixel(10, 80), kFormFill);
  EXPECT_EQ(image.Pixel(69, 80), kRed);
  EXPECT_EQ(image.Pixel(10, 119), kRed);
  EXPECT_EQ(image.Pixel(69, 119), kRed);
}

TEST_F(ShapePaint, StrokeRunsInsideTheBoundsAndFillKindNoneLeavesTheInside) {
  auto* r = Add<TRectangle>(Form, 20, 20, 40, 40);
  r->SetFillKind(TBrushKind::None);
  r->SetStroke({TBrushKind::Solid, kBlue, 2});
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const auto image = paint::RenderForm(*Form, scale);
    EXPECT_EQ(image.PixelAt(19.5f, 40), kFormFill);
    EXPECT_EQ(image.PixelAt(20.2f, 40), kBlue);
    EXPECT_EQ(image.PixelAt(21.8f, 40), kBlue);
    EXPECT_EQ(image.PixelAt(22.5f, 40), kFormFill);
    EXPECT_EQ(image.PixelAt(40, 59.8f), kBlue);
    EXPECT_EQ(image.PixelAt(40, 40), kFormFill);
    EXPECT_EQ(image.PixelAt(60.2f, 40), kFormFill);
  }
  r->SetStrokeKind(TBrushKind::None);
  EXPECT_EQ(paint::RenderForm(*Form).Pixel(20, 40), kFormFill);
}

TEST_F(ShapePaint, DefaultShapeIsWhiteWithAOneUnitBlackOutline) {
  Add<TRectangle>(Form, 20, 20, 40, 40);
  const auto image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(20, 40), TAlphaColors::Black);
  EXPECT_EQ(image.Pixel(21, 40), TAlphaColors::White);
}

TEST_F(ShapePaint, OpacityCompositesOverWhatIsBeneath) {
  // The dialog's backdrop: black at 0.7 over the window.
  auto* backdrop = AddRect(Form, 0, 0, 200, 150, TAlphaColors::Black);
  backdrop->SetOpacity(0.7f);
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const auto image = paint::RenderForm(*Form, scale);
    EXPECT_TRUE(ColorNear(image.PixelAt(100, 75), 0xFF474848));
    EXPECT_TRUE(ColorNear(image.PixelAt(0, 0), 0xFF474848));
  }
}

TEST_F(ShapePaint, OpacityMultipliesDownTheTree) {
  struct Case {
    float Outer, Inner;
    TAlphaColor Expected;  // black at Outer x Inner over the form fill
  };
  for (const Case& c : {Case{0.5f, 0.5f, 0xFFB2B4B4}, Case{1.0f, 0.7f, 0xFF474848},
                        Case{0.0f, 1.0f, kFormFill}, Case{0.5f, 1.0f, 0xFF777878}}) {
    SCOPED_TRACE(testing::Message() << c.Outer << " x " << c.Inner);
    auto* layer = Add<TLayout>(Form, 10, 10, 100, 100);
    layer->SetOpacity(c.Outer);
    auto* r = AddRect(layer, 10, 10, 50, 50, TAlphaColors::Black);
    r->SetOpacity(c.Inner);
    // A clear card in the layer shows its own opacity is the product too.
    auto* card = AddRect(layer, 70, 10, 20, 20, TAlphaColors::White);
    const auto image = paint::RenderForm(*Form);
    EXPECT_TRUE(ColorNear(image.Pixel(40, 40), c.Expected));
    EXPECT_EQ(image.Pixel(5, 5), kFormFill);
    (void)card;
    delete layer;
  }
}

TEST_F(ShapePaint, ClippedRepaintTouchesOnlyTheClip) {
  auto* left = AddRect(Form, 10, 10, 50, 50, kRed);
  auto* right = AddRect(Form, 100, 10, 50, 50, kRed);
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    left->SetFillColor(kRed);
    right->SetFillColor(kRed);
    auto image = paint::RenderForm(*Form, scale);
    left->SetFillColor(kBlue);
    right->SetFillColor(kBlue);
    const TRectF clip = left->AbsoluteRect();
    paint::PaintForm(*Form, image.Pixels.data(), image.Width, image.Height, image.Width * 4, scale,
                     &clip);
    EXPECT_EQ(image.PixelAt(30, 30), kBlue);
    EXPECT_EQ(image.PixelAt(120, 30), kRed);  // outside the clip: the old frame stays
    EXPECT_EQ(image.PixelAt(5, 5), kFormFill);
  }
}

TEST_F(ShapePaint, ClippedRepaintOfATranslucentFormDoesNotPileUp) {
  Form->SetFill(0x80FF0000);
  auto image = paint::RenderForm(*Form);
  const TAlphaColor once = image.Pixel(50, 50);
  const TRectF clip{40, 40, 60, 60};
  for (int i = 0; i < 3; ++i)
    paint::PaintForm(*Form, image.Pixels.data(), image.Width, image.Height, image.Width * 4, 1,
                     &clip);
  EXPECT_EQ(image.Pixel(50, 50), once);
  EXPECT_TRUE(ColorNear(once, 0x80FF0000));
}

TEST_F(ShapePaint, ChildrenOfAClippingParentStayInside) {
  auto* parent = AddRect(Form, 20, 20, 40, 40, kBlue);
  parent->SetClipChildren(true);
  AddRect(parent, 20, 20, 100, 100, kRed);
  const auto image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(50, 50), kRed);
  EXPECT_EQ(image.Pixel(65, 65), kFormFill);
  EXPECT_EQ(image.Pixel(25, 25), kBlue);
}

TEST_F(ShapePaint, PaintsIntoRgb24WindowPixels) {
  AddRect(Form, 10, 10, 20, 20, kRed);
  std::vector<std::uint32_t> pixels(200 * 150, 0);
  paint::PaintForm(*Form, pixels.data(), 200, 150, 200 * 4, 1, paint::TPixelFormat::RGB24);
  EXPECT_EQ(pixels[15 * 200 + 15] & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(pixels[5 * 200 + 5] & 0xFFFFFF, kFormFill & 0xFFFFFF);
}

TEST_F(ShapePaint, SavesPng) {
  AddRect(Form, 10, 10, 20, 20, kRed);
  const auto image = paint::RenderForm(*Form, 2);
  const std::string path = testing::TempDir() + "paint-save.png";
  ASSERT_TRUE(image.SavePng(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(magic[1], 'P');
  EXPECT_EQ(magic[2], 'N');
  EXPECT_EQ(magic[3], 'G');
  EXPECT_FALSE(paint::TBitmap{}.SavePng(path));
}

// A layer over the whole form with the window beneath it, as a dialog's
// backdrop and card lie over their window: every repaint shows the window
// as it is now, whether the change lies beneath the layer, in it, is the
// form's fill, or is the layer going away; also when only the changed area
// is repainted into the last frame, as a window is.
TEST_F(ShapePaint, WhatLiesBeneathACoveringLayerShowsAsItIsNow) {
  constexpr TAlphaColor kGreen = 0xFF20A040;
  auto* under = AddRect(Form, 10, 10, 50, 50, kRed);
  auto* layer = AddRect(Form, 0, 0, 200, 150, 0x80000000);
  auto* card = AddRect(layer, 100, 10, 50, 50, kBlue);
  // Black at 128/255 over a colour.
  const auto dimmed = [](TAlphaColor AColor) {
    auto channel = [&](int AShift) {
      return static_cast<TAlphaColor>(std::lround(((AColor >> AShift) & 0xFF) * (127.0 / 255)))
             << AShift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
  };
  std::vector<std::uint32_t> frame(200 * 150);
  const auto repaint = [&] {
    const TRectF dirty = Form->TakeDirtyRect();
    paint::PaintForm(*Form, frame.data(), 200, 150, 200 * 4, 1, &dirty);
  };
  const auto shows = [&](TAlphaColor AUnder, TAlphaColor ACard, TAlphaColor AFill) {
    paint::TBitmap shown{200, 150, 1, frame};
    EXPECT_TRUE(ColorNear(shown.Pixel(30, 30), AUnder, 2));
    EXPECT_TRUE(ColorNear(shown.Pixel(120, 30), ACard, 0));
    EXPECT_TRUE(ColorNear(shown.Pixel(180, 120), AFill, 2));
    const paint::TBitmap whole = paint::RenderForm(*Form);
    EXPECT_EQ(whole.Pixels, shown.Pixels) << "a whole frame shows the same";
  };
  repaint();
  shows(dimmed(kRed), kBlue, dimmed(kFormFill));
  card->SetFillColor(kGreen);
  repaint();
  shows(dimmed(kRed), kGreen, dimmed(kFormFill));
  under->SetFillColor(kBlue);
  repaint();
  shows(dimmed(kBlue), kGreen, dimmed(kFormFill));
  Form->SetFill(TAlphaColors::White);
  repaint();
  shows(dimmed(kBlue), kGreen, dimmed(TAlphaColors::White));
  delete layer;
  repaint();
  shows(kBlue, TAlphaColors::White, TAlphaColors::White);
}
