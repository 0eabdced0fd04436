#include "ui/direct2d/D2DCanvas.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ui/direct2d/TextEngine.h"
#include "ui/paint/Painter.h"

namespace ui::paint {

namespace {

// Distance of a cubic's control points from the corner for a quarter ellipse.
constexpr float kKappa = 0.5522847498307936f;

D2D1_RECT_F RectF(const TRectF& ARect) { return {ARect.Left, ARect.Top, ARect.Right, ARect.Bottom}; }

// Figures are begun at their first segment: a sub-path that is only a
// moveto (or a moveto and a close) draws nothing and is left out.
class TFigureWriter {
 public:
  explicit TFigureWriter(ID2D1GeometrySink* ASink) : FSink(ASink) {}
  void MoveTo(D2D1_POINT_2F APoint) {
    End(D2D1_FIGURE_END_OPEN);
    FStart = APoint;
  }
  void LineTo(D2D1_POINT_2F APoint) {
    Begin();
    FSink->AddLine(APoint);
  }
  void CurveTo(D2D1_POINT_2F AC1, D2D1_POINT_2F AC2, D2D1_POINT_2F AEnd) {
    Begin();
    FSink->AddBezier({AC1, AC2, AEnd});
  }
  void Close() { End(D2D1_FIGURE_END_CLOSED); }
  // Ends the last figure and the sink; false when the geometry is unusable.
  bool Finish() {
    End(D2D1_FIGURE_END_OPEN);
    return FSink->Close() >= 0;
  }

 private:
  void Begin() {
    if (!FOpen) FSink->BeginFigure(FStart, D2D1_FIGURE_BEGIN_FILLED);
    FOpen = true;
  }
  void End(D2D1_FIGURE_END AEnd) {
    if (FOpen) FSink->EndFigure(AEnd);
    FOpen = false;
  }

  ID2D1GeometrySink* FSink;
  D2D1_POINT_2F FStart{0, 0};
  bool FOpen = false;
};

}  // namespace

// ---------------------------------------------------------------- geometry cache

TGeometryCache& TGeometryCache::Instance() {
  static TGeometryCache cache;
  return cache;
}

std::size_t TGeometryCache::Hash(const TKey& AKey, const std::vector<TPathPoint>& APoints) {
  std::size_t h = 0;
  for (float f : {AKey.Width, AKey.Height}) HashMix(h, std::bit_cast<std::uint32_t>(f));
  for (const TPathPoint& p : APoints) {
    HashMix(h, static_cast<std::size_t>(p.Kind));
    HashMix(h, std::bit_cast<std::uint32_t>(p.Point.X));
    HashMix(h, std::bit_cast<std::uint32_t>(p.Point.Y));
  }
  return h;
}

TGeometryCache::TGeometry* TGeometryCache::Find(const TKey& AKey,
                                                const std::vector<TPathPoint>& APoints,
                                                std::size_t AHash) {
  for (TEntry& e : FEntries)
    if (e.Hash == AHash && e.Key == AKey && e.Points == APoints) {
      e.LastUse = ++FClock;
      return &e.Geometry;
    }
  return nullptr;
}

TGeometryCache::TGeometry* TGeometryCache::Add(const TKey& AKey,
                                               const std::vector<TPathPoint>& APoints,
                                               std::size_t AHash, ComPtr<ID2D1PathGeometry> AFill) {
  if (FEntries.size() >= kCapacity) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.LastUse < b.LastUse; });
    *oldest = std::move(FEntries.back());
    FEntries.pop_back();
  }
  FEntries.push_back({AKey, APoints, AHash, {std::move(AFill), nullptr}, ++FClock});
  return &FEntries.back().Geometry;
}

ID2D1PathGeometry* TGeometryCache::Outline(TGeometry& AGeometry) {
  if (!AGeometry.Outline) {
    // A twentieth of a unit from the curves: a tenth of a pixel at 2x.
    constexpr float kTolerance = 0.05f;
    ComPtr<ID2D1PathGeometry> outline;
    ComPtr<ID2D1GeometrySink> sink;
    if (TFactories::Instance().D2D()->CreatePathGeometry(&outline) < 0 || outline->Open(&sink) < 0 ||
        AGeometry.Fill->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, nullptr, kTolerance,
                                 sink.Get()) < 0 ||
        sink->Close() < 0)
      return nullptr;
    AGeometry.Outline = std::move(outline);
  }
  return AGeometry.Outline.Get();
}

ID2D1StrokeStyle* TGeometryCache::RoundJoin() {
  if (!FRoundJoin) {
    // A mitred sharp vertex (the warning triangle's apex) would reach past
    // the element's bounds; a round join never leaves half the width.
    const D2D1_STROKE_STYLE_PROPERTIES properties{
        D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_ROUND, 10.0f,
        D2D1_DASH_STYLE_SOLID, 0.0f};
    TFactories::Instance().D2D()->CreateStrokeStyle(&properties, nullptr, 0, &FRoundJoin);
  }
  return FRoundJoin.Get();
}

void TGeometryCache::Clear() {
  FEntries.clear();
  FRoundJoin.Reset();
}

// ---------------------------------------------------------------- canvas

TD2DCanvas::TD2DCanvas(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, float AScale,
                       const TRectF& AClip, int AOriginX, int AOriginY)
    : FTarget(ATarget),
      FBrush(ABrush),
      FScale(AScale),
      FOriginX(static_cast<float>(AOriginX)),
      FOriginY(static_cast<float>(AOriginY)) {
  FState.Clip = AClip;
  ApplyTransform();
}

TD2DCanvas::~TD2DCanvas() {
  for (std::size_t i = 0; i < FState.Clips; ++i) FTarget->PopAxisAlignedClip();
}

void TD2DCanvas::Save() { FSaved.push_back(FState); }

void TD2DCanvas::Restore() {
  if (FSaved.empty()) return;
  for (std::size_t i = FSaved.back().Clips; i < FState.Clips; ++i) FTarget->PopAxisAlignedClip();
  FState = FSaved.back();
  FSaved.pop_back();
  ApplyTransform();
}

void TD2DCanvas::ApplyTransform(float AOffsetX, float AOffsetY) {
  // A scaled space is drawn through the transform: Direct2D rasterises
  // shapes and glyphs at the device resolution that results.
  const float s = FScale * FState.Scale;
  FTarget->SetTransform({s, 0, 0, s, (FState.Dx + AOffsetX * FState.Scale) * FScale - FOriginX,
                         (FState.Dy + AOffsetY * FState.Scale) * FScale - FOriginY});
}

void TD2DCanvas::Translate(float ADx, float ADy) {
  FState.Dx += ADx * FState.Scale;
  FState.Dy += ADy * FState.Scale;
  ApplyTransform();
}

void TD2DCanvas::Scale(float AFactor) {
  if (!(AFactor > 0) || !std::isfinite(AFactor) || AFactor == 1) return;
  FState.Scale *= AFactor;
  ApplyTransform();
}

TRectF TD2DCanvas::ToForm(const TRectF& ARect) const {
  const float s = FState.Scale;
  return {ARect.Left * s + FState.Dx, ARect.Top * s + FState.Dy, ARect.Right * s + FState.Dx,
          ARect.Bottom * s + FState.Dy};
}

void TD2DCanvas::IntersectClip(const TRectF& ARect) {
  // Antialiased edges, as Cairo clips a rectangle off the pixel grid.
  FTarget->PushAxisAlignedClip(RectF(ARect), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  ++FState.Clips;
  FState.Clip = FState.Clip.Intersect(ToForm(ARect));
}

bool TD2DCanvas::IsVisible(const TRectF& ARect) const { return ToForm(ARect).IntersectsWith(FState.Clip); }

void TD2DCanvas::SetBrush(TAlphaColor AColor, float AOpacity) {
  FBrush->SetColor(ColorF(AColor, AOpacity));
}

TD2DCanvas::TRectShape TD2DCanvas::Shape(const TRectF& ARect, float& AXRadius, float& AYRadius,
                                         TCorners ACorners) {
  AXRadius = std::clamp(AXRadius, 0.0f, ARect.Width() / 2);
  AYRadius = std::clamp(AYRadius, 0.0f, ARect.Height() / 2);
  if (AXRadius <= 0 || AYRadius <= 0 || (ACorners & TCorner::All) == 0) return TRectShape::Plain;
  return (ACorners & TCorner::All) == TCorner::All ? TRectShape::Rounded : TRectShape::Corners;
}

ComPtr<ID2D1PathGeometry> TD2DCanvas::CornersGeometry(const TRectF& ARect, float AXRadius,
                                                      float AYRadius, TCorners ACorners) {
  ComPtr<ID2D1PathGeometry> geometry;
  ComPtr<ID2D1GeometrySink> sink;
  if (TFactories::Instance().D2D()->CreatePathGeometry(&geometry) < 0 || geometry->Open(&sink) < 0)
    return nullptr;
  const float l = ARect.Left, t = ARect.Top, r = ARect.Right, b = ARect.Bottom;
  auto radii = [&](TCorners corner) {
    return (ACorners & corner) ? std::pair{AXRadius, AYRadius} : std::pair{0.0f, 0.0f};
  };
  const auto [tlx, tly] = radii(TCorner::TopLeft);
  const auto [trx, try_] = radii(TCorner::TopRight);
  const auto [brx, bry] = radii(TCorner::BottomRight);
  const auto [blx, bly] = radii(TCorner::BottomLeft);
  const float k = kKappa;
  // Clockwise from the end of the top-left corner, the corners as cubics
  // like the Linux painter's.
  TFigureWriter figure(sink.Get());
  figure.MoveTo({l + tlx, t});
  figure.LineTo({r - trx, t});
  if (trx > 0) figure.CurveTo({r - trx + k * trx, t}, {r, t + try_ - k * try_}, {r, t + try_});
  figure.LineTo({r, b - bry});
  if (brx > 0) figure.CurveTo({r, b - bry + k * bry}, {r - brx + k * brx, b}, {r - brx, b});
  figure.LineTo({l + blx, b});
  if (blx > 0) figure.CurveTo({l + blx - k * blx, b}, {l, b - bly + k * bly}, {l, b - bly});
  figure.LineTo({l, t + tly});
  if (tlx > 0) figure.CurveTo({l, t + tly - k * tly}, {l + tlx - k * tlx, t}, {l + tlx, t});
  figure.Close();
  if (!figure.Finish()) return nullptr;
  return geometry;
}

void TD2DCanvas::FillRect(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners,
                          TAlphaColor AColor, float AOpacity) {
  if (ARect.IsEmpty() || AOpacity <= 0 || (AColor >> 24) == 0) return;
  SetBrush(AColor, AOpacity);
  float rx = AXRadius, ry = AYRadius;
  switch (Shape(ARect, rx, ry, ACorners)) {
    case TRectShape::Plain: FTarget->FillRectangle(RectF(ARect), FBrush); break;
    case TRectShape::Rounded: FTarget->FillRoundedRectangle({RectF(ARect), rx, ry}, FBrush); break;
    case TRectShape::Corners:
      if (auto geometry = CornersGeometry(ARect, rx, ry, ACorners))
        FTarget->FillGeometry(geometry.Get(), FBrush);
      break;
  }
}

void TD2DCanvas::DrawRect(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners,
                          const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0 || ARect.Width() < 0 || ARect.Height() < 0)
    return;
  SetBrush(AStroke.Color, AOpacity);
  float rx = AXRadius, ry = AYRadius;
  const float width = AStroke.Thickness;
  switch (Shape(ARect, rx, ry, ACorners)) {
    case TRectShape::Plain: FTarget->DrawRectangle(RectF(ARect), FBrush, width); break;
    case TRectShape::Rounded:
      FTarget->DrawRoundedRectangle({RectF(ARect), rx, ry}, FBrush, width);
      break;
    case TRectShape::Corners:
      if (auto geometry = CornersGeometry(ARect, rx, ry, ACorners))
        FTarget->DrawGeometry(geometry.Get(), FBrush, width);
      break;
  }
}

TGeometryCache::TGeometry* TD2DCanvas::PathGeometry(const TPathData& APath, const TRectF& ADest) {
  const TRectF bounds = APath.GetBounds();
  if (APath.IsEmpty() || ADest.IsEmpty() || bounds.IsEmpty()) return nullptr;
  const TGeometryCache::TKey key{ADest.Width(), ADest.Height()};
  const std::vector<TPathPoint>& points = APath.Points();
  const std::size_t hash = TGeometryCache::Hash(key, points);
  TGeometryCache& cache = TGeometryCache::Instance();
  if (TGeometryCache::TGeometry* cached = cache.Find(key, points, hash)) return cached;

  ComPtr<ID2D1PathGeometry> geometry;
  ComPtr<ID2D1GeometrySink> sink;
  if (TFactories::Instance().D2D()->CreatePathGeometry(&geometry) < 0 || geometry->Open(&sink) < 0)
    return nullptr;
  sink->SetFillMode(kPathFillMode);
  // Stretch: the path's own bounds onto the destination. Points are mapped
  // here rather than through the transform, so a stroke keeps its width.
  const double sx = static_cast<double>(ADest.Width()) / bounds.Width();
  const double sy = static_cast<double>(ADest.Height()) / bounds.Height();
  auto map = [&](TPointF p) {
    return D2D1_POINT_2F{static_cast<float>((p.X - bounds.Left) * sx),
                         static_cast<float>((p.Y - bounds.Top) * sy)};
  };
  TFigureWriter figure(sink.Get());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPathPoint& p = points[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: figure.MoveTo(map(p.Point)); break;
      case TPathPointKind::LineTo: figure.LineTo(map(p.Point)); break;
      case TPathPointKind::CurveTo:
        if (i + 2 < points.size() && points[i + 1].Kind == TPathPointKind::CurveTo &&
            points[i + 2].Kind == TPathPointKind::CurveTo) {
          figure.CurveTo(map(p.Point), map(points[i + 1].Point), map(points[i + 2].Point));
          i += 2;
        } else {
          // A broken triple (not made by the parser): keep going as a line.
          figure.LineTo(map(p.Point));
        }
        break;
      case TPathPointKind::Close: figure.Close(); break;
    }
  }
  if (!figure.Finish()) return nullptr;
  return cache.Add(key, points, hash, std::move(geometry));
}

void TD2DCanvas::FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                          float AOpacity) {
  if (AOpacity <= 0 || (AColor >> 24) == 0) return;
  TGeometryCache::TGeometry* geometry = PathGeometry(APath, ADest);
  if (!geometry) return;
  SetBrush(AColor, AOpacity);
  ApplyTransform(ADest.Left, ADest.Top);
  FTarget->FillGeometry(geometry->Fill.Get(), FBrush);
  ApplyTransform();
}

void TD2DCanvas::DrawPath(const TPathData& APath, const TRectF& ADest, const TStrokeBrush& AStroke,
                          float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0)
    return;
  TGeometryCache::TGeometry* geometry = PathGeometry(APath, ADest);
  ID2D1PathGeometry* outline = geometry ? TGeometryCache::Outline(*geometry) : nullptr;
  if (!outline) return;
  SetBrush(AStroke.Color, AOpacity);
  // Flat caps and round joins never reach beyond half the width outside
  // the path's bounds. A rasteriser that mitres anyway (Wine's) must not
  // draw outside the element either: a repaint of the element's dirty
  // area would leave the excess behind.
  const float half = AStroke.Thickness / 2;
  FTarget->PushAxisAlignedClip({ADest.Left - half, ADest.Top - half, ADest.Right + half,
                                ADest.Bottom + half},
                               D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  ApplyTransform(ADest.Left, ADest.Top);
  FTarget->DrawGeometry(outline, FBrush, AStroke.Thickness, TGeometryCache::Instance().RoundJoin());
  ApplyTransform();
  FTarget->PopAxisAlignedClip();
}

void TD2DCanvas::FillText(const TRectF& ARect, std::u16string_view AText,
                          const TTextSettings& ASettings, float AOpacity) {
  const float s = FState.Scale;
  if (s == 1) {
    TTextEngine::Instance().Draw(FTarget, FBrush, ARect, AText, ASettings, AOpacity);
    return;
  }
  // In a scaled space the text is laid out at its scaled size and drawn
  // without the scale, as the same text in a smaller (or larger) label: a
  // transformed layout would pick its glyph rendering for the size before
  // the scale.
  TTextSettings scaled = ASettings;
  scaled.Font.Size *= s;
  FTarget->SetTransform(
      {FScale, 0, 0, FScale, FState.Dx * FScale - FOriginX, FState.Dy * FScale - FOriginY});
  TTextEngine::Instance().Draw(FTarget, FBrush,
                               {ARect.Left * s, ARect.Top * s, ARect.Right * s, ARect.Bottom * s},
                               AText, scaled, AOpacity);
  ApplyTransform();
}

// ---------------------------------------------------------------- forms

namespace {

std::vector<TControl*> ChildControls(TForm& AForm) {
  std::vector<TControl*> controls;
  for (TElement* child : AForm.Children())
    if (TControl* c = child->AsControl()) controls.push_back(c);
  return controls;
}

bool CoversForm(const TForm& AForm, const TControl* AControl) {
  const TRectF form = AForm.LocalRect();
  const TRectF r = AControl->AbsolutePaintBounds();
  return r.Left <= form.Left && r.Top <= form.Top && r.Right >= form.Right && r.Bottom >= form.Bottom;
}

}  // namespace

TCoverSplit SplitAtCover(TForm& AForm) {
  const std::vector<TControl*> children = ChildControls(AForm);
  auto covers = [&AForm](const TControl* AControl) { return CoversForm(AForm, AControl); };
  // 1. The run of children that cover the whole form, from the top; the
  //    window's own content may cover it too (a layout that fills it).
  std::size_t run = children.size();
  while (run > 0 && covers(children[run - 1])) --run;
  if (run == children.size() || !children.back()->Visible()) return {};
  // 2. The lowest translucent one of them starts the layers on top: a
  //    dialog's backdrop, the lowest of several dialogs'. Translucent and
  //    covering as the other painter and the overlay host judge a cover.
  for (std::size_t i = run; i < children.size(); ++i)
    if (CoversTranslucently(AForm, children[i])) {
      if (i == 0) return {};  // nothing beneath
      TCoverSplit split;
      split.Beneath.assign(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(i));
      split.Covers.assign(children.begin() + static_cast<std::ptrdiff_t>(i), children.end());
      return split;
    }
  return {};
}

TBaseKey BaseKey(const TForm& AForm, const std::vector<TControl*>& ABeneath, float AScale,
                 int AWidth, int AHeight) {
  TBaseKey key{&AForm, AForm.BackgroundSerial(), {}, AForm.PaintedFill(), AScale, AWidth, AHeight};
  for (const TControl* c : ABeneath) key.Controls.emplace_back(c, c->PaintSerial());
  return key;
}

void PaintBeneath(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, TForm& AForm,
                  float AScale, const std::vector<TControl*>& ABeneath, const TPixelBox* AArea) {
  const D2D1_SIZE_U pixels = ATarget->GetPixelSize();
  const TPixelBox area = AArea ? *AArea
                               : TPixelBox{0, 0, static_cast<int>(pixels.width), static_cast<int>(pixels.height)};
  ATarget->SetTransform({1, 0, 0, 1, 0, 0});
  if (AArea)
    ATarget->PushAxisAlignedClip({static_cast<float>(area.X0), static_cast<float>(area.Y0),
                                  static_cast<float>(area.X1), static_cast<float>(area.Y1)},
                                 D2D1_ANTIALIAS_MODE_ALIASED);
  ATarget->Clear({0, 0, 0, 0});
  {
    TD2DCanvas canvas(ATarget, ABrush, AScale,
                      {area.X0 / AScale, area.Y0 / AScale, area.X1 / AScale, area.Y1 / AScale});
    AForm.Paint(canvas, 1);
    for (TControl* c : ABeneath) c->PaintTree(canvas, 1);
  }
  ATarget->SetTransform({1, 0, 0, 1, 0, 0});
  if (AArea) ATarget->PopAxisAlignedClip();
}

void PaintControlsArea(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, float AScale,
                       const TPixelBox& AArea, const std::vector<TControl*>& AControls) {
  ATarget->SetTransform({1, 0, 0, 1, 0, 0});
  const D2D1_RECT_F area{static_cast<float>(AArea.X0), static_cast<float>(AArea.Y0),
                         static_cast<float>(AArea.X1), static_cast<float>(AArea.Y1)};
  ATarget->PushAxisAlignedClip(area, D2D1_ANTIALIAS_MODE_ALIASED);
  {
    const TRectF clip{AArea.X0 / AScale, AArea.Y0 / AScale, AArea.X1 / AScale, AArea.Y1 / AScale};
    TD2DCanvas canvas(ATarget, ABrush, AScale, clip);
    for (TControl* c : AControls) c->PaintTree(canvas, 1);
  }
  ATarget->SetTransform({1, 0, 0, 1, 0, 0});
  ATarget->PopAxisAlignedClip();
}

namespace {

// The controls beneath the layers that cover the whole form on top of it
// (a dialog's backdrop and its panel, a follow-up's over them): what
// TBaseLayer pictures. Empty when the topmost control covers less.
std::vector<TControl*> Beneath(TForm& AForm) {
  std::vector<TControl*> controls = ChildControls(AForm);
  auto covers = [&AForm](const TControl* AControl) { return CoversForm(AForm, AControl); };
  if (controls.empty() || !controls.back()->Visible() || !covers(controls.back())) return {};
  while (!controls.empty() && covers(controls.back())) controls.pop_back();
  return controls;
}

}  // namespace

void PaintFormArea(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, TForm& AForm,
                   float AScale, const TPixelBox& AArea, TBaseLayer* ABase) {
  const D2D1_SIZE_U pixels = ATarget->GetPixelSize();
  // 1. What lies beneath a covering layer, pictured whole once for as long
  //    as it stays the same.
  std::vector<TControl*> beneath = ABase ? Beneath(AForm) : std::vector<TControl*>{};
  if (!beneath.empty()) {
    TBaseLayer::TKey key = BaseKey(AForm, beneath, AScale, static_cast<int>(pixels.width),
                                   static_cast<int>(pixels.height));
    TBaseLayer& base = *ABase;
    if (!base.FValid || !(base.FKey == key)) {
      base.FValid = false;
      if (!base.FTarget || base.FKey.Width != key.Width || base.FKey.Height != key.Height) {
        base.Release();
        const D2D1_SIZE_F size{static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
        const D2D1_PIXEL_FORMAT format{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
        if (ATarget->CreateCompatibleRenderTarget(&size, &pixels, &format,
                                                  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                  &base.FTarget) < 0 ||
            base.FTarget->GetBitmap(&base.FBitmap) < 0 ||
            base.FTarget->CreateSolidColorBrush({0, 0, 0, 1}, &base.FBrush) < 0)
          base.Release();
        else
          base.FTarget->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
      }
      if (base.FTarget) {
        ID2D1BitmapRenderTarget* t = base.FTarget.Get();
        t->BeginDraw();
        t->SetTransform({1, 0, 0, 1, 0, 0});
        t->Clear({0, 0, 0, 0});
        {
          TD2DCanvas canvas(t, base.FBrush.Get(), AScale,
                            {0, 0, static_cast<float>(pixels.width) / AScale,
                             static_cast<float>(pixels.height) / AScale});
          AForm.Paint(canvas, 1);
          for (TControl* c : beneath) c->PaintTree(canvas, 1);
        }
        t->SetTransform({1, 0, 0, 1, 0, 0});
        if (t->EndDraw() >= 0) {
          base.FKey = std::move(key);
          base.FValid = true;
        } else {
          base.Release();
        }
      }
    }
    if (!base.FValid) beneath.clear();
  } else if (ABase) {
    ABase->Release();  // no covering layer: nothing worth keeping
  }

  // 2. Only the area, on whole device pixels: nothing outside is touched.
  ATarget->SetTransform({1, 0, 0, 1, 0, 0});
  const D2D1_RECT_F area{static_cast<float>(AArea.X0), static_cast<float>(AArea.Y0),
                         static_cast<float>(AArea.X1), static_cast<float>(AArea.Y1)};
  ATarget->PushAxisAlignedClip(area, D2D1_ANTIALIAS_MODE_ALIASED);
  // 3. A form whose fill lets the target through must not show the last
  //    frame beneath it.
  if ((AForm.PaintedFill() >> 24) != 0xFF) ATarget->Clear({0, 0, 0, 0});
  // 4. Background and tree, in units; beneath a covering layer, its picture.
  {
    const TRectF clip{AArea.X0 / AScale, AArea.Y0 / AScale, AArea.X1 / AScale, AArea.Y1 / AScale};
    if (!beneath.empty()) {
      ATarget->DrawBitmap(ABase->FBitmap.Get(), area, 1.0f,
                          D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &area);
      TD2DCanvas canvas(ATarget, ABrush, AScale, clip);
      for (TElement* child : AForm.Children())
        if (TControl* c = child->AsControl();
            c && std::find(beneath.begin(), beneath.end(), c) == beneath.end())
          c->PaintTree(canvas, 1);
    } else {
      TD2DCanvas canvas(ATarget, ABrush, AScale, clip);
      AForm.PaintTo(canvas);
    }
  }
  ATarget->SetTransform({1, 0, 0, 1, 0, 0});
  ATarget->PopAxisAlignedClip();
}

}  // namespace ui::paint
