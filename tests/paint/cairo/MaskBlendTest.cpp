// The painter composites the alpha masks of icons and text itself. It must
// leave every byte as cairo_mask_surface leaves it, and leave to Cairo
// what it cannot do so.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ui/cairo/Blend.h"

namespace {

constexpr int kWidth = 61, kHeight = 47;

struct TCase {
  cairo_format_t Format;
  int MaskWidth, MaskHeight;
  int X, Y;                // where the mask goes, in device pixels
  double Red, Green, Blue, Alpha;
  bool Clip;               // a device clip of whole pixels
  unsigned Seed;
};

// A patterned target and a mask of every kind of coverage (none, whole,
// and between, in runs and alone).
struct TScene {
  std::vector<std::uint32_t> Pixels;
  cairo_surface_t* Mask = nullptr;

  explicit TScene(const TCase& ACase) : Pixels(kWidth * kHeight) {
    std::mt19937 random(ACase.Seed);
    for (std::uint32_t& p : Pixels) {
      const std::uint32_t a = ACase.Format == CAIRO_FORMAT_ARGB32 ? random() % 256 : 255;
      // Premultiplied: no channel above alpha.
      p = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
    }
    Mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ACase.MaskWidth, ACase.MaskHeight);
    unsigned char* data = cairo_image_surface_get_data(Mask);
    const int stride = cairo_image_surface_get_stride(Mask);
    for (int y = 0; y < ACase.MaskHeight; ++y)
      for (int x = 0; x < ACase.MaskWidth; ++x) {
        const unsigned kind = random() % 4;
        data[y * stride + x] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned char>(random());
      }
    cairo_surface_mark_dirty(Mask);
  }
  ~TScene() { cairo_surface_destroy(Mask); }

  // Composites the mask through the canvas's blend or through Cairo;
  // returns whether the canvas did it.
  bool Paint(const TCase& ACase, bool AOwn, bool AUnalignedClip = false) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(Pixels.data()), ACase.Format, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    if (ACase.Clip) {
      cairo_rectangle(cr, 5, 3, 40, 30);
      cairo_clip(cr);
    }
    if (AUnalignedClip) {
      cairo_rectangle(cr, 2.5, 1.25, 30, 20);
      cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, ACase.Red, ACase.Green, ACase.Blue, ACase.Alpha);
    const bool own = AOwn && ui::paint::BlendMask(cr, Mask, ACase.X, ACase.Y);
    if (!own) cairo_mask_surface(cr, Mask, ACase.X, ACase.Y);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return own;
  }
};

}  // namespace

TEST(MaskBlend, MatchesCairosMaskByteForByte) {
  std::mt19937 random(5);
  auto unit = [&] { return std::uniform_real_distribution<double>(0, 1)(random); };
  std::vector<TCase> cases = {
      // An icon inside the surface, opaque and fading; text at an edge.
      {CAIRO_FORMAT_RGB24, 20, 18, 10, 12, 0.2, 0.6, 0.4, 1, false, 1},
      {CAIRO_FORMAT_RGB24, 20, 18, 10, 12, 0.2, 0.6, 0.4, 0.37, false, 2},
      {CAIRO_FORMAT_ARGB32, 33, 9, -4, 40, 0, 0, 0, 0.8, false, 3},
      // Cut by the clip, and by the surface on every side.
      {CAIRO_FORMAT_ARGB32, 50, 40, 0, 0, 1, 1, 1, 0.5, true, 4},
      {CAIRO_FORMAT_RGB24, 80, 70, -10, -12, 0.9, 0.1, 0.3, 1, false, 5},
      // Wholly outside.
      {CAIRO_FORMAT_RGB24, 8, 8, 70, 10, 1, 0, 0, 1, false, 6},
  };
  for (unsigned i = 0; i < 200; ++i)
    cases.push_back({i % 2 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, 1 + static_cast<int>(random() % 40),
                     1 + static_cast<int>(random() % 30), static_cast<int>(random() % 80) - 15,
                     static_cast<int>(random() % 60) - 10, unit(), unit(), unit(),
                     i % 3 == 0 ? 1.0 : unit(), i % 4 == 1, 100 + i});
  for (const TCase& c : cases) {
    TScene expected(c), actual(c);
    expected.Paint(c, false);
    ASSERT_TRUE(actual.Paint(c, true));
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < expected.Pixels.size(); ++i)
      if (expected.Pixels[i] != actual.Pixels[i] && differing++ == 0) first = static_cast<int>(i);
    EXPECT_EQ(differing, 0) << "seed " << c.Seed << ": first at " << first % kWidth << ","
                            << first / kWidth;
  }
}

TEST(MaskBlend, LeavesToCairoWhatItCannotMatch) {
  const TCase c{CAIRO_FORMAT_ARGB32, 20, 18, 10, 12, 0.2, 0.6, 0.4, 0.5, false, 9};
  TScene scene(c);
  const std::vector<std::uint32_t> before = scene.Pixels;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(scene.Pixels.data()), c.Format, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0.2, 0.6, 0.4, 0.5);
  // A clip cutting pixels, another operator, a mask at a fraction of a pixel.
  cairo_rectangle(cr, 2.5, 1.25, 30, 20);
  cairo_clip(cr);
  EXPECT_FALSE(ui::paint::BlendMask(cr, scene.Mask, 10, 12));
  cairo_reset_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  EXPECT_FALSE(ui::paint::BlendMask(cr, scene.Mask, 10, 12));
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  EXPECT_FALSE(ui::paint::BlendMask(cr, scene.Mask, 10.5, 12));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(scene.Pixels, before);
}
