// The part of the painter interface that needs no graphics library: the
// image type and rendering a whole form into one. Every painter compiles
// it in.
#include "ui/paint/Painter.h"

#include <algorithm>
#include <cmath>

namespace ui::paint {

namespace {

int DevicePixels(float AUnits, float AScale) {
  // A hair below the next integer still rounds down: 343 units at 1x are
  // 343 pixels even after float noise.
  return std::max(0, static_cast<int>(std::ceil(AUnits * AScale - 1e-3f)));
}

}  // namespace

void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               const TRectF* AClip) {
  PaintForm(AForm, APixels, AWidth, AHeight, AStride, AScale, TPixelFormat::ARGB32, AClip);
}

TBitmap RenderForm(TForm& AForm, float AScale) {
  TBitmap bitmap;
  if (!(AScale > 0)) return bitmap;
  bitmap.Scale = AScale;
  bitmap.Width = DevicePixels(AForm.ClientWidth(), AScale);
  bitmap.Height = DevicePixels(AForm.ClientHeight(), AScale);
  if (bitmap.Width == 0 || bitmap.Height == 0) return bitmap;
  bitmap.Pixels.assign(static_cast<std::size_t>(bitmap.Width) * bitmap.Height, 0);
  PaintForm(AForm, bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Width * 4, AScale);
  return bitmap;
}

TAlphaColor TBitmap::Pixel(int AX, int AY) const {
  if (AX < 0 || AY < 0 || AX >= Width || AY >= Height) return TAlphaColors::Null;
  const std::uint32_t p = Pixels[static_cast<std::size_t>(AY) * Width + AX];
  const std::uint32_t a = p >> 24;
  if (a == 0) return TAlphaColors::Null;
  if (a == 0xFF) return p;
  auto channel = [&](int shift) {
    const std::uint32_t c = (p >> shift) & 0xFF;
    return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace ui::paint
