// Vector shapes: the rectangle and the path shape.
#pragma once

#include <string_view>

#include "ui/core/Canvas.h"
#include "ui/core/Control.h"
#include "ui/core/PathData.h"

namespace ui {

/// How a shape is filled: kind and colour.
struct TBrush {
  TBrushKind Kind = TBrushKind::Solid;
  TAlphaColor Color = TAlphaColors::White;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

/// A filled and outlined shape. Defaults: solid white fill, solid black
/// stroke one unit wide. Shapes hit-test.
class TShape : public TControl {
 public:
  explicit TShape(TElement* AOwner) : TControl(AOwner) {}

  const TBrush& Fill() const { return FFill; }
  void SetFill(const TBrush& AFill);
  void SetFillColor(TAlphaColor AColor) { SetFill({TBrushKind::Solid, AColor}); }
  void SetFillKind(TBrushKind AKind) { SetFill({AKind, FFill.Color}); }
  const TStrokeBrush& Stroke() const { return FStroke; }
  void SetStroke(const TStrokeBrush& AStroke);
  void SetStrokeColor(TAlphaColor AColor) { SetStroke({FStroke.Kind, AColor, FStroke.Thickness}); }
  void SetStrokeKind(TBrushKind AKind) { SetStroke({AKind, FStroke.Color, FStroke.Thickness}); }
  void SetStrokeThickness(float AThickness) { SetStroke({FStroke.Kind, FStroke.Color, AThickness}); }

 protected:
  // The area the stroke runs along: the local rect inset by half the
  // stroke, so the outline stays inside the bounds.
  TRectF ShapeRect() const;

 private:
  TBrush FFill;
  TStrokeBrush FStroke;
};

/// A rectangle, optionally with rounded corners.
class TRectangle : public TShape {
 public:
  explicit TRectangle(TElement* AOwner) : TShape(AOwner) {}

  float XRadius() const { return FXRadius; }
  float YRadius() const { return FYRadius; }
  void SetXRadius(float AValue);
  void SetYRadius(float AValue);
  TCorners Corners() const { return FCorners; }
  void SetCorners(TCorners AValue);

  void Paint(TCanvas& ACanvas, float AOpacity) override;

 private:
  float FXRadius = 0;
  float FYRadius = 0;
  TCorners FCorners = TCorner::All;
};

enum class TPathWrapMode : std::uint8_t {
  Stretch,  // the path's own bounds scaled to fill the element
  Original, // path coordinates used as they are
};

/// A vector shape from SVG path data, fitted to its bounds.
class TPath : public TShape {
 public:
  explicit TPath(TElement* AOwner) : TShape(AOwner) {}

  const TPathData& Data() const { return FData; }
  // Parses SVG path data; on bad data keeps the valid prefix and returns false.
  bool SetData(std::string_view ASvg);
  TPathWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TPathWrapMode AMode);

  void Paint(TCanvas& ACanvas, float AOpacity) override;

 private:
  TPathData FData;
  TPathWrapMode FWrapMode = TPathWrapMode::Stretch;
};

}  // namespace ui
