// TCairoCanvas's fills in pieces: a rectangle's whole device pixels
// blended by our own code, straight from a cached layer where one lies
// beneath, and its rim as Cairo fills it (through masks kept for its size
// and phase). The rest of the canvas is in CairoCanvas.cpp.
#include "ui/cairo/CairoCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/cairo/Blend.h"

namespace ui::paint {

namespace {

// Columns AX0..AX1 of row AY of AFrom into the row ALine at the same
// columns.
void CopyRuns(const TRunImage& AFrom, int AY, int AX0, int AX1, std::uint8_t* ALine) {
  if (AX1 <= AX0) return;
  AFrom.ForRuns(
      AY, AX0, AX1,
      [&](int AX, int AN, std::uint32_t APixel) {
        FillRow(ALine + AX * 4, static_cast<std::size_t>(AN), APixel);
      },
      [&](int AX, int AN, const std::uint32_t* APixels) {
        std::memcpy(ALine + AX * 4, APixels, static_cast<std::size_t>(AN) * 4);
      });
}

}  // namespace

bool TCairoCanvas::BlendSolidBox(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1,
                                 std::int64_t AY1) {
  TDirectTarget direct;
  if (!DirectTarget(FCairo, direct)) return false;
  cairo_surface_t* target = direct.Surface;
  // 1. The box within the clip and the surface.
  const std::int64_t x0 = std::max(AX0, direct.X0), y0 = std::max(AY0, direct.Y0);
  const std::int64_t x1 = std::min(AX1, direct.X1), y1 = std::min(AY1, direct.Y1);
  if (x1 <= x0 || y1 <= y0) return true;
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  if (!data) return false;
  // Pixman's OVER of the solid colour, byte for byte.
  const TSolidOver over(direct.Pixel);
  const std::size_t pixels = static_cast<std::size_t>(x1 - x0);
  auto inside = [&](std::int64_t ALeft, std::int64_t ATop, std::int64_t ARight, std::int64_t ABottom) {
    return x0 >= ALeft && y0 >= ATop && x1 <= ARight && y1 <= ABottom;
  };

  // 2. What lies beneath comes from the pending copy, if the box lies in
  //    it: read from there, so the copy and the blend are one pass.
  const bool fused = FPending.From && FPending.Target == target &&
                     inside(FPending.X0, FPending.Y0, FPending.X1, FPending.Y1);
  if (FPending.From && !fused) Settle();
  if (fused) {
    const TPendingCopy p = FPending;
    FPending = {};
    // A stretch of one colour beneath blends to one colour; the rows of a
    // window repeat the same few, so the last one is kept.
    std::uint32_t lastFrom = 0, lastTo = 0;
    bool last = false;
    auto blendPixel = [&](std::uint32_t APixel) {
      if (!last || APixel != lastFrom) {
        last = true;
        lastFrom = APixel;
        lastTo = over.Over(APixel);
      }
      return lastTo;
    };
    const auto width = static_cast<std::size_t>(p.X1 - p.X0) * 4;
    for (std::int64_t y = p.Y0; y < p.Y1; ++y) {
      std::uint8_t* line = data + y * stride;
      const bool blends = y >= y0 && y < y1;
      // A row the same as the one above in the layer, and treated alike,
      // comes out the same.
      if (y > p.Y0 && p.From->SameAsAbove(static_cast<int>(y)) && blends == (y - 1 >= y0 && y - 1 < y1)) {
        std::memcpy(line + p.X0 * 4, line - stride + p.X0 * 4, width);
        continue;
      }
      if (!blends) {
        CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(p.X0), static_cast<int>(p.X1), line);
        continue;
      }
      CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(p.X0), static_cast<int>(x0), line);
      CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(x1), static_cast<int>(p.X1), line);
      if (over.Opaque()) {
        FillRow(line + x0 * 4, pixels, over.Pixel());
        continue;
      }
      p.From->ForRuns(
          static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1),
          [&](int AX, int AN, std::uint32_t APixel) {
            FillRow(line + AX * 4, static_cast<std::size_t>(AN), blendPixel(APixel));
          },
          [&](int AX, int AN, const std::uint32_t* APixels) {
            over.Span(line + AX * 4, reinterpret_cast<const std::uint8_t*>(APixels),
                      static_cast<std::size_t>(AN) * 4);
          });
    }
    // The box now holds the layer's rows blended alike.
    FKnown = {p.From, target, x0, y0, x1, y1};
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(p.X0), static_cast<int>(p.Y0),
                                       static_cast<int>(p.X1 - p.X0), static_cast<int>(p.Y1 - p.Y0));
    return true;
  }
  // 3. In place. Over such a box (a card over the backdrop), a row whose
  //    layer row is the one above's holds what that row held, and comes
  //    out as it did.
  const bool known =
      FKnown.From && FKnown.Target == target && inside(FKnown.X0, FKnown.Y0, FKnown.X1, FKnown.Y1);
  if (FKnown.From && !known &&
      !(x1 <= FKnown.X0 || x0 >= FKnown.X1 || y1 <= FKnown.Y0 || y0 >= FKnown.Y1))
    FKnown = {};
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint8_t* row = data + y * stride + x0 * 4;
    if (known && y > y0 && FKnown.From->SameAsAbove(static_cast<int>(y)))
      std::memcpy(row, row - stride, pixels * 4);
    else if (over.Opaque())
      FillRow(row, pixels, over.Pixel());
    else
      over.Span(row, row, pixels * 4);
  }
  if (known) FKnown = {FKnown.From, target, x0, y0, x1, y1};
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(x0), static_cast<int>(y0),
                                     static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  return true;
}

void TCairoCanvas::DeferCopy(const TRunImage& AFrom, int AX0, int AY0, int AX1, int AY1) {
  Settle();
  if (AX1 <= AX0 || AY1 <= AY0) return;
  FPending = {&AFrom, AX0, AY0, AX1, AY1, cairo_get_target(FCairo)};
}

void TCairoCanvas::SettleAround(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1,
                                std::int64_t AY1) {
  // A pending copy and a known box never stand together: the blend that
  // ends the one makes the other.
  if (FPending.From) {
    Settle();
    return;
  }
  if (!FKnown.From) return;
  FKnown.X0 = std::max(FKnown.X0, AX0);
  FKnown.Y0 = std::max(FKnown.Y0, AY0);
  FKnown.X1 = std::min(FKnown.X1, AX1);
  FKnown.Y1 = std::min(FKnown.Y1, AY1);
  if (FKnown.X1 <= FKnown.X0 || FKnown.Y1 <= FKnown.Y0) FKnown = {};
}

void TCairoCanvas::Settle() {
  FKnown = {};
  if (!FPending.From) return;
  const TPendingCopy p = FPending;
  FPending = {};
  cairo_surface_flush(p.Target);
  unsigned char* to = cairo_image_surface_get_data(p.Target);
  const int stride = cairo_image_surface_get_stride(p.Target);
  if (!to) return;
  for (std::int64_t y = p.Y0; y < p.Y1; ++y)
    CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(p.X0), static_cast<int>(p.X1),
             to + y * stride);
  cairo_surface_mark_dirty_rectangle(p.Target, static_cast<int>(p.X0), static_cast<int>(p.Y0),
                                     static_cast<int>(p.X1 - p.X0), static_cast<int>(p.Y1 - p.Y0));
}

bool TCairoCanvas::FillBoxInPieces(const TRectF& ARect) {
  // Under a clip with fractional edges cairo blends the clip's coverage in
  // differently for each piece.
  TDeviceBox box;
  if (!FState.ClipAligned || !DeviceBox(ARect, box)) return false;
  const std::int64_t x0 = box.X0, y0 = box.Y0, x1 = box.X1, y1 = box.Y1;
  auto floorPixel = [](std::int64_t v) {
    return v >= 0 ? v / 256 * 256 : -((-v + 255) / 256 * 256);
  };
  const std::int64_t ix0 = -floorPixel(-x0), iy0 = -floorPixel(-y0);
  const std::int64_t ix1 = floorPixel(x1), iy1 = floorPixel(y1);
  // No whole pixel inside: Cairo's.
  if (ix1 <= ix0 || iy1 <= iy0) return false;
  // Aligned already: Cairo composites it whole, as the blend below does,
  // but first copies what a cached layer holds beneath it.
  if (ix0 == x0 && iy0 == y0 && ix1 == x1 && iy1 == y1) {
    cairo_save(FCairo);
    cairo_identity_matrix(FCairo);
    const bool blended = BlendSolidBox(ix0 / 256, iy0 / 256, ix1 / 256, iy1 / 256);
    cairo_restore(FCairo);
    return blended;
  }

  // An unaligned box goes through cairo's antialiased path a row at a time;
  // only its rim needs that. The whole pixels inside are one aligned box,
  // the rim four boxes (top and bottom with the corners) that split the
  // original along pixel borders, so every pixel keeps its coverage.
  cairo_save(FCairo);
  cairo_identity_matrix(FCairo);
  auto fill = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (r <= l || b <= t) return;
    Settle();
    cairo_new_path(FCairo);
    cairo_rectangle(FCairo, l / 256.0, t / 256.0, (r - l) / 256.0, (b - t) / 256.0);
    cairo_fill(FCairo);
  };
  if (!BlendSolidBox(ix0 / 256, iy0 / 256, ix1 / 256, iy1 / 256)) {
    fill(ix0, iy0, ix1, iy1);
  } else if (FillEdgesThroughMask(x0, y0, x1, y1, ix0 / 256, iy0 / 256, ix1 / 256, iy1 / 256)) {
    cairo_restore(FCairo);
    return true;
  }
  fill(x0, y0, x1, iy0);
  fill(x0, iy1, x1, y1);
  fill(x0, iy0, ix0, iy1);
  fill(ix1, iy0, x1, iy1);
  cairo_restore(FCairo);
  return true;
}

bool TCairoCanvas::FillEdgesThroughMask(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1,
                                        std::int64_t AY1, std::int64_t AIX0, std::int64_t AIY0,
                                        std::int64_t AIX1, std::int64_t AIY1) {
  // 1. The pixels the edges touch, inside the clip and the target (an
  //    image without offset: BlendSolidBox took it), and the colour.
  auto ceilPixel = [](std::int64_t v) { return v >= 0 ? (v + 255) / 256 : -(-v / 256); };
  auto floorPixel = [](std::int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); };
  const std::int64_t ox0 = floorPixel(AX0), oy0 = floorPixel(AY0);
  const std::int64_t ox1 = ceilPixel(AX1), oy1 = ceilPixel(AY1);
  cairo_surface_t* target = cairo_get_group_target(FCairo);
  unsigned char* data = cairo_image_surface_get_data(target);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCairo, &cx0, &cy0, &cx1, &cy1);
  std::uint32_t pixel = 0;
  if (!data || ox0 < 0 || oy0 < 0 || ox1 > cairo_image_surface_get_width(target) ||
      oy1 > cairo_image_surface_get_height(target) || cx0 > static_cast<double>(ox0) ||
      cy0 > static_cast<double>(oy0) || cx1 < static_cast<double>(ox1) ||
      cy1 < static_cast<double>(oy1) || !SolidPixel(cairo_get_source(FCairo), pixel))
    return false;
  // 2. The edges' coverage: at most a pixel thick each, the top and bottom
  //    edge as the two rows of the mask, the left and right edge as the two
  //    columns of its sides. Each edge is the box Cairo would fill, moved by
  //    whole pixels to its place in the mask, so its coverage is the same.
  const std::int64_t mw = std::max<std::int64_t>(ox1 - ox0, 1), sides = std::max<std::int64_t>(AIY1 - AIY0, 1);
  struct TEdge {
    std::int64_t L, T, R, B;  // 24.8 in device space
    std::int64_t X, Y;        // the pixel at the mask's origin
    std::int64_t MaskX, MaskY;
    bool Side;                // in the sides' surface
  };
  const TEdge edges[] = {
      {AX0, AY0, AX1, AIY0 * 256, ox0, oy0, 0, 0, false},
      {AX0, AIY1 * 256, AX1, AY1, ox0, AIY1, 0, 1, false},
      {AX0, AIY0 * 256, AIX0 * 256, AIY1 * 256, ox0, AIY0, 0, 0, true},
      {AIX1 * 256, AIY0 * 256, AX1, AIY1 * 256, AIX1, AIY0, 1, 0, true},
  };
  if (2 * (static_cast<double>(mw) + static_cast<double>(sides)) > TMaskCache::kMaxPixels) return false;
  const TMaskCache::TKey key{.Kind = TMaskCache::TKind::Edges,
                             .Width = static_cast<float>(AX1 - AX0),
                             .Height = static_cast<float>(AY1 - AY0),
                             .PhaseX = static_cast<float>(AX0 - ox0 * 256),
                             .PhaseY = static_cast<float>(AY0 - oy0 * 256)};
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = cache.Find(key);
  if (!mask) {
    cairo_surface_t* bands = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(mw), 2);
    cairo_surface_t* columns = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, static_cast<int>(sides));
    bool ok = true;
    for (const TEdge& e : edges) {
      if (e.R <= e.L || e.B <= e.T) continue;
      cairo_t* cr = cairo_create(e.Side ? columns : bands);
      const double dx = static_cast<double>(e.X - e.MaskX), dy = static_cast<double>(e.Y - e.MaskY);
      cairo_rectangle(cr, static_cast<double>(e.L) / 256 - dx, static_cast<double>(e.T) / 256 - dy,
                      static_cast<double>(e.R - e.L) / 256, static_cast<double>(e.B - e.T) / 256);
      cairo_fill(cr);
      ok = ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
    }
    cairo_surface_flush(bands);
    cairo_surface_flush(columns);
    if (!ok) {
      cairo_surface_destroy(bands);
      cairo_surface_destroy(columns);
      return false;
    }
    mask = &cache.Add(key, {bands, 0, columns});
  }
  // 3. Each edge through its part of the mask, as the rim of a rounded fill.
  SettleAround(AIX0, AIY0, AIX1, AIY1);
  const int stride = cairo_image_surface_get_stride(target);
  const std::uint16_t bias = (pixel >> 24) == 0xFF ? 0x7F : 0x80;
  for (const TEdge& e : edges) {
    const std::int64_t l = floorPixel(e.L), t = floorPixel(e.T), r = ceilPixel(e.R), b = ceilPixel(e.B);
    if (e.R <= e.L || e.B <= e.T || r <= l || b <= t) continue;
    cairo_surface_t* from = e.Side ? mask->Sides : mask->Surface;
    const int maskStride = cairo_image_surface_get_stride(from);
    MaskBox(data + t * stride + l * 4, stride,
            cairo_image_surface_get_data(from) + e.MaskY * maskStride + e.MaskX, maskStride,
            static_cast<std::size_t>(r - l), static_cast<std::size_t>(b - t), pixel, bias);
  }
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(ox0), static_cast<int>(oy0),
                                     static_cast<int>(ox1 - ox0), static_cast<int>(oy1 - oy0));
  return true;
}

bool TCairoCanvas::FillRoundedInPieces(const TRectF& ARect, float AXRadius, float AYRadius) {
  TDeviceBox box;
  std::uint32_t pixel = 0;
  if (!FState.ClipAligned || !DeviceBox(ARect, box) || !SolidPixel(cairo_get_source(FCairo), pixel))
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(FCairo, &m);
  // 1. The corners' height in device space (as RoundedRectPath clamps it)
  //    and the whole pixels surely inside: a 1/256 of slack on every side,
  //    for the rounding of the outline's own points.
  const double ry = std::clamp<double>(AYRadius, 0, (static_cast<double>(ARect.Bottom) - ARect.Top) / 2);
  const auto band = static_cast<std::int64_t>(std::ceil(ry * m.yy * 256)) + 1;
  auto ceilPixel = [](std::int64_t v) { return v >= 0 ? (v + 255) / 256 : -(-v / 256); };
  auto floorPixel = [](std::int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); };
  const std::int64_t ix0 = ceilPixel(box.X0 + 1), ix1 = floorPixel(box.X1 - 1);
  const std::int64_t iy0 = ceilPixel(box.Y0 + band), iy1 = floorPixel(box.Y1 - band);
  // Too small to be worth it: Cairo alone.
  if (ix1 - ix0 < 4 || iy1 - iy0 < 4) return false;

  // 2. The rim: Cairo's coverage of the outline on the four boxes of
  //    whole pixels around the interior, rasterised once for this size,
  //    radii and device phase (step 4). Shifted by whole device pixels
  //    only, the outline covers every pixel as it does in one fill.
  const std::int64_t ox0 = floorPixel(box.X0), oy0 = floorPixel(box.Y0);
  const std::int64_t ox1 = ceilPixel(box.X1), oy1 = ceilPixel(box.Y1);
  const std::int64_t mw = ox1 - ox0, mh = oy1 - oy0;
  const TMaskCache::TKey key{.Kind = TMaskCache::TKind::Rim,
                             .Width = static_cast<float>(box.X1 - box.X0),
                             .Height = static_cast<float>(box.Y1 - box.Y0),
                             .PhaseX = static_cast<float>(box.X0 - ox0 * 256),
                             .PhaseY = static_cast<float>(box.Y0 - oy0 * 256),
                             .RadiusX = AXRadius,
                             .RadiusY = AYRadius,
                             .ScaleX = static_cast<float>(m.xx),
                             .ScaleY = static_cast<float>(m.yy)};
  // Where the clip cuts the outline, Cairo's coverage along the cut is the
  // clipped polygon's: the outline is then filled as it is. The mask's
  // pixels are written straight into the target (an image without offset:
  // BlendSolidBox takes no other), so the outline must lie in it.
  cairo_identity_matrix(FCairo);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCairo, &cx0, &cy0, &cx1, &cy1);
  cairo_surface_t* target = cairo_get_group_target(FCairo);
  unsigned char* data = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE
                            ? cairo_image_surface_get_data(target)
                            : nullptr;
  const bool keep = static_cast<double>(mw) * static_cast<double>(mh) <= TMaskCache::kMaxPixels &&
                    cx0 <= static_cast<double>(ox0) && cy0 <= static_cast<double>(oy0) &&
                    cx1 >= static_cast<double>(ox1) && cy1 >= static_cast<double>(oy1) && data &&
                    ox0 >= 0 && oy0 >= 0 && ox1 <= cairo_image_surface_get_width(target) &&
                    oy1 <= cairo_image_surface_get_height(target);
  // An opaque colour's edge spans Cairo blends with a rounding of its own,
  // which the mask below reproduces; without the mask, Cairo fills it all
  // (as fast as the pieces would).
  const bool opaque = (pixel >> 24) == 0xFF;
  // 3. The interior (the clip reads back in device space under the identity).
  const bool blended = (keep || !opaque) && BlendSolidBox(ix0, iy0, ix1, iy1);
  cairo_set_matrix(FCairo, &m);
  if (!blended) return false;
  SettleAround(ix0, iy0, ix1, iy1);

  // 4. The rim's coverage, only where the four boxes are: the top and
  //    bottom bands one above the other in the mask, the left and right
  //    sides side by side in its second surface. Each part is the outline
  //    filled under a clip of its box's whole pixels, moved by whole pixels
  //    to its place.
  const std::int64_t top = iy0 - oy0, bottom = oy1 - iy1, rows = iy1 - iy0;
  const std::int64_t left = ix0 - ox0, right = ox1 - ix1;
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = keep ? cache.Find(key) : nullptr;
  if (!mask && keep) {
    cairo_surface_t* bands = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(mw),
                                                        static_cast<int>(top + bottom));
    cairo_surface_t* sides = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(left + right),
                                                        static_cast<int>(rows));
    bool ok = true;
    auto part = [&](cairo_surface_t* AInto, std::int64_t AX, std::int64_t AY, std::int64_t AW,
                    std::int64_t AH, std::int64_t AFromX, std::int64_t AFromY) {
      if (AW <= 0 || AH <= 0) return;
      cairo_t* cr = cairo_create(AInto);
      cairo_rectangle(cr, static_cast<double>(AX), static_cast<double>(AY), static_cast<double>(AW),
                      static_cast<double>(AH));
      cairo_clip(cr);
      cairo_matrix_t shifted = m;
      shifted.x0 -= static_cast<double>(AFromX - AX);
      shifted.y0 -= static_cast<double>(AFromY - AY);
      cairo_set_matrix(cr, &shifted);
      RoundedRectPath(cr, ARect, AXRadius, AYRadius, TCorner::All);
      cairo_fill(cr);
      ok = ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
    };
    part(bands, 0, 0, mw, top, ox0, oy0);
    part(bands, 0, top, mw, bottom, ox0, iy1);
    part(sides, 0, 0, left, rows, ox0, iy0);
    part(sides, left, 0, right, rows, ix1, iy0);
    cairo_surface_flush(bands);
    cairo_surface_flush(sides);
    if (ok) {
      mask = &cache.Add(key, {bands, 0, sides});
    } else {
      cairo_surface_destroy(bands);
      cairo_surface_destroy(sides);
    }
  }
  // 5. The four boxes through it.
  if (mask) {
    const int stride = cairo_image_surface_get_stride(target);
    const std::uint16_t bias = opaque ? 0x7F : 0x80;
    auto rim = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                   cairo_surface_t* AFrom, std::int64_t AX, std::int64_t AY) {
      if (r > l && b > t)
        MaskBox(data + t * stride + l * 4, stride,
                cairo_image_surface_get_data(AFrom) + AY * cairo_image_surface_get_stride(AFrom) + AX,
                cairo_image_surface_get_stride(AFrom), static_cast<std::size_t>(r - l),
                static_cast<std::size_t>(b - t), pixel, bias);
    };
    rim(ox0, oy0, ox1, iy0, mask->Surface, 0, 0);
    rim(ox0, iy1, ox1, oy1, mask->Surface, 0, top);
    rim(ox0, iy0, ix0, iy1, mask->Sides, 0, 0);
    rim(ix1, iy0, ox1, iy1, mask->Sides, left, 0);
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(ox0), static_cast<int>(oy0),
                                       static_cast<int>(mw), static_cast<int>(mh));
    return true;
  }
  // Too large to keep, or cut by the clip: the whole outline, clipped to
  // each box.
  auto fill = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (r <= l || b <= t) return;
    cairo_save(FCairo);
    cairo_identity_matrix(FCairo);
    cairo_new_path(FCairo);
    cairo_rectangle(FCairo, static_cast<double>(l), static_cast<double>(t),
                    static_cast<double>(r - l), static_cast<double>(b - t));
    cairo_clip(FCairo);
    cairo_set_matrix(FCairo, &m);
    RoundedRectPath(FCairo, ARect, AXRadius, AYRadius, TCorner::All);
    cairo_fill(FCairo);
    cairo_restore(FCairo);
  };
  fill(ox0, oy0, ox1, iy0);
  fill(ox0, iy1, ox1, oy1);
  fill(ox0, iy0, ix0, iy1);
  fill(ix1, iy0, ox1, iy1);
  return true;
}

}  // namespace ui::paint
