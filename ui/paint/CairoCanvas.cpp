/*
 * Draws onto a cairo context while tracking its own translation and a rectangular clip, so
 * visibility tests never query cairo; Save and Restore push and pop both together. Paths are
 * stretched from their own bounds onto a destination rectangle. A filled or stroked path small
 * enough is rasterised once into an alpha mask, kept in a process-wide cache keyed by shape, size,
 * thickness, subpixel phase and scale, with the least recently used entry evicted, and composited
 * in device space; larger ones are drawn straight into cairo. Text is handed to the text engine
 * singleton.
 */
#include "ui/paint/CairoCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "ui/core/PathData.h"
#include "ui/paint/TextEngine.h"

namespace ui::paint {

namespace {

// Distance of a cubic's control points from the corner for a quarter ellipse.
constexpr double kKappa = 0.5522847498307936;

// Masks beyond this many device pixels are not worth keeping.
constexpr double kMaxMaskPixels = 1024.0 * 1024.0;

// Mixes AValue into ASeed with a large odd constant and shifted copies of the seed, so the order
// of mixed values changes the result.
void HashMix(std::size_t& ASeed, std::size_t AValue) {
  ASeed ^= AValue + 0x9E3779B97F4A7C15ull + (ASeed << 6) + (ASeed >> 2);
}

void SetupStroke(cairo_t* ACairo, float AThickness) {
  cairo_set_line_width(ACairo, AThickness);
  // A mitred sharp vertex (the warning triangle's apex) would reach past
  // the element's bounds; a round join never leaves half the width.
  cairo_set_line_join(ACairo, CAIRO_LINE_JOIN_ROUND);
}

void SetFillRule(cairo_t* ACairo) {
  cairo_set_fill_rule(ACairo, TCairoCanvas::kPathFillRule == TFillRule::EvenOdd
                                  ? CAIRO_FILL_RULE_EVEN_ODD
                                  : CAIRO_FILL_RULE_WINDING);
}

}  // namespace

// ---------------------------------------------------------------- mask cache

TMaskCache& TMaskCache::Instance() {
  // One cache for the process, built on first use; its surfaces are freed only by eviction or
  // Clear.
  static TMaskCache cache;
  return cache;
}

std::size_t TMaskCache::Hash(const TKey& AKey, const std::vector<TPathPoint>& APoints) {
  std::size_t h = static_cast<std::size_t>(AKey.Kind);
  // Floats enter by their bit patterns, so any change in a dimension, phase or scale gives another
  // hash.
  for (float f : {AKey.Width, AKey.Height, AKey.Thickness, AKey.PhaseX, AKey.PhaseY, AKey.Scale})
    HashMix(h, std::bit_cast<std::uint32_t>(f));
  for (const TPathPoint& p : APoints) {
    HashMix(h, static_cast<std::size_t>(p.Kind));
    // X fills the high 32 bits and Y the low ones, one mixed value per point.
    HashMix(h, (std::size_t{std::bit_cast<std::uint32_t>(p.Point.X)} << 32) |
                   std::bit_cast<std::uint32_t>(p.Point.Y));
  }
  return h;
}

const TMaskCache::TMask* TMaskCache::Find(const TKey& AKey, const std::vector<TPathPoint>& APoints,
                                          std::size_t AHash) {
  // The cheap hash is compared first, so keys and point vectors are compared only on a likely
  // match; a hit renews LastUse for eviction.
  for (TEntry& e : FEntries)
    if (e.Hash == AHash && e.Key == AKey && e.Points == APoints) {
      e.LastUse = ++FClock;
      return &e.Mask;
    }
  return nullptr;
}

const TMaskCache::TMask& TMaskCache::Add(const TKey& AKey, const std::vector<TPathPoint>& APoints,
                                         std::size_t AHash, TMask AMask) {
  // At capacity the least recently used entry's surface is destroyed and the last entry is moved
  // into its slot, so the vector stays packed without shifting.
  if (FEntries.size() >= kCapacity) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.LastUse < b.LastUse; });
    cairo_surface_destroy(oldest->Mask.Surface);
    *oldest = std::move(FEntries.back());
    FEntries.pop_back();
  }
  // The cache owns AMask's surface from here; the returned reference holds only until the next Add
  // or Clear, which may move or destroy the entry.
  FEntries.push_back({AKey, APoints, AHash, AMask, ++FClock});
  return FEntries.back().Mask;
}

void TMaskCache::Clear() {
  for (TEntry& e : FEntries) cairo_surface_destroy(e.Mask.Surface);
  FEntries.clear();
}

// ---------------------------------------------------------------- canvas

TCairoCanvas::TCairoCanvas(cairo_t* ACairo, float AScale, const TRectF& AClip)
    : FCairo(ACairo), FScale(AScale) {
  // The tracked clip is in the canvas's untranslated coordinates; rectangles are offset by Dx and
  // Dy before being compared with it.
  FState.Clip = AClip;
}

void TCairoCanvas::Save() {
  // Cairo's state and FState are pushed together, so Restore brings back matrix, cairo clip and
  // tracked clip as one.
  cairo_save(FCairo);
  FSaved.push_back(FState);
}

void TCairoCanvas::Restore() {
  // An unmatched Restore does nothing rather than popping cairo's stack.
  if (FSaved.empty()) return;
  cairo_restore(FCairo);
  FState = FSaved.back();
  FSaved.pop_back();
}

void TCairoCanvas::Translate(float ADx, float ADy) {
  cairo_translate(FCairo, ADx, ADy);
  FState.Dx += ADx;
  FState.Dy += ADy;
}

void TCairoCanvas::IntersectClip(const TRectF& ARect) {
  cairo_rectangle(FCairo, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
  cairo_clip(FCairo);
  // Example: after Translate(10, 0), a tracked clip (0,0,100,100) and ARect (0,0,50,50) give
  // (10,0,60,50).
  FState.Clip = FState.Clip.Intersect(ARect.Offset(FState.Dx, FState.Dy));
}

bool TCairoCanvas::IsVisible(const TRectF& ARect) const {
  return ARect.Offset(FState.Dx, FState.Dy).IntersectsWith(FState.Clip);
}

void TCairoCanvas::SetSource(TAlphaColor AColor, float AOpacity) {
  // AColor packs alpha, red, green and blue from the high byte down; alpha is scaled by AOpacity,
  // so 0x80 alpha at opacity 0.5 gives about 0.25.
  cairo_set_source_rgba(FCairo, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                        (AColor & 0xFF) / 255.0, ((AColor >> 24) & 0xFF) / 255.0 * AOpacity);
}

void TCairoCanvas::RoundedRectPath(const TRectF& ARect, float AXRadius, float AYRadius,
                                   TCorners ACorners) {
  cairo_new_path(FCairo);
  const double l = ARect.Left, t = ARect.Top, r = ARect.Right, b = ARect.Bottom;
  // Radii are clamped to half the side, so corners may meet but not overlap: a rectangle 20 wide
  // with radius 15 uses 10.
  const double rx = std::clamp<double>(AXRadius, 0, (r - l) / 2);
  const double ry = std::clamp<double>(AYRadius, 0, (b - t) / 2);
  // No radius or no selected corner: a plain rectangle is exact and cheaper.
  if (rx <= 0 || ry <= 0 || (ACorners & TCorner::All) == 0) {
    cairo_rectangle(FCairo, l, t, r - l, b - t);
    return;
  }
  // Unselected corners get radius 0 and stay square.
  auto radii = [&](TCorners corner) {
    return (ACorners & corner) ? std::pair{rx, ry} : std::pair{0.0, 0.0};
  };
  const auto [tlx, tly] = radii(TCorner::TopLeft);
  const auto [trx, try_] = radii(TCorner::TopRight);
  const auto [brx, bry] = radii(TCorner::BottomRight);
  const auto [blx, bly] = radii(TCorner::BottomLeft);
  const double k = kKappa;
  // Clockwise from the end of the top-left corner.
  cairo_move_to(FCairo, l + tlx, t);
  cairo_line_to(FCairo, r - trx, t);
  // Each rounded corner is a cubic whose control points sit kKappa of the radius from its ends
  // toward the corner, close to a quarter ellipse.
  if (trx > 0) cairo_curve_to(FCairo, r - trx + k * trx, t, r, t + try_ - k * try_, r, t + try_);
  cairo_line_to(FCairo, r, b - bry);
  if (brx > 0) cairo_curve_to(FCairo, r, b - bry + k * bry, r - brx + k * brx, b, r - brx, b);
  cairo_line_to(FCairo, l + blx, b);
  if (blx > 0) cairo_curve_to(FCairo, l + blx - k * blx, b, l, b - bly + k * bly, l, b - bly);
  cairo_line_to(FCairo, l, t + tly);
  if (tlx > 0) cairo_curve_to(FCairo, l, t + tly - k * tly, l + tlx - k * tlx, t, l + tlx, t);
  cairo_close_path(FCairo);
}

void TCairoCanvas::FillRect(const TRectF& ARect, float AXRadius, float AYRadius,
                            TCorners ACorners, TAlphaColor AColor, float AOpacity) {
  // Nothing is drawn for an empty rectangle, zero opacity or a fully transparent colour.
  if (ARect.IsEmpty() || AOpacity <= 0 || (AColor >> 24) == 0) return;
  RoundedRectPath(ARect, AXRadius, AYRadius, ACorners);
  SetSource(AColor, AOpacity);
  cairo_fill(FCairo);
}

void TCairoCanvas::DrawRect(const TRectF& ARect, float AXRadius, float AYRadius,
                            TCorners ACorners, const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0 || ARect.Width() < 0 || ARect.Height() < 0)
    return;
  RoundedRectPath(ARect, AXRadius, AYRadius, ACorners);
  SetSource(AStroke.Color, AOpacity);
  // Unlike path strokes, rectangle outlines keep cairo's current line join.
  cairo_set_line_width(FCairo, AStroke.Thickness);
  cairo_stroke(FCairo);
}

bool TCairoCanvas::PathToCairo(cairo_t* ACairo, const TPathData& APath, const TRectF& ADest) {
  const TRectF bounds = APath.GetBounds();
  if (APath.IsEmpty() || ADest.IsEmpty() || bounds.IsEmpty()) return false;
  // Stretch: the path's own bounds onto the destination. Points are mapped
  // here rather than through the matrix, so a stroke keeps its width.
  const double sx = static_cast<double>(ADest.Width()) / bounds.Width();
  // Example: bounds (0,0,10,20) onto (100,100,150,200) scale both axes by 5, so (10,20) maps to
  // (150,200).
  const double sy = static_cast<double>(ADest.Height()) / bounds.Height();
  auto mapX = [&](float x) { return ADest.Left + (x - bounds.Left) * sx; };
  auto mapY = [&](float y) { return ADest.Top + (y - bounds.Top) * sy; };

  cairo_new_path(ACairo);
  const std::vector<TPathPoint>& points = APath.Points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPathPoint& p = points[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: cairo_move_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y)); break;
      case TPathPointKind::LineTo: cairo_line_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y)); break;
      case TPathPointKind::CurveTo:
        // Three CurveTo points in a row form one cubic: two controls and the end point, consumed
        // together.
        if (i + 2 < points.size() && points[i + 1].Kind == TPathPointKind::CurveTo &&
            points[i + 2].Kind == TPathPointKind::CurveTo) {
          const TPointF c2 = points[i + 1].Point;
          const TPointF end = points[i + 2].Point;
          cairo_curve_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y), mapX(c2.X), mapY(c2.Y),
                         mapX(end.X), mapY(end.Y));
          i += 2;
        } else {
          // A broken triple (not made by the parser): keep going as a line.
          cairo_line_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y));
        }
        break;
      case TPathPointKind::Close: cairo_close_path(ACairo); break;
    }
  }
  return true;
}

bool TCairoCanvas::PaintPathMask(const TPathData& APath, const TRectF& ADest,
                                 TMaskCache::TKind AKind, float AThickness, TAlphaColor AColor,
                                 float AOpacity) {
  // 1. Where the destination's origin falls in device pixels: the whole
  //    part places the mask, the fraction is rendered into it.
  double ox = ADest.Left, oy = ADest.Top;
  cairo_user_to_device(FCairo, &ox, &oy);
  // Example: an origin at device x 12.3 is placed at 12 and the mask is rendered shifted by 0.3.
  const double fx = std::floor(ox), fy = std::floor(oy);
  // The pad leaves room for half the stroke plus a pixel per side: thickness 2 at scale 1.5 gives
  // 1 + ceil(1.5) = 3.
  const int pad = 1 + static_cast<int>(std::ceil(AThickness * FScale / 2));
  // The extra pixel absorbs the fractional phase; width 40 at scale 1.5 with pad 3 gives ceil(61)
  // + 6 = 67.
  const double w = std::ceil(ADest.Width() * FScale + 1) + 2 * pad;
  const double h = std::ceil(ADest.Height() * FScale + 1) + 2 * pad;
  // Returning false makes the caller draw the path straight into cairo.
  if (w * h > kMaxMaskPixels) return false;

  // The key holds the subpixel phase, not the position, so the same shape at another whole-pixel
  // spot reuses the mask.
  const TMaskCache::TKey key{AKind,      ADest.Width(),
                             ADest.Height(), AThickness,
                             static_cast<float>(ox - fx), static_cast<float>(oy - fy),
                             FScale};
  const std::vector<TPathPoint>& points = APath.Points();
  const std::size_t hash = TMaskCache::Hash(key, points);
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = cache.Find(key, points, hash);
  if (!mask) {
    // 2. Rasterise once, opaque, into an alpha-only surface.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(surface);
    // A quarter pixel of flattening error is invisible and halves the
    // segments the stroker and the scan converter see (default: a tenth).
    cairo_set_tolerance(cr, 0.25);
    // The pad plus the phase here matches compositing at fx - pad below, so the mask lands exactly
    // where a direct draw would.
    cairo_translate(cr, pad + key.PhaseX, pad + key.PhaseY);
    cairo_scale(cr, FScale, FScale);
    PathToCairo(cr, APath, {0, 0, ADest.Width(), ADest.Height()});
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (AKind == TMaskCache::TKind::Fill) {
      SetFillRule(cr);
      cairo_fill(cr);
    } else {
      SetupStroke(cr, AThickness);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Flushed so that cairo sees the finished pixels when the surface is used as a mask.
    cairo_surface_flush(surface);
    mask = &cache.Add(key, points, hash, {surface, pad});
  }
  // 3. Composite it in device space; the clip stays as it is.
  cairo_save(FCairo);
  // The mask is already at device scale and whole-pixel placed, so the user matrix is dropped;
  // cairo_restore brings it back.
  cairo_identity_matrix(FCairo);
  SetSource(AColor, AOpacity);
  cairo_mask_surface(FCairo, mask->Surface, fx - mask->Pad, fy - mask->Pad);
  cairo_restore(FCairo);
  return true;
}

void TCairoCanvas::FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                            float AOpacity) {
  if (AOpacity <= 0 || (AColor >> 24) == 0) return;
  if (APath.IsEmpty() || ADest.IsEmpty() || APath.GetBounds().IsEmpty()) return;
  // The cached mask is tried first; false means it would be too large.
  if (PaintPathMask(APath, ADest, TMaskCache::TKind::Fill, 0, AColor, AOpacity)) return;
  PathToCairo(FCairo, APath, ADest);
  SetFillRule(FCairo);
  SetSource(AColor, AOpacity);
  cairo_fill(FCairo);
}

void TCairoCanvas::DrawPath(const TPathData& APath, const TRectF& ADest,
                            const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0)
    return;
  if (APath.IsEmpty() || ADest.IsEmpty() || APath.GetBounds().IsEmpty()) return;
  if (PaintPathMask(APath, ADest, TMaskCache::TKind::Stroke, AStroke.Thickness, AStroke.Color,
                    AOpacity))
    return;
  // Saving keeps the round join and line width of the stroke from carrying into later drawing.
  cairo_save(FCairo);
  PathToCairo(FCairo, APath, ADest);
  SetSource(AStroke.Color, AOpacity);
  SetupStroke(FCairo, AStroke.Thickness);
  cairo_stroke(FCairo);
  cairo_restore(FCairo);
}

void TCairoCanvas::FillText(const TRectF& ARect, std::u16string_view AText,
                            const TTextSettings& ASettings, float AOpacity) {
  // The text engine draws straight into the context, at the canvas scale, for crisp glyphs.
  TTextEngine::Instance().Draw(FCairo, ARect, AText, ASettings, AOpacity, FScale);
}

}  // namespace ui::paint
