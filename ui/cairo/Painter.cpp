#include "ui/paint/Painter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

#include "ui/cairo/CairoCanvas.h"
#include "ui/cairo/TextEngine.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

namespace {

class TPangoTextService final : public ITextLayoutService {
 public:
  TSizeF MeasureText(std::u16string_view AText, const TTextSettings& ASettings,
                     float AMaxWidth) override {
    return TTextEngine::Instance().Measure(AText, ASettings, AMaxWidth);
  }
};

// The surface and context of the last PaintForm call: a host paints into
// the same window pixels frame after frame.
struct TTarget {
  void* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  TPixelFormat Format = TPixelFormat::ARGB32;
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cairo = nullptr;

  void Release() {
    if (Cairo) cairo_destroy(Cairo);
    if (Surface) cairo_surface_destroy(Surface);
    *this = {};
  }
  cairo_t* For(void* APixels, int AWidth, int AHeight, int AStride, TPixelFormat AFormat) {
    if (Cairo && APixels == Pixels && AWidth == Width && AHeight == Height && AStride == Stride &&
        AFormat == Format)
      return Cairo;
    Release();
    Surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(APixels),
        AFormat == TPixelFormat::RGB24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, AWidth, AHeight,
        AStride);
    Cairo = cairo_create(Surface);
    Pixels = APixels;
    Width = AWidth;
    Height = AHeight;
    Stride = AStride;
    Format = AFormat;
    return Cairo;
  }
};

TTarget& Target() {
  static TTarget target;
  return target;
}

}  // namespace

void Install() { RegisterTextService(std::make_shared<TPangoTextService>()); }

void Shutdown() {
  UnregisterTextService();
  // Our own objects go first: the font map and fontconfig must see no
  // layout, context or surface still holding a font.
  Target().Release();
  TMaskCache::Instance().Clear();
  TReducedPaths::Instance().Clear();
  TTextEngine::Instance().Reset();

  // Pango initialises fontconfig on a worker thread whose task holds a
  // reference to the font map for a moment after it is done. If that
  // thread drops the last reference, the map (and its Cairo fonts) are
  // finalised there, racing the reset below. So hold our own reference,
  // wait until it is the only one, and finalise the map here.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  g_object_ref(map);
  pango_cairo_font_map_set_default(nullptr);
  auto* object = reinterpret_cast<GObject*>(map);
  bool alone = false;
  for (int i = 0; i < 2000 && !(alone = g_atomic_int_get(&object->ref_count) == 1); ++i)
    g_usleep(1000);
  g_object_unref(map);
  // A map someone else still holds keeps its fonts: resetting Cairo's font
  // caches under it would abort, so leave them to the process exit.
  if (!alone) return;
  cairo_debug_reset_static_data();
  FcFini();
}

void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               TPixelFormat AFormat, const TRectF* AClip) {
  if (!APixels || AWidth <= 0 || AHeight <= 0 || !(AScale > 0)) return;
  cairo_t* cr = Target().For(APixels, AWidth, AHeight, AStride, AFormat);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    Target().Release();
    return;
  }

  // 1. The area to repaint, on whole device pixels.
  const TPixelBox box = RepaintBox(AClip, AScale, AWidth, AHeight);
  if (box.IsEmpty()) return;
  const int x0 = box.X0, y0 = box.Y0, x1 = box.X1, y1 = box.Y1;

  cairo_save(cr);
  if (AClip) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
  }
  // 2. A form whose fill lets the surface through must not show the last
  //    frame beneath it.
  if ((AForm.PaintedFill() >> 24) != 0xFF) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // 3. Background and tree, in units.
  cairo_scale(cr, AScale, AScale);
  const TRectF clip{x0 / AScale, y0 / AScale, x1 / AScale, y1 / AScale};
  TCairoCanvas canvas(cr, AScale, clip);
  AForm.PaintTo(canvas);
  cairo_restore(cr);
  cairo_surface_flush(cairo_get_target(cr));
}

bool TBitmap::SavePng(const std::string& APath) const {
  if (Width <= 0 || Height <= 0 || Pixels.size() < static_cast<std::size_t>(Width) * Height)
    return false;
  // Cairo only reads the pixels here; its API just has no const variant.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(Pixels.data()));
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, Width, Height, Width * 4);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_write_to_png(surface, APath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

std::string UsedFontFamily(std::u16string_view AText, const TTextSettings& ASettings) {
  return TTextEngine::Instance().UsedFamily(AText, ASettings);
}

}  // namespace ui::paint
