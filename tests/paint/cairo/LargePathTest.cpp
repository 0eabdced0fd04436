// Path work bounded by what can show: a path of any number of points costs
// a frame what its size on the screen needs, and the masks kept between
// frames stay within their bytes.
#include <cmath>
#include <random>
#include <string>

#include "tests/paint/PaintFixture.h"
#include "ui/cairo/CairoCanvas.h"
#include "ui/cairo/MaskCache.h"
#include "ui/cairo/ReducedPaths.h"

using namespace ui;

namespace {

// A random walk of small relative steps, as machine-written data is.
std::string Walk(std::size_t APoints) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> step(-9, 9);
  std::string d = "M480 480l";
  for (std::size_t i = 0; i < APoints; ++i)
    d += std::to_string(step(random)) + " " + std::to_string(step(random)) + " ";
  return d + "Z";
}

// A circle of radius 400 round (480, 480) as a polygon of APoints corners.
std::string Circle(int APoints) {
  std::string d;
  char piece[48];
  for (int i = 0; i < APoints; ++i) {
    const double a = 6.283185307179586 * i / APoints;
    std::snprintf(piece, sizeof piece, "%c%.3f %.3f", i ? 'L' : 'M', 480 + 400 * std::cos(a),
                  480 + 400 * std::sin(a));
    d += piece;
  }
  return d + "Z";
}

class LargePath : public painttest::PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    Form->SetClientSize(240, 240);
    Path = Add<TPath>(Form, 5, 5, 110, 110);
    Path->SetFillColor(0xFF17A2B8);
  }
  TPath* Path = nullptr;
};

}  // namespace

// As the dialog's icon grows, every frame has a new size: each hands Cairo
// at most the budget of points for the fill and for the outline, however
// many the path has.
TEST_F(LargePath, AGrowingHugePathDrawsABoundedNumberOfPoints) {
  ASSERT_TRUE(Path->SetData(Walk(200'000)));
  ASSERT_GT(Path->Data().Points().size(), 20 * paint::TReducedPaths::kMaxPoints);
  for (float scale : {1.0f, 2.0f})
    for (float size : {0.5f, 1.7f, 3.4f, 7.0f, 13.8f, 27.5f, 55.0f, 87.3f, 110.0f}) {
      SCOPED_TRACE(testing::Message() << size << " at " << scale);
      Path->SetSize(size, size);
      const std::size_t before = paint::TCairoCanvas::PathPointsDrawn();
      const paint::TBitmap image = paint::RenderForm(*Form, scale);
      EXPECT_LE(paint::TCairoCanvas::PathPointsDrawn() - before, 2 * paint::TReducedPaths::kMaxPoints);
      if (size >= 27) {
        EXPECT_NE(image.PixelAt(5 + size / 2, 5 + size / 2), painttest::kFormFill);
      }
    }
}

// Reduced for its size, a dense outline shows as drawn whole: a circle of
// 60,000 corners against one of 6,000, which Cairo draws whole.
TEST_F(LargePath, AReducedPathKeepsItsShape) {
  Path->SetStrokeKind(TBrushKind::None);
  auto* whole = Add<TPath>(Form, 125, 5, 110, 110);
  whole->SetFillColor(0xFF17A2B8);
  whole->SetStrokeKind(TBrushKind::None);
  ASSERT_TRUE(Path->SetData(Circle(60'000)));
  ASSERT_TRUE(whole->SetData(Circle(6'000)));
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const paint::TBitmap image = paint::RenderForm(*Form, scale);
    int differ = 0, worst = 0;
    const int side = static_cast<int>(110 * scale), offset = static_cast<int>(120 * scale);
    const int x0 = static_cast<int>(5 * scale), y0 = static_cast<int>(5 * scale);
    for (int y = y0; y < y0 + side; ++y)
      for (int x = x0; x < x0 + side; ++x) {
        const int d = painttest::ColorDistance(image.Pixel(x, y), image.Pixel(x + offset, y));
        differ += d > 2;
        worst = std::max(worst, d);
      }
    // At most a few edge pixels, by a few levels.
    EXPECT_LT(differ, side / 4);
    EXPECT_LE(worst, 8);
  }
}

// Masks of many sizes (a growth, resizes) never hold more than the
// cache's bytes, oldest first out.
TEST_F(LargePath, TheMaskCacheStaysWithinItsBytes) {
  ASSERT_TRUE(Path->SetData(Circle(64)));
  auto& cache = paint::TMaskCache::Instance();
  for (int i = 0; i < 40; ++i) {
    Path->SetBounds(0, 0, 200 + i, 200 + i);
    // Two masks of 400 x 400 device pixels and more, kept once asked for
    // a second time.
    for (int frame = 0; frame < 2; ++frame) {
      paint::RenderForm(*Form, 2);
      ASSERT_LE(cache.Bytes(), paint::TMaskCache::kMaxBytes) << i;
    }
  }
  EXPECT_GT(cache.Bytes(), paint::TMaskCache::kMaxBytes / 2);  // it is used, not emptied
}

// A path growing frame by frame (an icon while its dialog opens) makes
// masks that are used once: they do not push the ones that are used
// every frame out of the cache, and the last, asked for again, is kept.
TEST_F(LargePath, AGrowingPathsMasksAreNotKept) {
  ASSERT_TRUE(Path->SetData(Circle(64)));
  auto& cache = paint::TMaskCache::Instance();
  cache.Clear();
  const paint::TBitmap first = paint::RenderForm(*Form, 1);
  const std::size_t kept = cache.Count();  // the first size's masks
  for (int i = 1; i <= 30; ++i) {
    Path->SetBounds(5, 5, 110 + i, 110 + i);
    paint::RenderForm(*Form, 1);
    ASSERT_EQ(cache.Count(), kept) << i;
  }
  const paint::TBitmap last = paint::RenderForm(*Form, 1);
  EXPECT_EQ(cache.Count(), 2 * kept);
  // Made in the scratch surface or cached, the masks paint the same.
  cache.Clear();
  EXPECT_EQ(paint::RenderForm(*Form, 1).Pixels, last.Pixels);
  Path->SetBounds(5, 5, 110, 110);
  EXPECT_EQ(paint::RenderForm(*Form, 1).Pixels, first.Pixels);
}
