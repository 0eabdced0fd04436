// The canvas fills plain rectangles with its own fast path (whole pixels
// blended directly, the fractional rim through Cairo). It must leave every
// byte as Cairo's own antialiased fill of the same rectangle would.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ui/cairo/CairoCanvas.h"

using namespace ui;

namespace {

struct TCase {
  const char* Name;
  cairo_format_t Format;
  double Scale;
  float Dx, Dy;        // canvas translation
  TRectF Rect;         // filled, in local units
  TAlphaColor Color;
  float Opacity;
  TRectF UserClip;     // IntersectClip in local units; empty for none
  bool DeviceClip;     // an integer device clip set before the canvas, as the painter does
  bool Group;          // drawn into a pushed group
  float UserScale = 1; // canvas Scale after the translation (a scaled control)
  float Radius = 0;    // of all four corners
};

constexpr int kWidth = 90, kHeight = 70;

// Paints the case into a patterned surface, either through the canvas or
// with Cairo's plain rectangle fill, and returns the bytes.
std::vector<std::uint32_t> Paint(const TCase& ACase, bool AThroughCanvas) {
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t a = ACase.Format == CAIRO_FORMAT_ARGB32 ? (i * 7) % 256 : 255;
    const std::uint32_t c = (i * 37) % (a + 1);  // premultiplied: no channel above alpha
    pixels[i] = a << 24 | c << 16 | ((i * 11) % (a + 1)) << 8 | (a - c);
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels.data()), ACase.Format, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  if (ACase.DeviceClip) {
    cairo_rectangle(cr, 7, 5, 60, 50);
    cairo_clip(cr);
  } else if (ACase.Radius > 0) {
    // The painter always sets a clip of whole pixels, the surface at least.
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    cairo_clip(cr);
  }
  if (ACase.Group) cairo_push_group(cr);
  cairo_scale(cr, ACase.Scale, ACase.Scale);
  if (AThroughCanvas) {
    paint::TCairoCanvas canvas(cr, static_cast<float>(ACase.Scale),
                               {0, 0, static_cast<float>(kWidth / ACase.Scale),
                                static_cast<float>(kHeight / ACase.Scale)});
    canvas.Translate(ACase.Dx, ACase.Dy);
    if (ACase.UserScale != 1) canvas.Scale(ACase.UserScale);
    if (!ACase.UserClip.IsEmpty()) canvas.IntersectClip(ACase.UserClip);
    canvas.FillRect(ACase.Rect, ACase.Radius, ACase.Radius, TCorner::All, ACase.Color, ACase.Opacity);
  } else {
    cairo_translate(cr, ACase.Dx, ACase.Dy);
    cairo_scale(cr, ACase.UserScale, ACase.UserScale);
    const TRectF& c = ACase.UserClip;
    if (!c.IsEmpty()) {
      cairo_rectangle(cr, c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
      cairo_clip(cr);
    }
    const TRectF& r = ACase.Rect;
    if (ACase.Radius > 0)
      paint::TCairoCanvas::RoundedRectPath(cr, r, ACase.Radius, ACase.Radius, TCorner::All);
    else
      cairo_rectangle(cr, r.Left, r.Top, static_cast<double>(r.Right) - r.Left,
                      static_cast<double>(r.Bottom) - r.Top);
    const TAlphaColor k = ACase.Color;
    cairo_set_source_rgba(cr, ((k >> 16) & 0xFF) / 255.0, ((k >> 8) & 0xFF) / 255.0,
                          (k & 0xFF) / 255.0, ((k >> 24) & 0xFF) / 255.0 * ACase.Opacity);
    cairo_fill(cr);
  }
  if (ACase.Group) {
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

void ExpectSameBytes(const TCase& ACase) {
  const auto expected = Paint(ACase, false);
  const auto actual = Paint(ACase, true);
  int differing = 0, first = -1;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i] && differing++ == 0) first = static_cast<int>(i);
  EXPECT_EQ(differing, 0) << ACase.Name << ": first at " << first % kWidth << "," << first / kWidth;
}

}  // namespace

TEST(RectFill, MatchesCairosFillByteForByte) {
  constexpr auto A = CAIRO_FORMAT_ARGB32;
  constexpr auto X = CAIRO_FORMAT_RGB24;
  const TRectF none{};
  const TCase cases[] = {
      // The dialog's backdrop: a translucent black fill inset by half a stroke.
      {"backdrop 1x", X, 1, 0, 0, {0.5f, 0.5f, 89.5f, 69.5f}, 0xFF000000, 0.7f, none, false, false},
      {"backdrop 2x", X, 2, 0, 0, {0.5f, 0.5f, 44.5f, 34.5f}, 0xFF000000, 0.35f, none, false, false},
      {"backdrop 1.5x", A, 1.5, 0, 0, {0.5f, 0.5f, 59.5f, 46.5f}, 0xFF000000, 0.7f, none, false, false},
      {"fractional offset", A, 1.25, 3.3f, 2.7f, {1.1f, 0.9f, 50.3f, 40.6f}, 0x80C03060, 0.9f, none, false, false},
      {"opaque colour", X, 1, 0.25f, 0, {2.5f, 3.75f, 70.25f, 60.5f}, 0xFF3366CC, 1, none, false, false},
      {"faint colour", A, 1, 0, 0.5f, {2.5f, 3.5f, 70.5f, 60.5f}, 0x03FFFFFF, 0.5f, none, false, false},
      {"off the surface", A, 2, -5, -3, {-10.5f, -4.5f, 60.5f, 50.5f}, 0xC0102030, 0.6f, none, false, false},
      {"device clip", X, 1, 0, 0, {0.5f, 0.5f, 89.5f, 69.5f}, 0xFF000000, 0.5f, none, true, false},
      {"aligned user clip", A, 2, 1, 1, {0.25f, 0.25f, 40.75f, 30.75f}, 0xFF000000, 0.5f, {3, 2, 30, 25}, false, false},
      {"fractional user clip", A, 1, 0, 0, {0.5f, 0.5f, 80.5f, 60.5f}, 0xFF204060, 0.8f, {3.3f, 2.6f, 70.2f, 50.7f}, false, false},
      {"thinner than a pixel", X, 1, 0, 0, {10.2f, 5.5f, 10.9f, 60.5f}, 0xFF000000, 0.7f, none, false, false},
      {"into a group", A, 1, 0, 0, {0.5f, 0.5f, 80.5f, 60.5f}, 0xFF000000, 0.7f, none, true, true},
      // Inside a scaled control (a card shrunk into a small window).
      {"scaled down", X, 1, 8, 18.5f, {0, 0, 280, 400}, 0xFFFFFFFF, 0.8f, none, false, false, 0.21f},
      {"scaled down 2x", A, 2, 3.3f, 2.1f, {10, 325, 265, 375}, 0xFF007BFF, 1, none, true, false, 0.657f},
      {"scaled, clipped", A, 1.5, 1, 1, {0.5f, 0.5f, 100.5f, 80.5f}, 0xFF204060, 0.8f, {3, 2, 60, 50}, false, false, 0.5f},
      {"scaled up", X, 1, 0.25f, 0.5f, {1, 1, 30, 20}, 0xFF3366CC, 1, none, false, false, 2.5f},
  };
  for (const TCase& c : cases) ExpectSameBytes(c);

  // Edges on every 1/256 phase cairo can tell apart.
  std::mt19937 rng(7);
  auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
  const double scales[] = {1, 1.25, 1.5, 2, 3};
  for (int i = 0; i < 300; ++i) {
    const float l = unit() * 30 - 5, t = unit() * 30 - 5;
    const float cl = unit() * 20, ct = unit() * 20;
    const TRectF clip = i % 4 == 1 ? TRectF{cl, ct, cl + unit() * 40, ct + unit() * 30} : none;
    const TCase c{"random",   i % 2 ? A : X,
                  scales[i % 5], unit() * 4, unit() * 4,
                  {l, t, l + unit() * 50, t + unit() * 40},
                  static_cast<TAlphaColor>(rng()), unit(), clip, i % 3 == 0, false,
                  i % 7 == 3 ? 0.2f + unit() : 1};
    ExpectSameBytes(c);
  }
}

// Rounded rectangles take the same path for the whole pixels between their
// corners; the corners and the fractional sides stay Cairo's.
TEST(RectFill, RoundedMatchesCairosFillByteForByte) {
  constexpr auto A = CAIRO_FORMAT_ARGB32;
  constexpr auto X = CAIRO_FORMAT_RGB24;
  const TRectF none{};
  const TCase cases[] = {
      // The dialog's card half a pixel off the grid, fading in, and a button.
      {"card fading", X, 1, 0, 0, {1.5f, 2, 81.5f, 66}, 0xFFFFFFFF, 0.55f, none, false, false, 1, 6},
      {"card open", X, 1, 0, 0, {1.5f, 2, 81.5f, 66}, 0xFFFFFFFF, 1, none, false, false, 1, 6},
      // Opaque to Cairo (its alpha rounds to 255) though not quite 1.
      {"card all but open", X, 1, 0, 0, {1.5f, 2, 81.5f, 66}, 0xFFFFFFFF, 0.9975f, none, false, false, 1, 6},
      {"button 2x", A, 2, 0.5f, 0, {2.25f, 3, 40.75f, 28}, 0xFF007BFF, 0.8f, none, false, false, 1, 4},
      {"button clipped", X, 1, 0, 0, {2.5f, 3, 80.5f, 50}, 0xFF007BFF, 1, none, true, false, 1, 4},
      {"user clip", A, 1.5, 0, 0, {0.5f, 0.5f, 55.5f, 44.5f}, 0xC0204060, 0.8f, {3, 2, 40, 30}, false, false, 1, 8},
      {"scaled card", X, 1, 8, 18.5f, {0, 0, 280, 200}, 0xFFFFFFFF, 0.8f, none, false, false, 0.21f, 6},
      {"scaled button 2x", A, 2, 3.3f, 2.1f, {10, 5, 120, 45}, 0xFF007BFF, 0.7f, none, true, false, 0.657f, 4},
      {"radius past half", A, 1, 0, 0, {5.3f, 4.6f, 40.2f, 30.1f}, 0xFF336699, 0.9f, none, false, false, 1, 40},
  };
  for (const TCase& c : cases) ExpectSameBytes(c);

  std::mt19937 rng(11);
  auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
  const double scales[] = {1, 1.25, 1.5, 2, 3};
  for (int i = 0; i < 300; ++i) {
    const float l = unit() * 30 - 5, t = unit() * 30 - 5;
    TCase c{"random rounded", i % 2 ? A : X,
                  scales[i % 5], unit() * 4, unit() * 4,
                  {l, t, l + 10 + unit() * 50, t + 10 + unit() * 40},
                  static_cast<TAlphaColor>(rng()), unit(), none, i % 3 == 0, false, 1, 0.5f + unit() * 12};
    ExpectSameBytes(c);
    // The same outline opaque: Cairo blends its edge spans with a rounding
    // of its own.
    c.Color |= 0xFF000000;
    c.Opacity = 1;
    ExpectSameBytes(c);
  }
}
