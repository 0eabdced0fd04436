// TCanvas on a Direct2D render target. Internal to the painter: hosts go
// through Painter.h and WindowPainter.h, which name no Direct2D type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/Form.h"
#include "ui/core/PathData.h"
#include "ui/direct2d/Factories.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

// Path geometries kept between frames: an icon is turned into Direct2D
// figures only when its size or data change. Geometries belong to the
// factory, not to a render target, so they survive a lost device.
class TGeometryCache {
 public:
  struct TKey {
    float Width, Height;  // destination size in units: the path is stretched onto it
    friend bool operator==(const TKey&, const TKey&) = default;
  };
  struct TGeometry {
    ComPtr<ID2D1PathGeometry> Fill;
    // The outline to stroke: the figures flattened into fine lines, made
    // at the first stroke. Wine's Direct2D strokes curves wrong (segments
    // missing, stray lines) and lines right; on Windows a polyline this
    // fine strokes the same as the curves.
    ComPtr<ID2D1PathGeometry> Outline;
  };

  static TGeometryCache& Instance();

  static std::size_t Hash(const TKey& AKey, const std::vector<TPathPoint>& APoints);
  // The cached geometry of these points under AKey, or nullptr.
  TGeometry* Find(const TKey& AKey, const std::vector<TPathPoint>& APoints, std::size_t AHash);
  // Keeps the geometry; evicts the least recently used one when full.
  TGeometry* Add(const TKey& AKey, const std::vector<TPathPoint>& APoints, std::size_t AHash,
                 ComPtr<ID2D1PathGeometry> AFill);
  // AGeometry's outline, made on first use; nullptr if Direct2D refuses.
  static ID2D1PathGeometry* Outline(TGeometry& AGeometry);
  // Round joins, as the Linux painter strokes paths.
  ID2D1StrokeStyle* RoundJoin();
  void Clear();
  std::size_t Count() const { return FEntries.size(); }

 private:
  struct TEntry {
    TKey Key;
    std::vector<TPathPoint> Points;
    std::size_t Hash;
    TGeometry Geometry;
    std::uint64_t LastUse;
  };
  // Enough for every icon of several open dialogs; growth animations make
  // a new geometry each frame, which ages out.
  static constexpr std::size_t kCapacity = 48;
  std::vector<TEntry> FEntries;
  std::uint64_t FClock = 0;
  ComPtr<ID2D1StrokeStyle> FRoundJoin;
};

class TD2DCanvas final : public TCanvas {
 public:
  // ATarget and ABrush stay the caller's, inside its BeginDraw / EndDraw.
  // AScale is the device scale; AClip is the visible area in units (the
  // caller has clipped the target to it). The form's device pixel
  // (AOriginX, AOriginY) lands on the target's (0, 0): a whole-pixel shift,
  // so what is drawn is the same pixels, elsewhere.
  TD2DCanvas(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, float AScale,
             const TRectF& AClip, int AOriginX = 0, int AOriginY = 0);
  // Pops the clips still pushed, so the target's clip stack is balanced.
  ~TD2DCanvas() override;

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

  // SVG's own default, as on Linux: the icon strings wind their holes
  // against their outlines, and same-direction overlaps stay solid.
  static constexpr D2D1_FILL_MODE kPathFillMode = D2D1_FILL_MODE_WINDING;

 private:
  // The map from local to form coordinates (form = local x Scale + D) and
  // the clip in form coordinates: tracked here so IsVisible needs no call
  // into Direct2D.
  struct TState {
    float Dx = 0;
    float Dy = 0;
    float Scale = 1;
    TRectF Clip;
    std::size_t Clips = 0;  // axis-aligned clips pushed onto the target
  };
  // What a rectangle is drawn as: plain, rounded alike at every corner
  // (Direct2D's own shape), or a path for a subset of rounded corners.
  enum class TRectShape : std::uint8_t { Plain, Rounded, Corners };

  void SetBrush(TAlphaColor AColor, float AOpacity);
  TRectF ToForm(const TRectF& ARect) const;
  // The scale and the translation plus AOffset (units) on the target.
  void ApplyTransform(float AOffsetX = 0, float AOffsetY = 0);
  static TRectShape Shape(const TRectF& ARect, float& AXRadius, float& AYRadius, TCorners ACorners);
  static ComPtr<ID2D1PathGeometry> CornersGeometry(const TRectF& ARect, float AXRadius,
                                                   float AYRadius, TCorners ACorners);
  // The path stretched onto a destination of ADest's size at the origin,
  // from the cache; nullptr when the path or the destination has no area.
  static TGeometryCache::TGeometry* PathGeometry(const TPathData& APath, const TRectF& ADest);

  ID2D1RenderTarget* FTarget;
  ID2D1SolidColorBrush* FBrush;
  float FScale;
  float FOriginX, FOriginY;
  TState FState;
  std::vector<TState> FSaved;
};

// The form's children split at the layers on top of it that cover the
// whole form, from the lowest translucent one of them (a dialog's backdrop
// and its panel, a follow-up's over them; the window's own content may
// fill the form too): Beneath are those under it, Covers it and the ones
// above, bottom first. Both empty when there is no such layer.
struct TCoverSplit {
  std::vector<TControl*> Beneath;
  std::vector<TControl*> Covers;
};
TCoverSplit SplitAtCover(TForm& AForm);

// What a picture of the controls beneath a covering layer shows: it holds
// while the form's fill, size and scale, its background serial and the
// controls beneath (each one's PaintSerial) stay.
struct TBaseKey {
  const TForm* Form = nullptr;
  std::uint64_t Background = 0;
  std::vector<std::pair<const TControl*, std::uint64_t>> Controls;
  TAlphaColor Fill = 0;
  float Scale = 0;
  int Width = 0, Height = 0;
  friend bool operator==(const TBaseKey&, const TBaseKey&) = default;
};
TBaseKey BaseKey(const TForm& AForm, const std::vector<TControl*>& ABeneath, float AScale,
                 int AWidth, int AHeight);

// The picture of what lies beneath a layer that covers the whole form (a
// dialog's backdrop and card): while the layer animates, the window beneath
// stays as it was, and each frame composites this picture instead of
// painting that part of the tree again (see TBaseKey for how long it holds).
// One per render target it is drawn on; Release it with that target.
class TBaseLayer {
 public:
  void Release() { *this = {}; }

 private:
  friend void PaintFormArea(ID2D1RenderTarget*, ID2D1SolidColorBrush*, TForm&, float,
                            const TPixelBox&, TBaseLayer*);
  using TKey = TBaseKey;
  ComPtr<ID2D1BitmapRenderTarget> FTarget;
  ComPtr<ID2D1Bitmap> FBitmap;
  ComPtr<ID2D1SolidColorBrush> FBrush;
  TKey FKey;
  bool FValid = false;
};

// Paints AArea of the form between the target's BeginDraw and EndDraw:
// clipped to it, cleared first where the form's fill is not opaque. With
// ABase, what lies beneath a layer covering the whole form comes from its
// picture there (made or made again here).
void PaintFormArea(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, TForm& AForm,
                   float AScale, const TPixelBox& AArea, TBaseLayer* ABase = nullptr);

// Between the target's BeginDraw and EndDraw: the form's background and
// ABeneath over the whole target (over AArea only, when given), AArea only
// of AControls (each with its subtree, in order), clipped to it, over what
// the target holds there.
void PaintBeneath(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, TForm& AForm,
                  float AScale, const std::vector<TControl*>& ABeneath, const TPixelBox* AArea = nullptr);
void PaintControlsArea(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, float AScale,
                       const TPixelBox& AArea, const std::vector<TControl*>& AControls);

}  // namespace ui::paint
