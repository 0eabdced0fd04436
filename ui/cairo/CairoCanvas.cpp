/*
 * Draws the painter's rectangles, paths and text onto a cairo_t. FState mirrors what Cairo's
 * matrix and clip hold: the offset and scale to form coordinates, the clip in form coordinates,
 * and whether every clip edge lies on whole device pixels. This lets visibility and alignment
 * tests run without asking Cairo, and Save and Restore keep the mirror's stack in step with
 * cairo_save and cairo_restore. Fills try the piece-wise box routes first; paths go through an
 * alpha mask cached per size and sub-pixel phase, composited by BlendMask or cairo_mask_surface,
 * with a fallback to drawing straight through Cairo. Each draw that reaches Cairo calls Settle or
 * SettleAround first.
 */
#include "ui/cairo/CairoCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ui/cairo/Blend.h"
#include "ui/cairo/ReducedPaths.h"
#include "ui/cairo/TextEngine.h"
#include "ui/core/PathData.h"

namespace ui::paint {

namespace {

// Distance of a cubic's control points from the corner for a quarter ellipse.
constexpr double kKappa = 0.5522847498307936;

// Counts the points handed to Cairo by PathToCairo across every canvas, read through
// PathPointsDrawn; nothing here resets it.
std::size_t gPathPointsDrawn = 0;

void SetupStroke(cairo_t* ACairo, float AThickness, bool AReduced) {
  cairo_set_line_width(ACairo, AThickness);
  // A mitred sharp vertex (the warning triangle's apex) would reach past
  // the element's bounds; a round join never leaves half the width. A path
  // reduced for its size has corners a pixel or less apart, where a bevel
  // looks the same and costs the stroker a fraction.
  cairo_set_line_join(ACairo, AReduced ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND);
}

// Every path uses one fill rule, taken from the class constant.
void SetFillRule(cairo_t* ACairo) {
  cairo_set_fill_rule(ACairo, TCairoCanvas::kPathFillRule == TFillRule::EvenOdd
                                  ? CAIRO_FILL_RULE_EVEN_ODD
                                  : CAIRO_FILL_RULE_WINDING);
}

// The same test as RoundedRectPath's for a plain rectangle.
bool PlainCorners(float AXRadius, float AYRadius, TCorners ACorners) {
  // Written as !(r > 0) so that a NaN radius counts as none.
  return !(AXRadius > 0) || !(AYRadius > 0) || (ACorners & TCorner::All) == 0;
}

}  // namespace

TCairoCanvas::TCairoCanvas(cairo_t* ACairo, float AScale, const TRectF& AClip)
    : FCairo(ACairo), FScale(AScale) {
  FState.Clip = AClip;
}

void TCairoCanvas::Save() {
  cairo_save(FCairo);
  // FSaved holds one entry per cairo_save made here, so Restore pops both stacks together.
  FSaved.push_back(FState);
}

void TCairoCanvas::Restore() {
  // An unmatched Restore touches neither Cairo nor the mirror.
  if (FSaved.empty()) return;
  cairo_restore(FCairo);
  FState = FSaved.back();
  FSaved.pop_back();
}

void TCairoCanvas::Translate(float ADx, float ADy) {
  cairo_translate(FCairo, ADx, ADy);
  // The mirrored offset is in form units: at Scale 2, Translate(5, 0) moves Dx by 10, matching
  // Cairo's translate in the current scaled space.
  FState.Dx += ADx * FState.Scale;
  FState.Dy += ADy * FState.Scale;
}

void TCairoCanvas::Scale(float AFactor) {
  // Non-positive, NaN, infinite and unit factors change nothing.
  if (!(AFactor > 0) || !std::isfinite(AFactor) || AFactor == 1) return;
  cairo_scale(FCairo, AFactor, AFactor);
  FState.Scale *= AFactor;
}

// Maps a local rectangle to the form coordinates that FState.Clip is held in, using the mirrored
// offset and scale rather than Cairo's matrix.
TRectF TCairoCanvas::ToForm(const TRectF& ARect) const {
  if (FState.Scale == 1) return ARect.Offset(FState.Dx, FState.Dy);
  const float s = FState.Scale;
  return {ARect.Left * s + FState.Dx, ARect.Top * s + FState.Dy, ARect.Right * s + FState.Dx,
          ARect.Bottom * s + FState.Dy};
}

void TCairoCanvas::IntersectClip(const TRectF& ARect) {
  cairo_rectangle(FCairo, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
  cairo_clip(FCairo);
  TDeviceBox box;
  // The clip stays aligned only while each intersected rectangle lands on whole device pixels (256
  // DeviceBox units each). One unaligned or unmappable rectangle clears the flag until a Restore
  // brings back an earlier state.
  FState.ClipAligned = FState.ClipAligned && DeviceBox(ARect, box) && box.X0 % 256 == 0 &&
                       box.Y0 % 256 == 0 && box.X1 % 256 == 0 && box.Y1 % 256 == 0;
  FState.Clip = FState.Clip.Intersect(ToForm(ARect));
}

bool TCairoCanvas::IsVisible(const TRectF& ARect) const {
  // Tested against the mirrored clip only, without asking Cairo.
  return ToForm(ARect).IntersectsWith(FState.Clip);
}

void TCairoCanvas::SetSource(TAlphaColor AColor, float AOpacity) {
  // AColor holds alpha in the top byte, then red, green and blue; AOpacity scales only the alpha.
  cairo_set_source_rgba(FCairo, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                        (AColor & 0xFF) / 255.0, ((AColor >> 24) & 0xFF) / 255.0 * AOpacity);
}

void TCairoCanvas::RoundedRectPath(cairo_t* ACairo, const TRectF& ARect, float AXRadius,
                                   float AYRadius, TCorners ACorners) {
  cairo_new_path(ACairo);
  const double l = ARect.Left, t = ARect.Top, r = ARect.Right, b = ARect.Bottom;
  // Radii are clamped to half of each side: a 10 by 40 rectangle with radius 8 gets rx 5 and ry 8.
  const double rx = std::clamp<double>(AXRadius, 0, (r - l) / 2);
  const double ry = std::clamp<double>(AYRadius, 0, (b - t) / 2);
  if (rx <= 0 || ry <= 0 || (ACorners & TCorner::All) == 0) {
    cairo_rectangle(ACairo, l, t, r - l, b - t);
    return;
  }
  // Corners not in ACorners get radius zero, so their sides meet square and the curve is skipped.
  auto radii = [&](TCorners corner) {
    return (ACorners & corner) ? std::pair{rx, ry} : std::pair{0.0, 0.0};
  };
  const auto [tlx, tly] = radii(TCorner::TopLeft);
  const auto [trx, try_] = radii(TCorner::TopRight);
  const auto [brx, bry] = radii(TCorner::BottomRight);
  const auto [blx, bly] = radii(TCorner::BottomLeft);
  const double k = kKappa;
  // Clockwise from the end of the top-left corner.
  cairo_move_to(ACairo, l + tlx, t);
  cairo_line_to(ACairo, r - trx, t);
  // Each quarter ellipse puts its two control points kKappa of the radius along the tangents from
  // its two ends.
  if (trx > 0) cairo_curve_to(ACairo, r - trx + k * trx, t, r, t + try_ - k * try_, r, t + try_);
  cairo_line_to(ACairo, r, b - bry);
  if (brx > 0) cairo_curve_to(ACairo, r, b - bry + k * bry, r - brx + k * brx, b, r - brx, b);
  cairo_line_to(ACairo, l + blx, b);
  if (blx > 0) cairo_curve_to(ACairo, l + blx - k * blx, b, l, b - bly + k * bly, l, b - bly);
  cairo_line_to(ACairo, l, t + tly);
  if (tlx > 0) cairo_curve_to(ACairo, l, t + tly - k * tly, l + tlx - k * tlx, t, l + tlx, t);
  cairo_close_path(ACairo);
}

bool TCairoCanvas::DeviceBox(const TRectF& ARect, TDeviceBox& ABox) const {
  cairo_matrix_t m;
  cairo_get_matrix(FCairo, &m);
  // Only an axis-aligned matrix with positive scales maps a rectangle to a rectangle with the same
  // edges in the same order; any other matrix reports no box.
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  // The origin transformed, then the size added as a device distance, each
  // rounded to 1/256 as cairo does.
  double x = ARect.Left, y = ARect.Top;
  cairo_user_to_device(FCairo, &x, &y);
  const double w = m.xx * (static_cast<double>(ARect.Right) - ARect.Left);
  const double h = m.yy * (static_cast<double>(ARect.Bottom) - ARect.Top);
  constexpr double kLimit = 1 << 20;  // well inside cairo's fixed-point range
  if (!(std::abs(x) < kLimit && std::abs(y) < kLimit && std::abs(w) < kLimit &&
        std::abs(h) < kLimit))
    return false;
  // Converts to 1/256-pixel units: Left 10.5 at scale 2 with no offset gives x 21 and X0 5376. X1
  // adds the rounded width, not the rounded right edge.
  auto fixed = [](double v) { return static_cast<std::int64_t>(std::nearbyint(v * 256)); };
  ABox.X0 = fixed(x);
  ABox.Y0 = fixed(y);
  ABox.X1 = ABox.X0 + fixed(w);
  ABox.Y1 = ABox.Y0 + fixed(h);
  return true;
}

void TCairoCanvas::FillRect(const TRectF& ARect, float AXRadius, float AYRadius,
                            TCorners ACorners, TAlphaColor AColor, float AOpacity) {
  // An empty rectangle, zero opacity or a colour with zero alpha draws nothing.
  if (ARect.IsEmpty() || AOpacity <= 0 || (AColor >> 24) == 0) return;
  SetSource(AColor, AOpacity);
  const bool square = PlainCorners(AXRadius, AYRadius, ACorners);
  // FillBoxInPieces and FillRoundedInPieces return false when they leave the rectangle to Cairo.
  // Only rectangles rounded at all four corners are offered to FillRoundedInPieces.
  if (square && FillBoxInPieces(ARect)) return;
  if (!square && (ACorners & TCorner::All) == TCorner::All &&
      FillRoundedInPieces(ARect, AXRadius, AYRadius))
    return;
  Settle();
  RoundedRectPath(FCairo, ARect, AXRadius, AYRadius, ACorners);
  cairo_fill(FCairo);
}

void TCairoCanvas::DrawRect(const TRectF& ARect, float AXRadius, float AYRadius,
                            TCorners ACorners, const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0 || ARect.Width() < 0 || ARect.Height() < 0)
    return;
  // A plain rectangle's outline on whole device pixels (a one unit line
  // around a box inset by half a unit) touches nothing inside its inner
  // edge, which may stay as it is known.
  TDeviceBox outer{}, inner{};
  const float half = AStroke.Thickness / 2;
  // Example at scale 1 with a whole-pixel clip: rect 10.5..20.5 with thickness 1 gives outer
  // 10..21 and inner 11..20, so SettleAround gets 11, 11, 20, 20. The strict inner tests require
  // the stroke to leave an inside.
  bool ring = PlainCorners(AXRadius, AYRadius, ACorners) && FState.ClipAligned &&
              DeviceBox({ARect.Left - half, ARect.Top - half, ARect.Right + half, ARect.Bottom + half}, outer) &&
              DeviceBox({ARect.Left + half, ARect.Top + half, ARect.Right - half, ARect.Bottom - half}, inner) &&
              outer.X0 <= inner.X0 && inner.X0 < inner.X1 && inner.X1 <= outer.X1 && outer.Y0 <= inner.Y0 &&
              inner.Y0 < inner.Y1 && inner.Y1 <= outer.Y1;
  // Every edge must be a whole pixel; the loop runs even when ring is already false, and then
  // leaves it false.
  for (std::int64_t v : {outer.X0, outer.Y0, outer.X1, outer.Y1, inner.X0, inner.Y0, inner.X1, inner.Y1})
    ring = ring && v % 256 == 0;
  if (ring)
    SettleAround(inner.X0 / 256, inner.Y0 / 256, inner.X1 / 256, inner.Y1 / 256);
  else
    Settle();
  RoundedRectPath(FCairo, ARect, AXRadius, AYRadius, ACorners);
  SetSource(AStroke.Color, AOpacity);
  cairo_set_line_width(FCairo, AStroke.Thickness);
  cairo_stroke(FCairo);
}

std::size_t TCairoCanvas::PathPointsDrawn() { return gPathPointsDrawn; }

const std::vector<TPathPoint>& TCairoCanvas::PointsFor(const TPathData& APath,
                                                       const TRectF& ADest) const {
  // Gives the scale factors from path units to device pixels: a path 24 units wide drawn 48 wide
  // at device scale 1.5 asks for 3.
  const TRectF bounds = APath.GetBounds();
  const double scale = DeviceScale();
  return TReducedPaths::Instance().For(APath, scale * ADest.Width() / bounds.Width(),
                                       scale * ADest.Height() / bounds.Height());
}

// Points are mapped one by one rather than through the matrix. For example, bounds 0..24 onto a
// destination 100..148 give sx 2, so x 6 lands at 112.
bool TCairoCanvas::PathToCairo(cairo_t* ACairo, const TPathData& APath,
                               const std::vector<TPathPoint>& APoints, const TRectF& ADest) {
  const TRectF bounds = APath.GetBounds();
  // Empty input leaves the Cairo path untouched and returns false.
  if (APath.IsEmpty() || ADest.IsEmpty() || bounds.IsEmpty()) return false;
  // Stretch: the path's own bounds onto the destination. Points are mapped
  // here rather than through the matrix, so a stroke keeps its width.
  const double sx = static_cast<double>(ADest.Width()) / bounds.Width();
  const double sy = static_cast<double>(ADest.Height()) / bounds.Height();
  auto mapX = [&](float x) { return ADest.Left + (x - bounds.Left) * sx; };
  auto mapY = [&](float y) { return ADest.Top + (y - bounds.Top) * sy; };

  cairo_new_path(ACairo);
  const std::vector<TPathPoint>& points = APoints;
  gPathPointsDrawn += points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPathPoint& p = points[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: cairo_move_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y)); break;
      case TPathPointKind::LineTo: cairo_line_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y)); break;
      case TPathPointKind::CurveTo:
        // A curve takes three CurveTo points (control, control, end), and i skips the two it
        // consumes.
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
  // ox and oy become device coordinates. For example, 12.3 gives a floor of 12 and a phase of 0.3,
  // which both keys and offsets the mask.
  cairo_user_to_device(FCairo, &ox, &oy);
  const double fx = std::floor(ox), fy = std::floor(oy);
  // The mask is made for the device pixels one local unit covers, which
  // a scale of the local space changes.
  const float scale = DeviceScale();
  // pad covers half the stroke in device pixels plus one: thickness 3 at scale 1 gives 1 + 2 = 3.
  // The + 1 in w and h leaves room for a phase of up to a pixel.
  const int pad = 1 + static_cast<int>(std::ceil(AThickness * scale / 2));
  const double w = std::ceil(ADest.Width() * scale + 1) + 2 * pad;
  const double h = std::ceil(ADest.Height() * scale + 1) + 2 * pad;
  // A mask too large for the cache returns false, and the caller then draws the path through
  // Cairo.
  if (w * h > TMaskCache::kMaxPixels) return false;

  // Size, phase, thickness, scale, and the path's hash and point count all form the key, so a
  // change to any of them needs another mask.
  const TMaskCache::TKey key{.Kind = AKind,
                             .Width = ADest.Width(),
                             .Height = ADest.Height(),
                             .PhaseX = static_cast<float>(ox - fx),
                             .PhaseY = static_cast<float>(oy - fy),
                             .Thickness = AThickness,
                             .ScaleX = scale,
                             .ScaleY = scale,
                             .Path = APath.Hash(),
                             .Points = APath.Points().size()};
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = cache.Find(key);
  // Tries Find, then Promote; the mask is rasterised only when neither returns one.
  if (!mask) mask = cache.Promote(key);
  if (!mask) {
    // 2. Rasterise once, opaque, into an alpha-only surface: the path's
    //    scratch one while it keeps changing size.
    const TMaskCache::TMask* scratch =
        cache.Scratch(key, static_cast<int>(w), static_cast<int>(h), pad);
    // Without a scratch surface, a new A8 surface is made and then handed to the cache with Add
    // below.
    cairo_surface_t* surface =
        scratch ? scratch->Surface
                : cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(surface);
    // A quarter pixel of flattening error is invisible and halves the
    // segments the stroker and the scan converter see (default: a tenth).
    cairo_set_tolerance(cr, 0.25);
    cairo_translate(cr, pad + key.PhaseX, pad + key.PhaseY);
    cairo_scale(cr, scale, scale);
    const std::vector<TPathPoint>& points = PointsFor(APath, ADest);
    PathToCairo(cr, APath, points, {0, 0, ADest.Width(), ADest.Height()});
    // Uses opaque black because an A8 surface keeps only alpha, so the mask holds coverage alone.
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (AKind == TMaskCache::TKind::Fill) {
      SetFillRule(cr);
      cairo_fill(cr);
    } else {
      // If PointsFor returned something other than the path's own points, the path was reduced and
      // gets bevel joins.
      SetupStroke(cr, AThickness, &points != &APath.Points());
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Flushed so that the pixel data BlendMask reads is complete.
    cairo_surface_flush(surface);
    mask = scratch ? scratch : &cache.Add(key, {surface, pad});
  }
  // 3. Composite it in device space; the clip stays as it is.
  Settle();
  cairo_save(FCairo);
  // The mask is placed in device pixels, so the matrix is cleared; cairo_restore brings back the
  // matrix and the source.
  cairo_identity_matrix(FCairo);
  SetSource(AColor, AOpacity);
  // Both routes put the mask's origin pad pixels up and to the left of the floored origin, where
  // its padding was rasterised.
  if (!BlendMask(FCairo, mask->Surface, fx - mask->Pad, fy - mask->Pad))
    cairo_mask_surface(FCairo, mask->Surface, fx - mask->Pad, fy - mask->Pad);
  cairo_restore(FCairo);
  return true;
}

void TCairoCanvas::FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                            float AOpacity) {
  if (AOpacity <= 0 || (AColor >> 24) == 0) return;
  if (APath.IsEmpty() || ADest.IsEmpty() || APath.GetBounds().IsEmpty()) return;
  // The mask route comes first. It returns false only when the mask would be too large, and the
  // path is then filled directly.
  if (PaintPathMask(APath, ADest, TMaskCache::TKind::Fill, 0, AColor, AOpacity)) return;
  Settle();
  PathToCairo(FCairo, APath, PointsFor(APath, ADest), ADest);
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
  Settle();
  // cairo_save and cairo_restore undo the stroke's line width, join and source afterwards.
  cairo_save(FCairo);
  const std::vector<TPathPoint>& points = PointsFor(APath, ADest);
  PathToCairo(FCairo, APath, points, ADest);
  SetSource(AStroke.Color, AOpacity);
  SetupStroke(FCairo, AStroke.Thickness, &points != &APath.Points());
  cairo_stroke(FCairo);
  cairo_restore(FCairo);
}

void TCairoCanvas::FillText(const TRectF& ARect, std::u16string_view AText,
                            const TTextSettings& ASettings, float AOpacity) {
  Settle();
  // Text is drawn by the shared text engine at the canvas's device scale.
  TTextEngine::Instance().Draw(FCairo, ARect, AText, ASettings, AOpacity, DeviceScale());
}

}  // namespace ui::paint
