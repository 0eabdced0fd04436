#include "ui/cairo/TextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "ui/cairo/Blend.h"
#include "ui/cairo/Utf.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

namespace {

// Text whose ink shows on more device pixels than this is drawn glyph by
// glyph each time.
constexpr double kMaxMaskPixels = 512.0 * 1024.0;
// A line that keeps growing without breaking (a run of zero-width
// characters, one grapheme cluster of countless marks) is cut once it
// holds this many UTF-8 bytes for each character a line shows, and at
// least kMinLineBytes: nothing more of it could show, and Pango's work on
// such a line grows with the square of its length.
constexpr double kLineBytesPerCharacter = 8;
constexpr int kMinLineBytes = 2048;
// Areas taller than this show only what the clip leaves (rounded up to a
// multiple of it): an auto-sized label may be far taller than its window.
constexpr float kTallArea = 2048;

int ToPango(float AUnits) { return static_cast<int>(std::lround(AUnits * PANGO_SCALE)); }
float FromPango(int AValue) { return static_cast<float>(AValue) / PANGO_SCALE; }
TRectF FromPango(const PangoRectangle& ARect) {
  return TRectF::FromSize(FromPango(ARect.x), FromPango(ARect.y), FromPango(ARect.width),
                          FromPango(ARect.height));
}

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

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// What Pango ends a paragraph at.
bool IsParagraphSeparator(char16_t c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; }

// Characters that never put ink on the surface: blanks, breaks and the
// invisible format characters.
bool IsInkless(char16_t c) {
  switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'\u00A0': case u'\u2028': case u'\u2029':
    case u'\u202F': case u'\u205F': case u'\u3000': case u'\uFEFF':
      return true;
    default:
      return (c >= 0x2000 && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
             (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F);
  }
}
bool HasInk(std::u16string_view AText) {
  return std::any_of(AText.begin(), AText.end(), [](char16_t c) { return !IsInkless(c); });
}

// UTF-16 index of the character that starts at byte AByte of
// PangoUtf8(AText) (whose rules it follows: "\r\n" is one "\n", a lone
// surrogate or a NUL is U+FFFD).
std::size_t Utf16Index(std::u16string_view AText, std::size_t AByte) {
  std::size_t bytes = 0, i = 0;
  while (i < AText.size() && bytes < AByte) {
    const char16_t c = AText[i];
    if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') {
      ++i;
      continue;
    }
    if (IsHighSurrogate(c) && i + 1 < AText.size() && IsLowSurrogate(AText[i + 1])) {
      bytes += 4;
      i += 2;
      continue;
    }
    bytes += c == 0 ? 3 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    ++i;
  }
  return i;
}

// UTF-8 bytes past which a line that never breaks is cut (see above), for
// an area AWidth units wide.
int LineLimit(float AWidth, float AFontSize) {
  const double characters = std::max(0.0f, AWidth) / (0.4 * std::max(1.0f, AFontSize)) + 8;
  return std::max(kMinLineBytes, static_cast<int>(std::min(characters * kLineBytesPerCharacter, 1e8)));
}

// The direction of the first strongly directed character, as Pango finds
// a paragraph's.
PangoDirection BaseDirection(std::u16string_view AText) {
  for (std::size_t i = 0; i < AText.size(); ++i) {
    FriBidiChar c = AText[i];
    if (IsHighSurrogate(AText[i]) && i + 1 < AText.size() && IsLowSurrogate(AText[i + 1]))
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[++i] - 0xDC00);
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_STRONG(type))
      return FRIBIDI_IS_RTL(type) ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
  }
  return PANGO_DIRECTION_NEUTRAL;
}

// AText up to AEnd. Pango gives each paragraph the direction of its first
// strong character; when that lies beyond the cut, a direction mark at
// the cut stands in for it, so the paragraph's lines stay the same.
void AssembleCut(std::u16string_view AText, std::size_t AEnd, std::u16string& AOut) {
  AOut.assign(AText.substr(0, AEnd));
  std::size_t start = AEnd;
  while (start > 0 && !IsParagraphSeparator(AText[start - 1])) --start;
  if (BaseDirection(AText.substr(start, AEnd - start)) != PANGO_DIRECTION_NEUTRAL) return;
  std::size_t stop = AEnd;
  while (stop < AText.size() && !IsParagraphSeparator(AText[stop])) ++stop;
  const PangoDirection direction = BaseDirection(AText.substr(AEnd, stop - AEnd));
  if (direction == PANGO_DIRECTION_RTL) AOut += u'\u200F';
  else if (direction == PANGO_DIRECTION_LTR) AOut += u'\u200E';
}

// A new layout of the text by the layout-relevant settings.
PangoLayout* NewLayout(PangoContext* AContext, std::u16string_view AText,
                       const TTextSettings& ASettings, int AWidth, int AHeight) {
  const TTextSettings& s = ASettings;
  PangoLayout* layout = pango_layout_new(AContext);
  const std::string utf8 = PangoUtf8(AText);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, s.Font.Family.c_str());
  // Units are device-independent pixels, not points.
  // Within what Pango takes, from 1 up.
  const double size = DrawnFontSize(s.Font.Size, 1.0f);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_font_description_set_weight(
      font, (s.Font.Style & TFontStyle::Bold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(
      font, (s.Font.Style & TFontStyle::Italic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  PangoAttrList* attrs = pango_attr_list_new();
  // A word broken for want of room shows as the text has it: Pango would
  // add a hyphen at each such break.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  if (s.Font.Style & TFontStyle::Underline)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (s.Font.Style & TFontStyle::StrikeOut)
    pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  // Pango swaps left and right in lines that read right to left.
  if (s.Direction != TTextDirection::Auto) pango_layout_set_auto_dir(layout, FALSE);
  switch (s.HorzAlign) {
    case TTextAlign::Leading: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    case TTextAlign::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TTextAlign::Trailing: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
  }
  if (AWidth >= 0) {
    pango_layout_set_width(layout, AWidth);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  if (s.Trimming != TTextTrimming::None && AWidth >= 0) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // Without wrapping each paragraph keeps one line (Pango's -1).
    pango_layout_set_height(layout, AHeight >= 0 ? AHeight : -1);
  }
  return layout;
}

// Calls AVisit(line, ink, logical) for each line, top to bottom.
template <class F>
void ForEachLine(PangoLayout* ALayout, F AVisit) {
  PangoLayoutIter* it = pango_layout_get_iter(ALayout);
  do {
    PangoRectangle ink, logical;
    pango_layout_iter_get_line_extents(it, &ink, &logical);
    AVisit(pango_layout_iter_get_line_readonly(it), ink, logical);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
}

}  // namespace

TTextEngine& TTextEngine::Instance() {
  static TTextEngine engine;
  return engine;
}

TTextEngine::~TTextEngine() { Reset(); }

void TTextEngine::TUnref::operator()(PangoLayout* ALayout) const { g_object_unref(ALayout); }
void TTextEngine::TUnref::operator()(cairo_surface_t* ASurface) const { cairo_surface_destroy(ASurface); }

void TTextEngine::TBox::MixInto(std::size_t& AHash) const {
  HashMix(AHash, static_cast<std::size_t>(static_cast<std::uint32_t>(Width)));
  HashMix(AHash, static_cast<std::size_t>(static_cast<std::uint32_t>(Height)));
  HashMix(AHash, std::bit_cast<std::uint32_t>(Scale));
}

// The engine's layouts at one scale, as bounded text takes them.
struct TTextEngine::TLayouts {
  using TBlock = TTextEngine::TBlock;
  using TWidth = int;  // Pango units
  TTextEngine& Engine;
  float Scale;

  TBlock& Block(std::u16string_view AText, const TTextSettings& ASettings, int AWidth, int AHeight) const {
    return Engine.Block(AText, ASettings, AWidth, AHeight, Scale);
  }
  // With a direction mark where the paragraph's lies beyond the cut.
  std::u16string_view Cut(std::u16string_view AText, std::size_t AEnd) const {
    AssembleCut(AText, AEnd, Engine.FScratch);
    return Engine.FScratch;
  }
  static std::size_t EndlessLength(int AWidth, float AFontSize) {
    return static_cast<std::size_t>(LineLimit(FromPango(AWidth), AFontSize));
  }
  static std::size_t LastLineLength(const TBlock& ABlock) {
    return static_cast<std::size_t>(ABlock.LastLineBytes);
  }
  static bool EndsParagraph(char16_t c) { return IsParagraphSeparator(c); }
};

void TTextEngine::RenderMask(TBlock& ABlock, float APhaseX, float APhaseY, TAlphaColor AColour,
                             const TPixelBox& ABox) {
  ABlock.Mask.reset();
  const double pixels = static_cast<double>(ABox.Right - ABox.Left) * (ABox.Bottom - ABox.Top);
  if (ABox.IsEmpty() || pixels > kMaxMaskPixels) return;
  // Ordinary text is an alpha mask the font colour is painted through; a
  // colour glyph needs its own colours, so such text is kept in colour.
  cairo_surface_t* mask = cairo_image_surface_create(
      ABlock.Colour ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, ABox.Right - ABox.Left,
      ABox.Bottom - ABox.Top);
  cairo_t* cr = cairo_create(mask);
  cairo_translate(cr, APhaseX - ABox.Left, APhaseY - ABox.Top);
  cairo_scale(cr, ABlock.Box.Scale, ABlock.Box.Scale);
  if (ABlock.Colour) SetSource(cr, AColour, 1);
  else cairo_set_source_rgba(cr, 0, 0, 0, 1);
  pango_cairo_show_layout(cr, ABlock.Layout.get());
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  ABlock.Mask.reset(mask);
  ABlock.PhaseX = APhaseX;
  ABlock.PhaseY = APhaseY;
  ABlock.MaskColour = AColour;
  ABlock.MaskBox = ABox;
}

void TTextEngine::PrepareNow(const TFont& AFont, std::u16string_view ASample) {
  std::lock_guard lock(FLock);
  Prepare(AFont, ASample, true);
}

PangoFontMap* TTextEngine::TakeFontMap() {
  Reset();
  std::lock_guard lock(FLock);
  return std::exchange(FMap, nullptr);
}

void TTextEngine::PrepareLater(const TFont& AFont, std::u16string ASample) {
  std::lock_guard queue(FQueueLock);
  FQueue.emplace_back(AFont, std::move(ASample));
  if (FWorking) return;
  if (FWorker.joinable()) FWorker.join();  // done: it cleared FWorking
  FWorking = true;
  FWorker = std::thread([this] { PrepareQueued(); });
}

void TTextEngine::PrepareQueued() {
  for (;;) {
    std::pair<TFont, std::u16string> item;
    {
      std::lock_guard queue(FQueueLock);
      if (FQueue.empty()) {
        FWorking = false;
        return;
      }
      item = std::move(FQueue.front());
      FQueue.erase(FQueue.begin());
    }
    std::lock_guard lock(FLock);
    Prepare(item.first, item.second, false);
  }
}

void TTextEngine::Prepare(const TFont& AFont, std::u16string_view ASample, bool ARender) {
  // For every scale drawn at so far; before any, for 1x (the contexts
  // share the engine's font map, so its fonts serve the others too).
  TTextSettings settings;
  settings.Font = AFont;
  if (FContexts.empty()) Context(1);
  for (const TContext& c : FContexts) {
    if (c.Direction != TTextDirection::Auto) continue;  // the same fonts as an Auto one
    PangoContext* context = c.Context;
    // 1. Shaping loads the face and its tables.
    PangoLayout* layout = NewLayout(context, ASample, settings, -1, -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    // 2. Drawing it once renders the glyphs into the scaled font's cache,
    //    which every later drawing at this scale shares.
    const double s = c.Scale;
    const TRectF box = FromPango(ink);
    const int w = static_cast<int>(std::ceil(box.Width() * s)) + 2;
    const int h = static_cast<int>(std::ceil(box.Height() * s)) + 2;
    if (ARender && w > 2 && h > 2 && static_cast<double>(w) * h <= kMaxMaskPixels) {
      cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      cairo_t* cr = cairo_create(scratch);
      cairo_translate(cr, 1 - box.Left * s, 1 - box.Top * s);
      cairo_scale(cr, s, s);
      pango_cairo_show_layout(cr, layout);
      cairo_destroy(cr);
      cairo_surface_destroy(scratch);
    }
    g_object_unref(layout);
  }
}

void TTextEngine::Reset() {
  {
    std::lock_guard queue(FQueueLock);
    FQueue.clear();
  }
  if (FWorker.joinable()) FWorker.join();
  FWorking = false;
  std::lock_guard lock(FLock);
  FBlocks.Clear();
  for (auto& [font, colour] : FColourFonts) g_object_unref(const_cast<PangoFont*>(font));
  FColourFonts.clear();
  for (const TContext& c : FContexts) g_object_unref(c.Context);
  FContexts.clear();
}

// A block depends on its own text only, so the cache stays valid.
void TTextEngine::SetLimits(const TLimits& ALimits) {
  std::lock_guard lock(FLock);
  FLimits = ALimits;
}

PangoContext* TTextEngine::Context(float AScale, TTextDirection ADirection) {
  for (const TContext& c : FContexts)
    if (c.Scale == AScale && c.Direction == ADirection) return c.Context;
  if (!FMap) FMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(FMap);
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
  // A forced direction is the context's: Pango has no base direction of a
  // layout's own (NewLayout turns its automatic one off).
  if (ADirection == TTextDirection::LeftToRight) pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
  if (ADirection == TTextDirection::RightToLeft) pango_context_set_base_dir(context, PANGO_DIRECTION_RTL);
  FContexts.push_back({AScale, ADirection, context});
  return context;
}

bool TTextEngine::IsColourFont(PangoFont* AFont) {
  if (!AFont) return false;
  auto [it, added] = FColourFonts.try_emplace(AFont, false);
  if (added) {
    // Held so that the address cannot come back as another font.
    g_object_ref(AFont);
    FcBool colour = FcFalse;
    if (PANGO_IS_FC_FONT(AFont))
      if (FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(AFont));
          pattern && FcPatternGetBool(pattern, FC_COLOR, 0, &colour) == FcResultMatch)
        it->second = colour != FcFalse;
  }
  return it->second;
}

void TTextEngine::MakeLayout(TBlock& ABlock, PangoContext* AContext) {
  PangoLayout* layout =
      NewLayout(AContext, ABlock.Text, ABlock.Settings, ABlock.Box.Width, ABlock.Box.Height);
  FLaidOut += ABlock.Text.size();
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(layout, &ink, &logical);
  ABlock.Logical = FromPango(logical);
  ABlock.Ink = FromPango(ink);
  ABlock.Layout.reset(layout);

  // What the lines vouch for should the text be a cut (see TBlock).
  const int count = pango_layout_get_line_count(layout);
  ABlock.LineCount = count;
  // Only characters from U+2000 on (emoji, their modifiers, keycaps) come
  // from colour fonts here.
  const bool mayBeColour = std::any_of(ABlock.Text.begin(), ABlock.Text.end(),
                                       [](char16_t c) { return c >= 0x2000; });
  int index = 0;
  ForEachLine(layout, [&](PangoLayoutLine* ALine, const PangoRectangle& AInk,
                          const PangoRectangle& ALogical) {
    const bool trusted = index < count - 2;
    if (index == count - 2) ABlock.UntrustedTop = FromPango(ALogical.y);
    if (AInk.width > 0 && AInk.height > 0) {
      if (trusted) ABlock.TrustedInk = ABlock.TrustedInk.Union(FromPango(AInk));
      else ABlock.UntrustedInk = true;
    }
    if (index == count - 1) ABlock.LastLineBytes = ALine->length;
    if (mayBeColour)
      for (GSList* run = ALine->runs; run && !ABlock.Colour; run = run->next)
        ABlock.Colour = IsColourFont(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
    ++index;
  });
}

TTextEngine::TBlock& TTextEngine::Block(std::u16string_view AText, const TTextSettings& ASettings,
                                        int AWidth, int AHeight, float AScale) {
  return FBlocks.Block(AText, ASettings, {AWidth, AHeight, AScale},
                       [&](TBlock& ABlock) { MakeLayout(ABlock, Context(AScale, ASettings.Direction)); });
}

TSizeF TTextEngine::MeasureWrapped(std::u16string_view AText, const TTextSettings& ASettings,
                                   int AWidth) {
  // Line by line in windows, each laid out once and not kept: Pango's cost
  // of a long unbroken word grows with its square; windows keep it to
  // their own.
  const float size = std::max(1.0f, ASettings.Font.Size);
  const std::size_t first = FirstCut(FLimits, FromPango(AWidth), 6 * size, size);
  PangoContext* context = Context(1, ASettings.Direction);
  double height = 0;
  float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
  using TBounded = TBoundedText<TLayouts>;
  TBounded::MeasureWrapped(AText, first, height, [&](std::u16string_view AWindow, bool ALast) {
    PangoLayout* layout = NewLayout(context, AWindow, ASettings, AWidth, -1);
    FLaidOut += AWindow.size();
    const int count = pango_layout_get_line_count(layout);
    const PangoLayoutLine* tail = pango_layout_get_line_readonly(layout, count - 1);
    const bool endless = !ALast && count < 3 && tail->length >= LineLimit(FromPango(AWidth), size);
    if (!ALast && !endless && count < 3) {
      g_object_unref(layout);
      return TBounded::TWindow{.Grow = true};
    }
    // The lines this window vouches for: all of them at the end (or when a
    // line never ends), else all but the last two.
    const int keep = ALast || endless ? count : count - 2;
    int index = 0;
    int next = 0;
    ForEachLine(layout, [&](PangoLayoutLine* ALine, const PangoRectangle&,
                            const PangoRectangle& ALogical) {
      if (index < keep) {
        height += FromPango(ALogical.height);
        left = std::min(left, FromPango(ALogical.x));
        right = std::max(right, FromPango(ALogical.x + ALogical.width));
      } else if (index == keep) {
        next = ALine->start_index;
      }
      ++index;
    });
    g_object_unref(layout);
    if (ALast || endless) return TBounded::TWindow{.Last = true};
    return TBounded::TWindow{.Units = Utf16Index(AWindow, static_cast<std::size_t>(next))};
  });
  const float width = right > left ? right - left : 0;
  return {std::min(width, kMaxTextExtent), std::min(static_cast<float>(height), kMaxTextExtent)};
}

TSizeF TTextEngine::Measure(std::u16string_view AText, const TTextSettings& ASettings,
                            float AMaxWidth) {
  std::lock_guard lock(FLock);
  TTextSettings s = ASettings;
  // Measuring asks for the natural size: never ellipsize it away.
  s.Trimming = TTextTrimming::None;
  const int width = s.WordWrap && AMaxWidth > 0 ? ToPango(AMaxWidth) : -1;
  return TBoundedText<TLayouts>({*this, 1}, FLimits).Measure(AText, s, width, AMaxWidth, [&] {
    return MeasureWrapped(AText, s, width);
  });
}

void TTextEngine::Draw(cairo_t* ACairo, const TRectF& ARect, std::u16string_view AText,
                       const TTextSettings& ASettings, float AOpacity, float AScale) {
  std::lock_guard lock(FLock);
  if (AText.empty() || ARect.IsEmpty() || AOpacity <= 0 || (ASettings.FontColor >> 24) == 0) return;
  const bool trims = ASettings.Trimming != TTextTrimming::None;
  // 1. The layout width: the rect's when wrapping or trimming; otherwise
  //    none, and the line is placed by hand below.
  const int width = ASettings.WordWrap || trims ? ToPango(ARect.Width()) : -1;
  const int height = ASettings.WordWrap && trims ? ToPango(ARect.Height()) : -1;

  // 2. What can show: the whole area, or of a very tall one what the clip
  //    leaves of it.
  float bottom = ARect.Height();
  if (bottom > kTallArea) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(ACairo, &x1, &y1, &x2, &y2);
    const float visible = std::max(0.0f, static_cast<float>(y2) - ARect.Top);
    bottom = std::min(bottom, std::ceil(visible / kTallArea) * kTallArea);
  }
  TBoundedText<TLayouts> bounded({*this, AScale}, FLimits);
  const auto shown = bounded.Shown(AText, ASettings, width, height, ARect.Width(), bottom);
  TBlock& b = *shown.Block;

  // 3. Placement: Pango aligns lines within the width it has; without one
  //    the whole block is aligned in the rect. Vertical alignment is ours;
  //    an approximate cut taller than the rect shows from its top.
  double x = ARect.Left;
  if (width < 0)
    x += (ARect.Width() - b.Logical.Width()) * AlignFactor(ASettings.HorzAlign) - b.Logical.Left;
  const bool fromTop = shown.Fit == TTextFit::Approximate && b.Logical.Height() > ARect.Height();
  const double y = ARect.Top +
                   (ARect.Height() - b.Logical.Height()) *
                       (fromTop ? 0 : AlignFactor(ASettings.VertAlign)) -
                   b.Logical.Top;

  // 4. Clip only when the ink leaves the rect: most labels fit. A cut
  //    decides as the whole text would.
  const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
  auto leaves = [&](const TRectF& AInk) {
    return AInk.Left < ARect.Left || AInk.Top < ARect.Top || AInk.Right > ARect.Right ||
           AInk.Bottom > ARect.Bottom;
  };
  bool clip = true;
  switch (shown.Fit) {
    case TTextFit::Whole: clip = leaves(b.Ink.Offset(fx, fy)); break;
    case TTextFit::Approximate: break;
    case TTextFit::Exact: {
      // The whole text clips when ink of its shown lines leaves the rect,
      // or when any of the rest has ink (it lies below the rect). Where the
      // shown ink keeps off every device pixel the rect's edges cut, a clip
      // changes none of its pixels and hides the untrusted lines.
      const TRectF trusted = b.TrustedInk.Offset(fx, fy);
      if (trusted.IsEmpty() || leaves(trusted) || b.UntrustedInk) break;
      cairo_matrix_t matrix;
      cairo_get_matrix(ACairo, &matrix);
      bool inside = false;
      if (matrix.xy == 0 && matrix.yx == 0) {
        double l = trusted.Left, t = trusted.Top, r = trusted.Right, btm = trusted.Bottom;
        double rl = ARect.Left, rt = ARect.Top, rr = ARect.Right, rb = ARect.Bottom;
        cairo_user_to_device(ACairo, &l, &t);
        cairo_user_to_device(ACairo, &r, &btm);
        cairo_user_to_device(ACairo, &rl, &rt);
        cairo_user_to_device(ACairo, &rr, &rb);
        inside = std::floor(l) - 1 >= std::ceil(rl) && std::floor(t) - 1 >= std::ceil(rt) &&
                 std::ceil(r) + 1 <= std::floor(rr) && std::ceil(btm) + 1 <= std::floor(rb);
      }
      if (!inside) clip = HasInk(AText.substr(shown.End));
      break;
    }
  }

  // 5. The device pixels the glyphs may touch, from the layout origin's
  //    whole pixel: the ink with a pixel of margin for antialiasing, and
  //    when clipped no more of it than the rect shows. So a text of any
  //    length goes through a mask of what shows.
  double ox = x, oy = y;
  cairo_user_to_device(ACairo, &ox, &oy);
  const double dx = std::floor(ox), dy = std::floor(oy);
  const auto px = static_cast<float>(ox - dx), py = static_cast<float>(oy - dy);
  const double s = AScale;
  TPixelBox box{static_cast<int>(std::floor(b.Ink.Left * s + px)) - 1,
                static_cast<int>(std::floor(b.Ink.Top * s + py)) - 1,
                static_cast<int>(std::ceil(b.Ink.Right * s + px)) + 1,
                static_cast<int>(std::ceil(b.Ink.Bottom * s + py)) + 1};
  cairo_matrix_t m;
  cairo_get_matrix(ACairo, &m);
  if (clip && m.xy == 0 && m.yx == 0) {
    double l = ARect.Left, t = ARect.Top, r = ARect.Right, btm = ARect.Bottom;
    cairo_user_to_device(ACairo, &l, &t);
    cairo_user_to_device(ACairo, &r, &btm);
    auto limit = [](double v) { return std::clamp(v, -1e9, 1e9); };
    box.Left = std::max(box.Left, static_cast<int>(limit(std::floor(l - dx))) - 1);
    box.Top = std::max(box.Top, static_cast<int>(limit(std::floor(t - dy))) - 1);
    box.Right = std::min(box.Right, static_cast<int>(limit(std::ceil(r - dx))) + 1);
    box.Bottom = std::min(box.Bottom, static_cast<int>(limit(std::ceil(btm - dy))) + 1);
    if (box.IsEmpty()) return;
  }
  cairo_save(ACairo);
  if (clip) {
    cairo_rectangle(ACairo, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
    cairo_clip(ACairo);
  }

  // 6. Composite the cached glyphs there; render them again only when the
  //    fraction, the box (or, for colour glyphs, the font colour) changed.
  if (!b.Mask || b.PhaseX != px || b.PhaseY != py || !(b.MaskBox == box) ||
      (b.Colour && b.MaskColour != ASettings.FontColor))
    RenderMask(b, px, py, ASettings.FontColor, box);
  if (b.Mask) {
    cairo_identity_matrix(ACairo);
    if (b.Colour) {
      cairo_set_source_surface(ACairo, b.Mask.get(), dx + b.MaskBox.Left, dy + b.MaskBox.Top);
      cairo_paint_with_alpha(ACairo, AOpacity);
    } else {
      SetSource(ACairo, ASettings.FontColor, AOpacity);
      if (!BlendMask(ACairo, b.Mask.get(), dx + b.MaskBox.Left, dy + b.MaskBox.Top))
        cairo_mask_surface(ACairo, b.Mask.get(), dx + b.MaskBox.Left, dy + b.MaskBox.Top);
    }
  } else {
    SetSource(ACairo, ASettings.FontColor, AOpacity);
    cairo_move_to(ACairo, x, y);
    pango_cairo_show_layout(ACairo, b.Layout.get());
  }
  cairo_restore(ACairo);
}

std::string TTextEngine::UsedFamily(std::u16string_view AText, const TTextSettings& ASettings) {
  std::lock_guard lock(FLock);
  const TBlock& b = Block(AText, ASettings, -1, -1, 1);
  PangoLayoutLine* line = pango_layout_get_line_readonly(b.Layout.get(), 0);
  if (!line || !line->runs) return {};
  const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
  PangoFontDescription* described = pango_font_describe(run->item->analysis.font);
  const char* name = pango_font_description_get_family(described);
  std::string family = name ? name : "";
  pango_font_description_free(described);
  return family;
}

std::vector<TTextEngine::TLine> TTextEngine::Lines(std::u16string_view AText,
                                                   const TTextSettings& ASettings, float AWidth) {
  std::lock_guard lock(FLock);
  TTextSettings s = ASettings;
  s.Trimming = TTextTrimming::None;
  const TBlock& b = Block(AText, s, s.WordWrap && AWidth > 0 ? ToPango(AWidth) : -1, -1, 1);
  std::vector<TLine> lines;
  ForEachLine(b.Layout.get(), [&](PangoLayoutLine* ALine, const PangoRectangle&,
                                  const PangoRectangle& ALogical) {
    TLine line;
    line.Start = Utf16Index(AText, static_cast<std::size_t>(ALine->start_index));
    line.Logical = FromPango(ALogical);
    for (GSList* run = ALine->runs; run; run = run->next)
      line.Glyphs += static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs;
    if (!lines.empty()) lines.back().Length = line.Start - lines.back().Start;
    lines.push_back(line);
  });
  if (!lines.empty()) lines.back().Length = AText.size() - lines.back().Start;
  return lines;
}

}  // namespace ui::paint
