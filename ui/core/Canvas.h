// The drawing surface the controls paint on. The painter (a graphics
// library) implements it; the core only calls it. All coordinates are
// device-independent units in the current local space.
#pragma once

#include <string_view>

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"
#include "ui/core/Types.h"

namespace ui {

class TPathData;

/// How an outline is drawn: kind, colour and width in units.
struct TStrokeBrush {
  TBrushKind Kind = TBrushKind::Solid;
  TAlphaColor Color = TAlphaColors::Black;
  float Thickness = 1;
};

/// The drawing surface controls paint on, implemented by the painter; see the
/// file's description.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // Save pushes the transformation (translation and scale) and the clip;
  // Restore pops them.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Moves the local origin by (ADx, ADy), given in the current local units.
  virtual void Translate(float ADx, float ADy) = 0;
  // Scales the local space uniformly about the current local origin by
  // AFactor (finite, above zero; the core calls it only with a factor other
  // than 1): afterwards one local unit covers AFactor of the units before
  // the call, and every later Translate, IntersectClip, IsVisible and
  // drawing call works in the scaled space. Factors multiply; Restore
  // returns to the saved one. Drawing under a scale is drawn for the
  // resulting resolution (device pixels per unit times every factor in
  // effect): text is laid out and rasterised, and paths flattened and
  // filled, at that resolution, never as a scaled bitmap of their unscaled
  // look. Strokes scale with the space (a one-unit line under 0.5 is half a
  // unit of the space before).
  virtual void Scale(float AFactor) = 0;
  virtual void IntersectClip(const TRectF& ARect) = 0;
  // False when nothing of ARect (in local coordinates) can show through
  // the current clip: lets the tree walk skip whole subtrees.
  virtual bool IsVisible(const TRectF& ARect) const = 0;

  virtual void FillRect(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners,
                        TAlphaColor AColor, float AOpacity) = 0;
  virtual void DrawRect(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners,
                        const TStrokeBrush& AStroke, float AOpacity) = 0;
  // Path scaled so that its own bounds fill ADest (stretch).
  virtual void FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                        float AOpacity) = 0;
  virtual void DrawPath(const TPathData& APath, const TRectF& ADest, const TStrokeBrush& AStroke,
                        float AOpacity) = 0;
  // Text laid out within ARect by the resolved settings, clipped to ARect.
  virtual void FillText(const TRectF& ARect, std::u16string_view AText,
                        const TTextSettings& ASettings, float AOpacity) = 0;
};

}  // namespace ui
