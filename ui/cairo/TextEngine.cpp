#include "ui/cairo/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <bit>
#include <cmath>
#include <functional>

#include "ui/cairo/Utf.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

namespace {

// Beyond this many cached layouts the cache starts over: a program that
// shows ever new texts must not grow without bound.
constexpr std::size_t kMaxLayouts = 512;
// Text larger than this many device pixels is drawn glyph by glyph each time.
constexpr double kMaxMaskPixels = 512.0 * 1024.0;

int ToPango(float AUnits) { return static_cast<int>(std::lround(AUnits * PANGO_SCALE)); }
float FromPango(int AValue) { return static_cast<float>(AValue) / PANGO_SCALE; }

void SetSource(cairo_t* ACairo, TAlphaColor AColor, float AOpacity) {
  cairo_set_source_rgba(ACairo, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                        (AColor & 0xFF) / 255.0, ((AColor >> 24) & 0xFF) / 255.0 * AOpacity);
}

// Fraction of the free space that goes before the text.
double AlignFactor(TTextAlign AAlign) {
  switch (AAlign) {
    case TTextAlign::Leading: return 0;
    case TTextAlign::Center: return 0.5;
    case TTextAlign::Trailing: return 1;
  }
  return 0;
}

}  // namespace

TTextEngine& TTextEngine::Instance() {
  static TTextEngine engine;
  return engine;
}

TTextEngine::~TTextEngine() { Reset(); }

void TTextEngine::Release(TBlock& ABlock) {
  if (ABlock.Layout) g_object_unref(ABlock.Layout);
  if (ABlock.Mask) cairo_surface_destroy(ABlock.Mask);
  ABlock.Layout = nullptr;
  ABlock.Mask = nullptr;
}

void TTextEngine::RenderMask(TBlock& ABlock, float APhaseX, float APhaseY) {
  if (ABlock.Mask) cairo_surface_destroy(ABlock.Mask);
  ABlock.Mask = nullptr;
  const double s = ABlock.Scale;
  // The ink in device pixels from the layout origin, a pixel of margin for
  // antialiasing.
  const int left = static_cast<int>(std::floor(ABlock.Ink.Left * s + APhaseX)) - 1;
  const int top = static_cast<int>(std::floor(ABlock.Ink.Top * s + APhaseY)) - 1;
  const int right = static_cast<int>(std::ceil(ABlock.Ink.Right * s + APhaseX)) + 1;
  const int bottom = static_cast<int>(std::ceil(ABlock.Ink.Bottom * s + APhaseY)) + 1;
  const double pixels = static_cast<double>(right - left) * (bottom - top);
  if (right <= left || bottom <= top || pixels > kMaxMaskPixels) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
  cairo_t* cr = cairo_create(mask);
  cairo_translate(cr, APhaseX - left, APhaseY - top);
  cairo_scale(cr, s, s);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  pango_cairo_show_layout(cr, ABlock.Layout);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  ABlock.Mask = mask;
  ABlock.PhaseX = APhaseX;
  ABlock.PhaseY = APhaseY;
  ABlock.MaskLeft = left;
  ABlock.MaskTop = top;
}

void TTextEngine::Reset() {
  for (auto& [hash, bucket] : FBlocks)
    for (TBlock& b : bucket) Release(b);
  FBlocks.clear();
  FCount = 0;
  for (auto& [scale, context] : FContexts) g_object_unref(context);
  FContexts.clear();
}

PangoContext* TTextEngine::Context(float AScale) {
  for (auto& [scale, context] : FContexts)
    if (scale == AScale) return context;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unhinted metrics and unrounded positions: the same text breaks into the
  // same lines at every scale.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  PangoMatrix matrix = PANGO_MATRIX_INIT;
  pango_matrix_scale(&matrix, AScale, AScale);
  pango_context_set_matrix(context, &matrix);
  FContexts.emplace_back(AScale, context);
  return context;
}

TTextSettings TTextEngine::LayoutSettings(const TTextSettings& ASettings) {
  TTextSettings s = ASettings;
  // Colour and vertical placement are applied when drawing.
  s.FontColor = 0;
  s.VertAlign = TTextAlign::Leading;
  return s;
}

std::size_t TTextEngine::Hash(std::u16string_view AText, const TTextSettings& ASettings,
                              int AWidth, int AHeight, float AScale) {
  std::size_t h = std::hash<std::u16string_view>{}(AText);
  HashMix(h, std::hash<std::string>{}(ASettings.Font.Family));
  HashMix(h, std::bit_cast<std::uint32_t>(ASettings.Font.Size));
  HashMix(h, ASettings.Font.Style);
  HashMix(h, static_cast<std::size_t>(ASettings.HorzAlign));
  HashMix(h, ASettings.WordWrap);
  HashMix(h, static_cast<std::size_t>(ASettings.Trimming));
  HashMix(h, static_cast<std::size_t>(static_cast<std::uint32_t>(AWidth)));
  HashMix(h, static_cast<std::size_t>(static_cast<std::uint32_t>(AHeight)));
  HashMix(h, std::bit_cast<std::uint32_t>(AScale));
  return h;
}

void TTextEngine::MakeLayout(TBlock& ABlock, PangoContext* AContext) {
  const TTextSettings& s = ABlock.Settings;
  PangoLayout* layout = pango_layout_new(AContext);
  const std::string utf8 = Utf16ToUtf8(ABlock.Text);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, s.Font.Family.c_str());
  // Units are device-independent pixels, not points.
  pango_font_description_set_absolute_size(font, std::max(1.0, s.Font.Size * double{PANGO_SCALE}));
  pango_font_description_set_weight(
      font, (s.Font.Style & TFontStyle::Bold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(
      font, (s.Font.Style & TFontStyle::Italic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  if (s.Font.Style & (TFontStyle::Underline | TFontStyle::StrikeOut)) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (s.Font.Style & TFontStyle::Underline)
      pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (s.Font.Style & TFontStyle::StrikeOut)
      pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }

  switch (s.HorzAlign) {
    case TTextAlign::Leading: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    case TTextAlign::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TTextAlign::Trailing: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
  }
  if (ABlock.Width >= 0) {
    pango_layout_set_width(layout, ABlock.Width);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  if (s.Trimming != TTextTrimming::None && ABlock.Width >= 0) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // Without wrapping each paragraph keeps one line (Pango's -1).
    pango_layout_set_height(layout, ABlock.Height >= 0 ? ABlock.Height : -1);
  }

  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(layout, &ink, &logical);
  ABlock.Logical = TRectF::FromSize(FromPango(logical.x), FromPango(logical.y),
                                    FromPango(logical.width), FromPango(logical.height));
  ABlock.Ink = TRectF::FromSize(FromPango(ink.x), FromPango(ink.y), FromPango(ink.width),
                                FromPango(ink.height));
  ABlock.Layout = layout;
}

TTextEngine::TBlock& TTextEngine::Block(std::u16string_view AText,
                                              const TTextSettings& ASettings, int AWidth,
                                              int AHeight, float AScale) {
  const TTextSettings settings = LayoutSettings(ASettings);
  const std::size_t hash = Hash(AText, settings, AWidth, AHeight, AScale);
  auto it = FBlocks.find(hash);
  if (it != FBlocks.end())
    for (TBlock& b : it->second)
      if (b.Width == AWidth && b.Height == AHeight && b.Scale == AScale &&
          b.Settings == settings && b.Text == AText)
        return b;

  PangoContext* context = Context(AScale);
  if (FCount >= kMaxLayouts) {
    for (auto& [h, bucket] : FBlocks)
      for (TBlock& b : bucket) Release(b);
    FBlocks.clear();
    FCount = 0;
  }
  TBlock block;
  block.Text = std::u16string(AText);
  block.Settings = settings;
  block.Width = AWidth;
  block.Height = AHeight;
  block.Scale = AScale;
  MakeLayout(block, context);
  std::vector<TBlock>& bucket = FBlocks[hash];
  bucket.push_back(std::move(block));
  ++FCount;
  return bucket.back();
}

TSizeF TTextEngine::Measure(std::u16string_view AText, const TTextSettings& ASettings,
                            float AMaxWidth) {
  TTextSettings s = ASettings;
  // Measuring asks for the natural size: never ellipsize it away.
  s.Trimming = TTextTrimming::None;
  const int width = s.WordWrap && AMaxWidth > 0 ? ToPango(AMaxWidth) : -1;
  const TBlock& b = Block(AText, s, width, -1, 1);
  return {b.Logical.Width(), b.Logical.Height()};
}

void TTextEngine::Draw(cairo_t* ACairo, const TRectF& ARect, std::u16string_view AText,
                       const TTextSettings& ASettings, float AOpacity, float AScale) {
  if (AText.empty() || ARect.IsEmpty() || AOpacity <= 0 || (ASettings.FontColor >> 24) == 0) return;
  const bool trims = ASettings.Trimming != TTextTrimming::None;
  // 1. The layout width: the rect's when wrapping or trimming; otherwise
  //    none, and the line is placed by hand below.
  const int width = ASettings.WordWrap || trims ? ToPango(ARect.Width()) : -1;
  const int height = ASettings.WordWrap && trims ? ToPango(ARect.Height()) : -1;
  TBlock& b = Block(AText, ASettings, width, height, AScale);

  // 2. Placement: Pango aligns lines within the width it has; without one
  //    the whole block is aligned in the rect. Vertical alignment is ours.
  double x = ARect.Left;
  if (width < 0)
    x += (ARect.Width() - b.Logical.Width()) * AlignFactor(ASettings.HorzAlign) - b.Logical.Left;
  const double y = ARect.Top +
                   (ARect.Height() - b.Logical.Height()) * AlignFactor(ASettings.VertAlign) -
                   b.Logical.Top;

  // 3. Clip only when the ink leaves the rect: most labels fit.
  const TRectF ink = b.Ink.Offset(static_cast<float>(x), static_cast<float>(y));
  const bool clip = ink.Left < ARect.Left || ink.Top < ARect.Top || ink.Right > ARect.Right ||
                    ink.Bottom > ARect.Bottom;
  cairo_save(ACairo);
  if (clip) {
    cairo_rectangle(ACairo, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
    cairo_clip(ACairo);
  }
  SetSource(ACairo, ASettings.FontColor, AOpacity);

  // 4. Composite the cached glyph mask at the layout origin's whole device
  //    pixel; render it again only when the fraction changed.
  double ox = x, oy = y;
  cairo_user_to_device(ACairo, &ox, &oy);
  const double fx = std::floor(ox), fy = std::floor(oy);
  const auto px = static_cast<float>(ox - fx), py = static_cast<float>(oy - fy);
  if (!b.Mask || b.PhaseX != px || b.PhaseY != py) RenderMask(b, px, py);
  if (b.Mask) {
    cairo_identity_matrix(ACairo);
    cairo_mask_surface(ACairo, b.Mask, fx + b.MaskLeft, fy + b.MaskTop);
  } else {
    cairo_move_to(ACairo, x, y);
    pango_cairo_show_layout(ACairo, b.Layout);
  }
  cairo_restore(ACairo);
}

std::string TTextEngine::UsedFamily(std::u16string_view AText, const TTextSettings& ASettings) {
  const TBlock& b = Block(AText, ASettings, -1, -1, 1);
  PangoLayoutLine* line = pango_layout_get_line_readonly(b.Layout, 0);
  if (!line || !line->runs) return {};
  const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
  PangoFontDescription* described = pango_font_describe(run->item->analysis.font);
  const char* name = pango_font_description_get_family(described);
  std::string family = name ? name : "";
  pango_font_description_free(described);
  return family;
}

}  // namespace ui::paint
