// TCanvas on a Cairo context. Internal to the painter: hosts go through
// Painter.h, which names no Cairo type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/PathData.h"

struct _cairo;
struct _cairo_surface;

namespace ui::paint {

// Which rule decides the inside of a path whose sub-paths overlap.
enum class TFillRule : std::uint8_t { EvenOdd, NonZero };

// Rasterised paths kept between frames as alpha masks: an icon costs a
// scan conversion (and a stroker run) only when its size, data or device
// phase changes; an unchanged frame just composites the masks.
class TMaskCache {
 public:
  enum class TKind : std::uint8_t { Fill, Stroke };
  struct TKey {
    TKind Kind;
    float Width, Height;   // destination size in units
    float Thickness;       // stroke width; 0 for fills
    float PhaseX, PhaseY;  // fraction of a device pixel the origin sits at
    float Scale;
    friend bool operator==(const TKey&, const TKey&) = default;
  };
  struct TMask {
    _cairo_surface* Surface = nullptr;
    int Pad = 0;  // device pixels of margin left of and above the origin
  };

  static TMaskCache& Instance();
  ~TMaskCache() { Clear(); }

  static std::size_t Hash(const TKey& AKey, const std::vector<TPathPoint>& APoints);
  // The cached mask of these points under AKey, or nullptr.
  const TMask* Find(const TKey& AKey, const std::vector<TPathPoint>& APoints, std::size_t AHash);
  // Takes ownership of the mask's surface; evicts the least recently used
  // mask when full.
  const TMask& Add(const TKey& AKey, const std::vector<TPathPoint>& APoints, std::size_t AHash,
                   TMask AMask);
  void Clear();
  std::size_t Count() const { return FEntries.size(); }

 private:
  struct TEntry {
    TKey Key;
    std::vector<TPathPoint> Points;
    std::size_t Hash;
    TMask Mask;
    std::uint64_t LastUse;
  };
  // Enough for every icon of several open dialogs; growth animations make
  // a new mask each frame, which ages out.
  static constexpr std::size_t kCapacity = 48;
  std::vector<TEntry> FEntries;
  std::uint64_t FClock = 0;
};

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
  void RoundedRectPath(const TRectF& ARect, float AXRadius, float AYRadius, TCorners ACorners);
  // Fills a rectangle without rounded corners with the current source when
  // the transformation keeps it axis-aligned; false if it left it to the
  // caller.
  bool FillBoxInPieces(const TRectF& ARect);
  // Composites the current solid source over whole device pixels straight
  // into an image target, as Cairo would; false when it cannot.
  bool BlendSolidBox(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1, std::int64_t AY1);
  // False unless the transformation only scales and translates.
  bool DeviceBox(const TRectF& ARect, TDeviceBox& ABox) const;
  // False when the path or the destination has no area.
  static bool PathToCairo(_cairo* ACairo, const TPathData& APath, const TRectF& ADest);
  // Fills or strokes the path through the mask cache; false when it is too
  // large to cache and must be drawn directly.
  bool PaintPathMask(const TPathData& APath, const TRectF& ADest, TMaskCache::TKind AKind,
                     float AThickness, TAlphaColor AColor, float AOpacity);

  _cairo* FCairo;
  float FScale;
  TState FState;
  std::vector<TState> FSaved;
};

}  // namespace ui::paint
