/*
 * TDrawRecorder is a canvas that draws nothing. It follows Save/Restore, Translate, Scale and
 * clipping as a real canvas would. For each drawing call it notes the area the call may touch in
 * FBounds (form units) and, when asked, a copy of the call. For an unclipped plain rectangle it
 * also notes a TRectOp in device pixels. Any path, text, rounded or clipped rectangle clears
 * FPlain, after which the ops are no longer the whole drawing. MarginBox and Within turn the
 * bounds into a pixel box, and BlendRects puts the ops over a premultiplied buffer with fractional
 * coverage.
 */
#include "ui/direct2d/CoverBlend.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui::paint {

// ---------------------------------------------------------------- recorder

TDrawRecorder::TDrawRecorder(float AScale, const TRectF& AClip, bool AKeepCalls)
    : FScale(AScale), FKeepCalls(AKeepCalls) {
  // The state starts with no offset, scale 1 and Clipped false; only IntersectClip marks a clip as
  // narrower than the painted area.
  FState.Clip = AClip;
}

TDrawRecorder::TCall* TDrawRecorder::NewCall(TCall::TKind AKind, float AOpacity, const TRectF& ARect,
                                             float AXRadius, float AYRadius, TCorners ACorners) {
  if (!FKeepCalls) return nullptr;
  // The returned pointer is used before the next emplace_back, since that may move the vector's
  // elements.
  TCall& call = FCalls.emplace_back();
  call.Kind = AKind;
  call.Rect = ARect;
  call.XRadius = AXRadius;
  call.YRadius = AYRadius;
  call.Corners = ACorners;
  call.Dx = FState.Dx;
  call.Dy = FState.Dy;
  call.Scale = FState.Scale;
  call.Clipped = FState.Clipped;
  call.Opacity = AOpacity;
  return &call;
}

void TDrawRecorder::Save() { FSaved.push_back(FState); }

void TDrawRecorder::Restore() {
  // An unbalanced Restore is ignored.
  if (FSaved.empty()) return;
  FState = FSaved.back();
  FSaved.pop_back();
}

void TDrawRecorder::Translate(float ADx, float ADy) {
  // Dx and Dy are in form units, so the offset is scaled by the current scale: after Scale(2),
  // Translate(5, 0) adds 10.
  FState.Dx += ADx * FState.Scale;
  FState.Dy += ADy * FState.Scale;
}

void TDrawRecorder::Scale(float AFactor) {
  // Zero, negative, NaN and infinite factors are ignored, and 1 changes nothing.
  if (!(AFactor > 0) || !std::isfinite(AFactor) || AFactor == 1) return;
  FState.Scale *= AFactor;
}

void TDrawRecorder::IntersectClip(const TRectF& ARect) {
  // Clipped is set even when the new rectangle contains the old clip.
  FState.Clip = FState.Clip.Intersect(ToForm(ARect));
  FState.Clipped = true;
}

bool TDrawRecorder::IsVisible(const TRectF& ARect) const {
  return ToForm(ARect).IntersectsWith(FState.Clip);
}

TRectF TDrawRecorder::ToForm(const TRectF& ARect) const {
  const float s = FState.Scale;
  return {ARect.Left * s + FState.Dx, ARect.Top * s + FState.Dy, ARect.Right * s + FState.Dx,
          ARect.Bottom * s + FState.Dy};
}

// Form units to device pixels is a pure scale by the recorder's FScale, with no offset.
TRectF TDrawRecorder::Device(const TRectF& AForm) const {
  return {AForm.Left * FScale, AForm.Top * FScale, AForm.Right * FScale, AForm.Bottom * FScale};
}

void TDrawRecorder::Drawn(const TRectF& ARect, float AMargin, TCall* ACall) {
  // The margin is added in local units before the transform, so a stroke's half-width scales with
  // the local space.
  const TRectF r = ToForm({ARect.Left - AMargin, ARect.Top - AMargin, ARect.Right + AMargin,
                           ARect.Bottom + AMargin})
                       .Intersect(FState.Clip);
  if (ACall) {
    ACall->Bounds = r;
    // The call from NewCall is the last element; removing it here keeps Calls() to calls that draw
    // on the painted area.
    if (r.IsEmpty()) FCalls.pop_back();  // draws nothing here
  }
  if (r.IsEmpty()) return;
  FBounds = FAny ? FBounds.Union(r) : r;
  FAny = true;
}

namespace {

// As the Direct2D canvas decides a rectangle's shape: plain unless both
// radii (clamped to half the sides) are above zero on some corner.
bool PlainShape(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners) {
  // For a 10 x 4 rectangle with both radii 3, rx stays 3 and ry clamps to 2, so the shape is
  // rounded unless no corner bit is set.
  const float rx = std::clamp(AXRadius, 0.0f, ARect.Width() / 2);
  const float ry = std::clamp(AYRadius, 0.0f, ARect.Height() / 2);
  return rx <= 0 || ry <= 0 || (ACorners & TCorner::All) == 0;
}

}  // namespace

void TDrawRecorder::FillRect(const TRectF& ARect, float AXRadius, float AYRadius,
                             TCorners ACorners, TAlphaColor AColor, float AOpacity) {
  // What the Direct2D canvas skips draws nothing here either.
  if (ARect.IsEmpty() || AOpacity <= 0 || (AColor >> 24) == 0) return;
  TCall* call = NewCall(TCall::TKind::FillRect, AOpacity, ARect, AXRadius, AYRadius, ACorners);
  if (call) call->Color = AColor;
  // The count is taken after NewCall; if Drawn removes the call, the size drops and no RectOp link
  // is written below.
  const std::size_t calls = FCalls.size();
  Drawn(ARect, 0, call);
  // A rounded or clipped rectangle cannot be expressed as an op; its bounds are still noted, but
  // the drawing stops being plain.
  if (!PlainShape(ARect, AXRadius, AYRadius, ACorners) || FState.Clipped) {
    FPlain = false;
    return;
  }
  if (call && FCalls.size() == calls) FCalls.back().RectOp = static_cast<int>(FOps.size());
  FOps.push_back({Device(ToForm(ARect)), {}, AColor, AOpacity});
}

void TDrawRecorder::DrawRect(const TRectF& ARect, float AXRadius, float AYRadius,
                             TCorners ACorners, const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0 || ARect.Width() < 0 || ARect.Height() < 0)
    return;
  // Half the stroke lies outside the rectangle, which is why it is the margin passed to Drawn.
  const float half = AStroke.Thickness / 2;
  TCall* call = NewCall(TCall::TKind::DrawRect, AOpacity, ARect, AXRadius, AYRadius, ACorners);
  if (call) call->Stroke = AStroke;
  const std::size_t calls = FCalls.size();
  Drawn(ARect, half, call);
  if (!PlainShape(ARect, AXRadius, AYRadius, ACorners) || FState.Clipped) {
    FPlain = false;
    return;
  }
  if (call && FCalls.size() == calls) FCalls.back().RectOp = static_cast<int>(FOps.size());
  // The line runs along the edges, half its width on either side; its
  // mitred corners make the outside square.
  const TRectF outer{ARect.Left - half, ARect.Top - half, ARect.Right + half, ARect.Bottom + half};
  TRectF inner{ARect.Left + half, ARect.Top + half, ARect.Right - half, ARect.Bottom - half};
  // When the stroke is thicker than the rectangle, the inner rectangle is empty and the op becomes
  // a solid fill of the outer one. For sides 0..4 with thickness 6, inner runs 3..1.
  if (inner.IsEmpty()) inner = {};
  FOps.push_back({Device(ToForm(outer)), inner.IsEmpty() ? TRectF{} : Device(ToForm(inner)),
                  AStroke.Color, AOpacity});
}

void TDrawRecorder::FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                             float AOpacity) {
  // Paths always clear FPlain, because BlendRects handles only rectangles.
  if (AOpacity <= 0 || (AColor >> 24) == 0) return;
  TCall* call = NewCall(TCall::TKind::FillPath, AOpacity, ADest);
  if (call) {
    call->Path = APath;
    call->Color = AColor;
  }
  Drawn(ADest, 0, call);
  FPlain = false;
}

void TDrawRecorder::DrawPath(const TPathData& APath, const TRectF& ADest, const TStrokeBrush& AStroke,
                             float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0)
    return;
  TCall* call = NewCall(TCall::TKind::DrawPath, AOpacity, ADest);
  if (call) {
    call->Path = APath;
    call->Stroke = AStroke;
  }
  Drawn(ADest, AStroke.Thickness / 2, call);
  FPlain = false;
}

void TDrawRecorder::FillText(const TRectF& ARect, std::u16string_view AText,
                             const TTextSettings& ASettings, float AOpacity) {
  // Empty text draws nothing and leaves the recorder plain.
  if (AText.empty() || AOpacity <= 0) return;
  TCall* call = NewCall(TCall::TKind::FillText, AOpacity, ARect);
  if (call) {
    call->Text = AText;
    call->Settings = ASettings;
  }
  Drawn(ARect, 0, call);
  FPlain = false;
}

TPixelBox TDrawRecorder::Bounds(int AWidth, int AHeight) const {
  // When nothing was drawn, an empty box is returned.
  return FAny ? Within(MarginBox(FBounds, FScale), AWidth, AHeight) : TPixelBox{};
}

TPixelBox MarginBox(const TRectF& AUnits, float AScale) {
  // A Left of 10.3 at scale 1.5 gives 15.45, floored to 15, then 14 with the margin. A Right of 20
  // gives 30, then 31.
  return {static_cast<int>(std::floor(AUnits.Left * AScale)) - 1,
          static_cast<int>(std::floor(AUnits.Top * AScale)) - 1,
          static_cast<int>(std::ceil(AUnits.Right * AScale)) + 1,
          static_cast<int>(std::ceil(AUnits.Bottom * AScale)) + 1};
}

TPixelBox Within(const TPixelBox& ABox, int AWidth, int AHeight) {
  return {std::clamp(ABox.X0, 0, AWidth), std::clamp(ABox.Y0, 0, AHeight), std::clamp(ABox.X1, 0, AWidth),
          std::clamp(ABox.Y1, 0, AHeight)};
}

// ---------------------------------------------------------------- blending

namespace {

// The share of the pixel [AAt, AAt + 1) inside [ALow, AHigh).
float Overlap(float ALow, float AHigh, int AAt) {
  // For an edge span of 2.25 to 5.5, pixel 2 gets min(5.5, 3) - max(2.25, 2) = 0.75, pixel 5 gets
  // 0.5, and pixel 7 clamps to 0.
  return std::clamp(std::min(AHigh, static_cast<float>(AAt + 1)) - std::max(ALow, static_cast<float>(AAt)),
                    0.0f, 1.0f);
}

std::uint8_t Byte(float AValue) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(AValue), 0L, 255L));
}

// One colour at one alpha over a premultiplied pixel.
struct TOver {
  float Channels[4];  // premultiplied B, G, R, A of the source, 0..255
  float Keep;         // 1 - alpha
  // The source is premultiplied by alpha, and Keep is the destination's share.
  TOver(TAlphaColor AColor, float AAlpha) : Keep(1 - AAlpha) {
    Channels[0] = static_cast<float>(AColor & 0xFF) * AAlpha;
    Channels[1] = static_cast<float>((AColor >> 8) & 0xFF) * AAlpha;
    Channels[2] = static_cast<float>((AColor >> 16) & 0xFF) * AAlpha;
    Channels[3] = 255.0f * AAlpha;
  }
  std::uint32_t Over(std::uint32_t ADst) const {
    std::uint32_t out = 0;
    // Channel c sits at bits 8c: B in the low byte and A in the high byte.
    for (int c = 0; c < 4; ++c)
      out |= static_cast<std::uint32_t>(Byte(Channels[c] + static_cast<float>((ADst >> (8 * c)) & 0xFF) * Keep))
             << (8 * c);
    return out;
  }
};

// The same for whole pixels, by a table a channel.
struct TOverTable {
  std::array<std::array<std::uint8_t, 256>, 4> Table;
  // 1024 entries are built once per op, after which each fully covered pixel costs four lookups.
  explicit TOverTable(const TOver& AOver) {
    for (int c = 0; c < 4; ++c)
      for (int d = 0; d < 256; ++d)
        Table[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)] =
            Byte(AOver.Channels[c] + static_cast<float>(d) * AOver.Keep);
  }
  std::uint32_t Over(std::uint32_t ADst) const {
    return static_cast<std::uint32_t>(Table[0][ADst & 0xFF]) |
           static_cast<std::uint32_t>(Table[1][(ADst >> 8) & 0xFF]) << 8 |
           static_cast<std::uint32_t>(Table[2][(ADst >> 16) & 0xFF]) << 16 |
           static_cast<std::uint32_t>(Table[3][ADst >> 24]) << 24;
  }
};

}  // namespace

void BlendRects(std::uint32_t* APixels, int AStride, const TPixelBox& ABox,
                const std::vector<TDrawRecorder::TRectOp>& AOps) {
  std::vector<float> outerX, innerX;
  for (const TDrawRecorder::TRectOp& op : AOps) {
    const TRectF& o = op.Outer;
    // Floor and ceil include partly covered edge pixels; the range is then cut to ABox.
    const int x0 = std::max(ABox.X0, static_cast<int>(std::floor(o.Left)));
    const int x1 = std::min(ABox.X1, static_cast<int>(std::ceil(o.Right)));
    const int y0 = std::max(ABox.Y0, static_cast<int>(std::floor(o.Top)));
    const int y1 = std::min(ABox.Y1, static_cast<int>(std::ceil(o.Bottom)));
    if (x1 <= x0 || y1 <= y0) continue;
    // The colour's own alpha times the op's opacity: 0x80 at opacity 0.5 gives 128/255 x 0.5,
    // about 0.25.
    const float alpha = static_cast<float>(op.Color >> 24) / 255.0f * op.Opacity;
    const TOver over(op.Color, alpha);
    const TOverTable whole(over);
    const TRectF& in = op.Inner;
    const bool hollow = !in.IsEmpty();
    // Column coverages are computed once per op and reused for every row; the vectors are reused
    // across ops.
    outerX.resize(static_cast<std::size_t>(x1 - x0));
    innerX.resize(outerX.size());
    for (int x = x0; x < x1; ++x) {
      outerX[static_cast<std::size_t>(x - x0)] = Overlap(o.Left, o.Right, x);
      innerX[static_cast<std::size_t>(x - x0)] = hollow ? Overlap(in.Left, in.Right, x) : 0;
    }
    for (int y = y0; y < y1; ++y) {
      const float outerY = Overlap(o.Top, o.Bottom, y);
      const float innerY = hollow ? Overlap(in.Top, in.Bottom, y) : 0;
      // AStride counts pixels, not bytes.
      std::uint32_t* row = APixels + static_cast<std::ptrdiff_t>(y) * AStride;
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = static_cast<std::size_t>(x - x0);
        // The share of the pixel the shape covers: inside the outer
        // rectangle and not inside the inner one.
        const float k = outerX[i] * outerY - innerX[i] * innerY;
        if (k <= 0) continue;
        // A partly covered pixel gets its own TOver with alpha scaled by k, while a fully covered
        // one uses the table.
        row[x] = k >= 1 ? whole.Over(row[x]) : TOver(op.Color, alpha * k).Over(row[x]);
      }
    }
  }
}

}  // namespace ui::paint
