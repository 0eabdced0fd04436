// TCanvas on a Cairo context. Internal to the painter: hosts go through
// Painter.h, which names no Cairo type. CairoCanvas.cpp holds its state,
// paths and text; CairoCanvasFills.cpp its fills of rectangles in pieces,
// whose whole device pixels it blends itself (Blend.h), over the layer's
// pending copy or the rows known from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/cairo/MaskCache.h"
#include "ui/cairo/RunImage.h"
#include "ui/core/Canvas.h"
#include "ui/core/PathData.h"

struct _cairo;
struct _cairo_surface;

namespace ui::paint {

// Which rule decides the inside of a path whose sub-paths overlap.
enum class TFillRule : std::uint8_t { EvenOdd, NonZero };

class TCairoCanvas final : public TCanvas {
 public:
  // ACairo stays the caller's. AScale is the device scale already applied
  // to it; AClip is the visible area in units (the whole surface if null).
  TCairoCanvas(_cairo* ACairo, float AScale, const TRectF& AClip);

  void Save() override;
  void Restore() override;
  void Translate(float ADx, float ADy) override;
  void Scale(float AFactor) override;
  void IntersectClip(const TRectF& ARect) override;
  bool IsVisible(const TRectF& ARect) const override;

  void FillRect(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners,
                TAlphaColor AColor, float AOpacity) override;
  void DrawRect(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners,
                const TStrokeBrush& AStroke, float AOpacity) override;
  void FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                float AOpacity) override;
  void DrawPath(const TPathData& APath, const TRectF& ADest, const TStrokeBrush& AStroke,
                float AOpacity) override;
  void FillText(const TRectF& ARect, std::u16string_view AText, const TTextSettings& ASettings,
                float AOpacity) override;

  // The device pixels AX0..AX1 x AY0..AY1 of the target are to hold those
  // of AFrom (same size and format): copied before anything else draws,
  // or read straight from there by a solid fill that covers them first (a
  // translucent cover over a cached layer: one pass, not a copy and a blend).
  void DeferCopy(const TRunImage& AFrom, int AX0, int AY0, int AX1, int AY1);
  // Does a copy still deferred, and forgets what blends over the layer
  // left (SettleAround keeps it).
  void Settle();

  // The outline FillRect and DrawRect give Cairo, in ACairo's user space:
  // a rectangle, or one with quarter-ellipse corners.
  static void RoundedRectPath(_cairo* ACairo, const TRectF& ARect, float AXRadius, float AYRadius,
                              TCorners ACorners);

  // Path points handed to Cairo so far, for tests that check the work of
  // a frame stays bounded.
  static std::size_t PathPointsDrawn();

  // SVG's own default. The icon strings wind their holes against their
  // outlines, so even-odd would cut the same holes; non-zero also keeps
  // same-direction overlaps solid, as path data written for SVG expects.
  static constexpr TFillRule kPathFillRule = TFillRule::NonZero;

 private:
  // The map from local to form coordinates (form = local x Scale + D) and
  // the clip in form coordinates: tracked here so IsVisible needs no call
  // into Cairo.
  struct TState {
    float Dx = 0;
    float Dy = 0;
    float Scale = 1;
    TRectF Clip;
    // Every clip set through the canvas on whole device pixels (the host's
    // own clip is).
    bool ClipAligned = true;
  };
  // A rectangle's edges in device space, in cairo's 24.8 fixed point.
  struct TDeviceBox {
    std::int64_t X0, Y0, X1, Y1;
  };

  // A local rectangle in form coordinates.
  TRectF ToForm(const TRectF& ARect) const;
  // Device pixels per local unit: masks and text are made for it.
  float DeviceScale() const { return FScale * FState.Scale; }
  void SetSource(TAlphaColor AColor, float AOpacity);
  // Fills a rectangle without rounded corners with the current source when
  // the transformation keeps it axis-aligned; false if it left it to the
  // caller.
  bool FillBoxInPieces(const TRectF& ARect);
  // The edges of the device box AX0..AX1 x AY0..AY1 (24.8 fixed point)
  // around its whole pixels AIX0..AIX1 x AIY0..AIY1 (whole pixels), as
  // Cairo fills each edge as a box, through a coverage mask kept for the
  // box's size and phase; false when the clip or the target does not let
  // it write the pixels itself.
  bool FillEdgesThroughMask(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1, std::int64_t AY1,
                            std::int64_t AIX0, std::int64_t AIY0, std::int64_t AIX1, std::int64_t AIY1);
  // The same for a rectangle with four equal rounded corners: the whole
  // pixels between the corners' rows and inside its sides directly, the
  // rim (corners and fractional sides) as Cairo fills the whole outline.
  bool FillRoundedInPieces(const TRectF& ARect, float AXRadius, float AYRadius);
  // Composites the current solid source over whole device pixels straight
  // into an image target, as Cairo would; false when it cannot.
  bool BlendSolidBox(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1, std::int64_t AY1);
  // False unless the transformation only scales and translates.
  bool DeviceBox(const TRectF& ARect, TDeviceBox& ABox) const;
  // False when the path or the destination has no area. Draws APoints (the
  // path's or a reduction of them) mapped from the path's bounds.
  static bool PathToCairo(_cairo* ACairo, const TPathData& APath,
                          const std::vector<TPathPoint>& APoints, const TRectF& ADest);
  // The points to draw APath with into ADest at this canvas's scale.
  const std::vector<TPathPoint>& PointsFor(const TPathData& APath, const TRectF& ADest) const;
  // Fills or strokes the path through the mask cache; false when it is too
  // large to cache and must be drawn directly.
  bool PaintPathMask(const TPathData& APath, const TRectF& ADest, TMaskCache::TKind AKind,
                     float AThickness, TAlphaColor AColor, float AOpacity);

  struct TPendingCopy {
    const TRunImage* From = nullptr;
    std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    _cairo_surface* Target = nullptr;
  };
  // Where the target holds a layer's rows (X0..X1 x Y0..Y1, device
  // pixels) with the same solid colours blended over each and nothing
  // else drawn since: rows the same in the layer are the same there, so a
  // further blend over them (a card over the backdrop) is a row's work
  // and copies.
  struct TKnownRows {
    const TRunImage* From = nullptr;
    _cairo_surface* Target = nullptr;
    std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  };
  // What comes next draws outside AX0..AX1 x AY0..AY1 (device pixels)
  // only: the pending copy is done, and what is known inside stays known.
  void SettleAround(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1, std::int64_t AY1);

  _cairo* FCairo;
  float FScale;
  TPendingCopy FPending;
  TKnownRows FKnown;
  TState FState;
  std::vector<TState> FSaved;
};

}  // namespace ui::paint
