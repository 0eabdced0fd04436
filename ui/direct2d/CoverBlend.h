// What the window painter does on the CPU instead of through Direct2D: the
// layers that cover a whole window (a dialog's backdrop) blended over the
// kept picture of what lies beneath them. Direct2D's cost grows with the
// size of what it draws, clip or no clip (under Wine, on a software
// rasteriser, about the same per pixel as a Clear), so a translucent
// rectangle over the whole window costs a whole window each frame there;
// the same blend of one colour is a table lookup a byte here. Internal to
// the painter; no Direct2D type appears.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/PathData.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

/// A canvas that draws nothing and notes what a control's painting would
/// draw: where (in device pixels), and whether it is only axis-aligned
/// rectangles filled or outlined in one colour each, which BlendRects can
/// put down itself.
class TDrawRecorder final : public TCanvas {
 public:
  // A rectangle's fill (Inner empty) or outline (the band between Outer
  // and Inner), in device pixels, in one colour at one opacity.
  struct TRectOp {
    TRectF Outer;
    TRectF Inner;
    TAlphaColor Color = 0;
    float Opacity = 1;
  };

  // One drawing call as it was made, kept when the recorder is asked to:
  // for a painter that puts a layer down call by call.
  struct TCall {
    enum class TKind : std::uint8_t { FillRect, DrawRect, FillPath, DrawPath, FillText };
    TKind Kind = TKind::FillRect;
    float Dx = 0, Dy = 0, Scale = 1;  // the local space: form = local x Scale + D
    bool Clipped = false;             // under a clip narrower than the painted area
    TRectF Rect;                      // ARect, or a path's ADest
    float XRadius = 0, YRadius = 0;
    TCorners Corners = 0;
    TAlphaColor Color = 0;  // a fill's
    TStrokeBrush Stroke;
    TPathData Path;
    std::u16string Text;
    TTextSettings Settings;
    float Opacity = 1;
    TRectF Bounds;    // what it may draw on, in form units, within the painted area
    int RectOp = -1;  // its op in Ops() when it is one
  };

  // AScale device pixels per unit; AClip the area painted, in units.
  // AKeepCalls: Calls() holds every call that draws.
  TDrawRecorder(float AScale, const TRectF& AClip, bool AKeepCalls = false);
  const std::vector<TCall>& Calls() const { return FCalls; }

  // Only rectangles, unclipped: the ops are the whole drawing.
  bool Plain() const { return FPlain; }
  const std::vector<TRectOp>& Ops() const { return FOps; }
  // What any of the drawing covers, in whole device pixels (empty: nothing).
  TPixelBox Bounds(int AWidth, int AHeight) const;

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

 private:
  struct TState {
    float Dx = 0, Dy = 0, Scale = 1;  // local to form units
    TRectF Clip;                      // in form units
    bool Clipped = false;             // narrower than the painted area
  };
  TRectF ToForm(const TRectF& ARect) const;
  // Notes ARect (local units, grown by AMargin local units) as drawn; with
  // calls kept, ACall (filled in by the caller) as the call that drew it.
  void Drawn(const TRectF& ARect, float AMargin, TCall* ACall = nullptr);
  // A kept call with the state it is made in, or nullptr.
  TCall* NewCall(TCall::TKind AKind, float AOpacity, const TRectF& ARect, float AXRadius = 0,
                 float AYRadius = 0, TCorners ACorners = 0);
  TRectF Device(const TRectF& AForm) const;

  float FScale;
  TState FState;
  std::vector<TState> FSaved;
  std::vector<TRectOp> FOps;
  std::vector<TCall> FCalls;
  bool FKeepCalls;
  TRectF FBounds;  // in form units
  bool FAny = false;
  bool FPlain = true;
};

// The whole device pixels AUnits (a rectangle in units) touches at AScale,
// with a pixel of margin: antialiased edges reach into the pixels they
// touch. Within: the same box cut to a window of AWidth x AHeight.
TPixelBox MarginBox(const TRectF& AUnits, float AScale);
TPixelBox Within(const TPixelBox& ABox, int AWidth, int AHeight);

// Blends the ops over APixels (premultiplied BGRA, AStride pixels a row)
// within ABox, each pixel by the share of it the op covers, as an
// antialiasing rasteriser does: out = colour x alpha + dst x (1 - alpha),
// rounded to the nearest byte.
void BlendRects(std::uint32_t* APixels, int AStride, const TPixelBox& ABox,
                const std::vector<TDrawRecorder::TRectOp>& AOps);

}  // namespace ui::paint
