// The part of the painter interface that needs no graphics library: the
// image type and rendering a whole form into one. Every painter compiles
// it in.
#include "ui/paint/Painter.h"

#include <algorithm>
#include <cmath>

#include "ui/core/PlatformServices.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

namespace {

// Rounds units times scale up to whole device pixels, so a fractional edge still gets its pixel,
// and clamps negatives to 0. For example, 100.4 units at 1.25x give 125.5, which becomes 126.
int DevicePixels(float AUnits, float AScale) {
  // A hair below the next integer still rounds down: 343 units at 1x are
  // 343 pixels even after float noise.
  return std::max(0, static_cast<int>(std::ceil(AUnits * AScale - 1e-3f)));
}

// A function-local static holds the service this painter registered. It is weak, so it never keeps
// the service alive.
std::weak_ptr<ITextLayoutService>& InstalledService() {
  static std::weak_ptr<ITextLayoutService> service;
  return service;
}

}  // namespace

// Left and top are floored and right and bottom ceiled, so partly covered pixels are included; the
// result is then clamped to the surface. For example, Left 10.3 and Right 20.2 at 2x give X0 20
// and X1 41. A clip outside the surface yields an empty box.
TPixelBox RepaintBox(const TRectF* AClip, float AScale, int AWidth, int AHeight) {
  TPixelBox box{0, 0, AWidth, AHeight};
  if (AClip) {
    box.X0 = std::max(box.X0, static_cast<int>(std::floor(AClip->Left * AScale)));
    box.Y0 = std::max(box.Y0, static_cast<int>(std::floor(AClip->Top * AScale)));
    box.X1 = std::min(box.X1, static_cast<int>(std::ceil(AClip->Right * AScale)));
    box.Y1 = std::min(box.Y1, static_cast<int>(std::ceil(AClip->Bottom * AScale)));
  }
  return box;
}

void RegisterTextService(std::shared_ptr<ITextLayoutService> AService) {
  // Remembered before registering, so that UnregisterTextService can tell whether the registered
  // service is still this one.
  InstalledService() = AService;
  TPlatformServices::Current().AddPlatformService<ITextLayoutService>(std::move(AService));
}

void UnregisterTextService() {
  auto& services = TPlatformServices::Current();
  // The registered service is removed only when it is the very object installed here; one
  // registered later by someone else stays.
  if (auto ours = InstalledService().lock();
      ours && services.GetPlatformService<ITextLayoutService>() == ours)
    services.RemovePlatformService<ITextLayoutService>();
  InstalledService().reset();
}

bool CoversTranslucently(const TForm& AForm, const TElement* AChild) {
  const TControl* c = const_cast<TElement*>(AChild)->AsControl();
  // Written as !(Opacity < 1) so that a NaN opacity counts as not translucent.
  if (!c || !c->Visible() || !(c->Opacity() < 1)) return false;
  const TRectF b = c->BoundsRect();
  // Edges touching the client area count as covering it.
  return b.Left <= 0 && b.Top <= 0 && b.Right >= AForm.ClientWidth() &&
         b.Bottom >= AForm.ClientHeight();
}

void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               const TRectF* AClip) {
  PaintForm(AForm, APixels, AWidth, AHeight, AStride, AScale, TPixelFormat::ARGB32, AClip);
}

TBitmap RenderForm(TForm& AForm, float AScale) {
  TBitmap bitmap;
  // Rejects zero, negative and NaN scales, returning a 0x0 image.
  if (!(AScale > 0)) return bitmap;
  bitmap.Scale = AScale;
  bitmap.Width = DevicePixels(AForm.ClientWidth(), AScale);
  bitmap.Height = DevicePixels(AForm.ClientHeight(), AScale);
  if (bitmap.Width == 0 || bitmap.Height == 0) return bitmap;
  // Zero is fully transparent in premultiplied ARGB. Rows are packed, so the stride is Width * 4
  // bytes.
  bitmap.Pixels.assign(static_cast<std::size_t>(bitmap.Width) * bitmap.Height, 0);
  PaintForm(AForm, bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Width * 4, AScale);
  return bitmap;
}

TAlphaColor TBitmap::Pixel(int AX, int AY) const {
  if (AX < 0 || AY < 0 || AX >= Width || AY >= Height) return TAlphaColors::Null;
  const std::uint32_t p = Pixels[static_cast<std::size_t>(AY) * Width + AX];
  const std::uint32_t a = p >> 24;
  // Fully transparent pixels return Null whatever their colour bits hold.
  if (a == 0) return TAlphaColors::Null;
  if (a == 0xFF) return p;
  auto channel = [&](int shift) {
    const std::uint32_t c = (p >> shift) & 0xFF;
    // Unpremultiplies with rounding and caps the result at 255; for example, alpha 128 and channel
    // 64 give (16320 + 64) / 128 = 128.
    return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace ui::paint
