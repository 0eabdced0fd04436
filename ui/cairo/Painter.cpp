#include "ui/paint/Painter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <clocale>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/cairo/CairoCanvas.h"
#include "ui/cairo/MaskCache.h"
#include "ui/cairo/ReducedPaths.h"
#include "ui/cairo/RunImage.h"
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
  void PrepareText(const TFont& AFont, std::u16string_view ASample) override {
    TTextEngine::Instance().PrepareLater(AFont, std::u16string(ASample));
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

// A form's direct child as a frame saw it.
struct TChildState {
  const TElement* Child = nullptr;
  std::uint64_t Serial = 0;
  friend bool operator==(const TChildState&, const TChildState&) = default;
};

// What lies beneath a translucent element covering the whole window (a
// dialog's backdrop): while a dialog fades in, every frame repaints the
// whole window, yet only what lies above the backdrop changes. The pixels
// of the background and the children beneath it are kept here, as runs
// (mostly plain fills: a small part of the window's bytes), and copied.
// A layer is (re)made only once the children beneath have stood still for
// a frame, so a window that changes everywhere never pays for one, and
// only from a frame that paints the whole window anyway: it takes the
// pixels that frame painted beneath the cover.
struct TFormLayer {
  const TForm* Form = nullptr;
  std::uint64_t Identity = 0;  // the form's own serial: a new form at the same address differs
  // The last frame's picture of the form.
  std::uint64_t LastBackground = 0;
  std::vector<TChildState> Last;
  // The layer, and what it holds: the background and Beneath.
  TRunImage Image;
  int Width = 0;
  int Height = 0;
  TPixelFormat Format = TPixelFormat::ARGB32;
  float Scale = 0;
  std::uint64_t Background = 0;
  std::vector<TChildState> Beneath;

  void Release() {
    Image.Clear();
    Beneath.clear();
  }
  // Holds the background and the children it names for this target.
  bool HoldsFor(int AWidth, int AHeight, TPixelFormat AFormat, float AScale,
                std::uint64_t ABackground) const {
    return !Image.Empty() && Width == AWidth && Height == AHeight && Format == AFormat &&
           Scale == AScale && Background == ABackground;
  }
};

struct TLayers {
  bool Enabled = true;
  TLayerCacheStats Stats;
  std::vector<TFormLayer> Forms;

  TFormLayer& For(const TForm& AForm) {
    for (TFormLayer& f : Forms)
      if (f.Form == &AForm && f.Identity == AForm.PaintSerial()) return f;
    // A few windows at once; the one painted longest ago goes.
    if (Forms.size() >= 4) {
      Forms.front().Release();
      Forms.erase(Forms.begin());
    }
    Forms.push_back({});
    Forms.back().Form = &AForm;
    Forms.back().Identity = AForm.PaintSerial();
    return Forms.back();
  }
  void Clear() {
    for (TFormLayer& f : Forms) f.Release();
    Forms.clear();
  }
};

TLayers& Layers() {
  static TLayers layers;
  return layers;
}

// How many of the form's children to take from a layer (0: none), and
// whether the layer must be painted first.
std::size_t ChooseLayer(TFormLayer& ALayer, const TForm& AForm, int AWidth, int AHeight,
                        TPixelFormat AFormat, float AScale, bool& ABuild) {
  ABuild = false;
  const auto& children = AForm.Children();
  std::vector<TChildState> now;
  now.reserve(children.size());
  for (const TElement* child : children) {
    const TControl* c = const_cast<TElement*>(child)->AsControl();
    now.push_back({child, c ? c->PaintSerial() : 0});
  }
  const std::uint64_t background = AForm.BackgroundSerial();
  // 1. How many children lead unchanged since the last frame, and since
  //    the layer was painted.
  auto leading = [&](const std::vector<TChildState>& AThen) {
    std::size_t n = 0;
    while (n < now.size() && n < AThen.size() && now[n] == AThen[n]) ++n;
    return n;
  };
  const std::size_t still = ALayer.LastBackground == background ? leading(ALayer.Last) : 0;
  const bool sameTarget = ALayer.HoldsFor(AWidth, AHeight, AFormat, AScale, background);
  const std::size_t held = sameTarget ? leading(ALayer.Beneath) : 0;
  ALayer.Last = std::move(now);
  ALayer.LastBackground = background;
  // 2. The frontmost translucent cover whose children beneath the layer
  //    holds, or that stood still for a frame. (The cover itself stays out
  //    of the layer: blending it over a stretch of one colour costs one
  //    pixel, so a dimmed copy of the window would save little and cost
  //    the taking of a second picture.)
  bool any = false;
  for (std::size_t i = children.size(); i-- > 1;) {
    if (!CoversTranslucently(AForm, children[i])) continue;
    any = true;
    if (held == ALayer.Beneath.size() && held == i) return i;
    if (i <= still) {
      ABuild = true;
      return i;
    }
  }
  // Nothing to keep a layer for: its memory goes back.
  if (!any) ALayer.Release();
  return 0;
}

}  // namespace

void Install() { RegisterTextService(std::make_shared<TPangoTextService>()); }

namespace {
std::thread& FontSetUp() {
  static std::thread thread;
  return thread;
}
}  // namespace

void BeginFontSetUp(std::vector<std::pair<TFont, std::u16string>> AFirstWindowText) {
  if (FontSetUp().joinable()) return;
  // Pango reads its default language from the process's locale once, at
  // its first use; the host's toolkit may switch that locale while it
  // starts (SDL does), so it is read here, before anything runs beside.
  static_cast<void>(pango_language_get_default());
  try {
    FontSetUp() = std::thread([texts = std::move(AFirstWindowText)] {
      // Fontconfig reads the numbers of its configuration by the locale,
      // and a host's toolkit may switch the process's locale meanwhile (SDL
      // does while it starts): this thread keeps "C" whatever happens.
      locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
      const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
      FcInit();
      // Then the first window's fonts, so that its first frame finds them
      // loaded and their glyphs rendered.
      for (const auto& [font, sample] : texts) TTextEngine::Instance().PrepareNow(font, sample);
      if (c) {
        uselocale(previous);
        freelocale(c);
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the fonts set themselves up at their first use.
  }
}

void EndFontSetUp() {
  if (FontSetUp().joinable()) FontSetUp().join();
}

namespace {
std::atomic<bool> GShared{false};
}  // namespace

void SharedWithOtherLibraries() { GShared = true; }

void Shutdown() {
  EndFontSetUp();
  UnregisterTextService();
  // Our own objects go first: the font map and fontconfig must see no
  // layout, context or surface still holding a font.
  Target().Release();
  Layers().Clear();
  TMaskCache::Instance().Clear();
  TReducedPaths::Instance().Clear();

  // Then the text engine's layouts, contexts and font map. Pango
  // initialises fontconfig on a worker thread whose task holds a
  // reference to the font map for a moment after it is done. If that
  // thread drops the last reference, the map (and its Cairo fonts) are
  // finalised there, racing the reset below. So wait until ours is the
  // only one, and finalise the map here.
  bool alone = true;
  if (PangoFontMap* map = TTextEngine::Instance().TakeFontMap()) {
    auto* object = reinterpret_cast<GObject*>(map);
    alone = false;
    for (int i = 0; i < 2000 && !(alone = g_atomic_int_get(&object->ref_count) == 1); ++i)
      g_usleep(1000);
    g_object_unref(map);
  }
  // A map someone else still holds keeps its fonts, and another library
  // may keep fonts and surfaces of its own: resetting Cairo's caches under
  // them would abort, so leave them to the process exit.
  if (!alone || GShared) return;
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

  // 2. What lies beneath a translucent cover may come from its layer:
  //    the first `copied` children come from it, and the layer takes in
  //    the first `beneath` once this frame has painted them.
  const bool whole = x0 == 0 && y0 == 0 && x1 == AWidth && y1 == AHeight;
  std::size_t beneath = 0, copied = 0;
  TFormLayer* layer = nullptr;
  if (Layers().Enabled) {
    layer = &Layers().For(AForm);
    bool build = false;
    beneath = ChooseLayer(*layer, AForm, AWidth, AHeight, AFormat, AScale, build);
    if (!build) {
      copied = beneath;
    } else if (!whole) {
      beneath = 0;  // a frame of part of the window keeps to the tree
    } else if (layer->HoldsFor(AWidth, AHeight, AFormat, AScale, AForm.BackgroundSerial()) &&
               layer->Beneath.size() <= beneath &&
               std::equal(layer->Beneath.begin(), layer->Beneath.end(), layer->Last.begin())) {
      copied = layer->Beneath.size();  // what it holds already is kept
    }
    if (beneath > 0) ++Layers().Stats.Uses;
  }

  // Always a clip, the whole surface at least: the canvas blends whole
  // pixels itself only where Cairo's clip is a known rectangle.
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  // 3. A form whose fill lets the surface through must not show the last
  //    frame beneath it.
  if (copied == 0 && (AForm.PaintedFill() >> 24) != 0xFF) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // 4. Background and tree (what the layer did not bring), in units.
  cairo_scale(cr, AScale, AScale);
  const TRectF clip{x0 / AScale, y0 / AScale, x1 / AScale, y1 / AScale};
  TCairoCanvas canvas(cr, AScale, clip);
  // The layer's pixels, copied by the canvas before anything else draws,
  // or blended straight from the layer by the cover's fill.
  if (copied > 0) canvas.DeferCopy(layer->Image, x0, y0, x1, y1);
  if (beneath > copied) {
    // 5. The layer takes what this frame painted beneath the cover.
    AForm.PaintLayers(canvas, copied, beneath);
    canvas.Settle();
    cairo_surface_flush(cairo_get_target(cr));
    bool kept = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (kept) {
      try {
        layer->Image.Encode(static_cast<const unsigned char*>(APixels), AStride, AWidth, AHeight);
      } catch (const std::bad_alloc&) {
        kept = false;  // the frame goes on without one
      }
    }
    if (kept) {
      layer->Width = AWidth;
      layer->Height = AHeight;
      layer->Format = AFormat;
      layer->Scale = AScale;
      layer->Background = AForm.BackgroundSerial();
      layer->Beneath.assign(layer->Last.begin(),
                            layer->Last.begin() + static_cast<std::ptrdiff_t>(beneath));
      ++Layers().Stats.Builds;
    } else {
      layer->Release();
    }
  }
  AForm.PaintLayers(canvas, beneath, AForm.Children().size());
  canvas.Settle();
  cairo_restore(cr);
  cairo_surface_flush(cairo_get_target(cr));
}

void PaintFormLayers(TForm& AForm, std::size_t AFirst, void* APixels, int AStride,
                     const TDeviceRect& AHeld, float AScale, const TDeviceRect& APaint) {
  const int width = AHeld.X1 - AHeld.X0, height = AHeld.Y1 - AHeld.Y0;
  if (!APixels || width <= 0 || height <= 0 || !(AScale > 0)) return;
  const int x0 = std::max(AHeld.X0, APaint.X0), y0 = std::max(AHeld.Y0, APaint.Y0);
  const int x1 = std::min(AHeld.X1, APaint.X1), y1 = std::min(AHeld.Y1, APaint.Y1);
  if (x1 <= x0 || y1 <= y0) return;
  cairo_t* cr = Target().For(APixels, width, height, AStride, TPixelFormat::ARGB32);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    Target().Release();
    return;
  }
  cairo_save(cr);
  // The window's device pixels from here on; whole pixels, so that every
  // edge and mask falls on the pixels it falls on in the whole window.
  cairo_translate(cr, -AHeld.X0, -AHeld.Y0);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_scale(cr, AScale, AScale);
  TCairoCanvas canvas(cr, AScale, {x0 / AScale, y0 / AScale, x1 / AScale, y1 / AScale});
  AForm.PaintLayers(canvas, AFirst, AForm.Children().size());
  canvas.Settle();
  cairo_restore(cr);
  cairo_surface_flush(cairo_get_target(cr));
}

// While off, frames neither use the layers nor make them; they stay.
void SetLayerCache(bool AEnabled) { Layers().Enabled = AEnabled; }

TLayerCacheStats LayerCacheStats() { return Layers().Stats; }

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
