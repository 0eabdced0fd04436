// Probes the dialog pixel tests share: a colour's channels, and where a
// caption's ink lies on its button. Renders are kept for looking at by eye
// with painttest::Dump (LUMORA_PAINT_PNG).
#pragma once

#include <algorithm>
#include <cmath>

#include "tests/paint/PaintFixture.h"
#include "ui/core/Geometry.h"
#include "ui/paint/Painter.h"

namespace dialog_test {

using painttest::Dump;

inline int Channel(ui::TAlphaColor AColor, int AShift) { return static_cast<int>((AColor >> AShift) & 0xFF); }

// Extent (in units) of the pale pixels a caption puts on its blue button,
// and how many there are: searched a unit inside the button's edges (where
// the card may show through their pixels), clear of its rounded corners
// (ACorner units each way), counting a pixel whose red reaches AThreshold
// (the blue's red is 0).
struct TInk {
  float Left = 1e9f, Top = 1e9f, Right = -1e9f, Bottom = -1e9f;
  int Pixels = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
};
inline TInk CaptionInk(const ui::paint::TBitmap& ABitmap, const ui::TRectF& AButton, float ACorner,
                       int AThreshold) {
  TInk ink;
  const float s = ABitmap.Scale;
  const ui::TRectF in{AButton.Left + 1, AButton.Top + 1, AButton.Right - 1, AButton.Bottom - 1};
  const int x0 = static_cast<int>(std::ceil(in.Left * s)), x1 = static_cast<int>(in.Right * s);
  const int y0 = static_cast<int>(std::ceil(in.Top * s)), y1 = static_cast<int>(in.Bottom * s);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const bool cornerX = x / s < AButton.Left + ACorner || (x + 1) / s > AButton.Right - ACorner;
      const bool cornerY = y / s < AButton.Top + ACorner || (y + 1) / s > AButton.Bottom - ACorner;
      if (cornerX && cornerY) continue;
      if (Channel(ABitmap.Pixel(x, y), 16) >= AThreshold) {
        ink.Left = std::min(ink.Left, x / s);
        ink.Top = std::min(ink.Top, y / s);
        ink.Right = std::max(ink.Right, (x + 1) / s);
        ink.Bottom = std::max(ink.Bottom, (y + 1) / s);
        ++ink.Pixels;
      }
    }
  return ink;
}

}  // namespace dialog_test
