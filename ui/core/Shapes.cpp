/*
 * Setters for shape, rectangle and path properties: each one returns early when the value is
 * unchanged, otherwise stores it (negative sizes clamped to zero) and calls Repaint. Painting
 * insets the local rect by half the stroke through ShapeRect, fills first, then strokes, so the
 * outline lies over the fill.
 */
#include "ui/core/Shapes.h"

#include <algorithm>

namespace ui {

void TShape::SetFill(const TBrush& AFill) {
  if (AFill == FFill) return;
  FFill = AFill;
  Repaint();
}

void TShape::SetStroke(const TStrokeBrush& AStroke) {
  // The new stroke is compared field by field before its thickness is clamped.
  if (AStroke.Kind == FStroke.Kind && AStroke.Color == FStroke.Color &&
      AStroke.Thickness == FStroke.Thickness)
    return;
  FStroke = AStroke;
  FStroke.Thickness = std::max(0.0f, FStroke.Thickness);
  Repaint();
}

TRectF TShape::ShapeRect() const {
  // A stroke of thickness 4 gives half = 2, so a 10×10 rect becomes 2..8 on each axis; a rect 4 or
  // less wide or high is returned as it is.
  const float half = FStroke.Kind == TBrushKind::None ? 0 : FStroke.Thickness / 2;
  TRectF r = LocalRect();
  if (r.Width() <= 2 * half || r.Height() <= 2 * half) return r;
  return {r.Left + half, r.Top + half, r.Right - half, r.Bottom - half};
}

void TRectangle::SetXRadius(float AValue) {
  if (AValue == FXRadius) return;
  FXRadius = std::max(0.0f, AValue);
  Repaint();
}

void TRectangle::SetYRadius(float AValue) {
  if (AValue == FYRadius) return;
  FYRadius = std::max(0.0f, AValue);
  Repaint();
}

void TRectangle::SetCorners(TCorners AValue) {
  if (AValue == FCorners) return;
  FCorners = AValue;
  Repaint();
}

void TRectangle::Paint(TCanvas& ACanvas, float AOpacity) {
  if (Width() <= 0 || Height() <= 0) return;
  const TRectF r = ShapeRect();
  if (Fill().Kind != TBrushKind::None)
    ACanvas.FillRect(r, FXRadius, FYRadius, FCorners, Fill().Color, AOpacity);
  if (Stroke().Kind != TBrushKind::None && Stroke().Thickness > 0)
    ACanvas.DrawRect(r, FXRadius, FYRadius, FCorners, Stroke(), AOpacity);
}

bool TPath::SetData(std::string_view ASvg) {
  // Repaint runs even when parsing fails, because the valid prefix is kept and may differ from
  // what was drawn.
  const bool ok = FData.SetData(ASvg);
  Repaint();
  return ok;
}

void TPath::SetWrapMode(TPathWrapMode AMode) {
  if (AMode == FWrapMode) return;
  FWrapMode = AMode;
  Repaint();
}

void TPath::Paint(TCanvas& ACanvas, float AOpacity) {
  if (FData.IsEmpty() || Width() <= 0 || Height() <= 0) return;
  // For Original, the path's own bounds are passed as the destination, so the path is not
  // rescaled.
  const TRectF dest = FWrapMode == TPathWrapMode::Stretch ? ShapeRect() : FData.GetBounds();
  if (Fill().Kind != TBrushKind::None) ACanvas.FillPath(FData, dest, Fill().Color, AOpacity);
  if (Stroke().Kind != TBrushKind::None && Stroke().Thickness > 0)
    ACanvas.DrawPath(FData, dest, Stroke(), AOpacity);
}

}  // namespace ui
