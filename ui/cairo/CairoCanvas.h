// TCanvas on a Cairo context. Internal to the painter: hosts go through
// Painter.h, which names no Cairo type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/cairo/RunImage.h"
#include "ui/core/Canvas.h"
#include "ui/core/PathData.h"

struct _cairo;
struct _cairo_surface;

namespace ui::paint {

// Which rule decides the inside of a path whose sub-paths overlap.
enum class TFillRule : std::uint8_t { EvenOdd, NonZero };

// Pixman's OVER of one solid premultiplied colour (A R G B in a 32-bit
// pixel), byte for byte: dst = src + dst * (255 - src alpha) / 255 with
// its rounding.
class TSolidOver {
 public:
  TSolidOver() = default;
  explicit TSolidOver(std::uint32_t APixel);
  std::uint32_t Pixel() const { return FPixel; }
  bool Opaque() const { return FInverse == 0; }
  // One pixel.
  std::uint32_t Over(std::uint32_t ADst) const;
  // ABytes bytes (whole pixels) of AFrom over into ADst; either may be the
  // other.
  void Span(std::uint8_t* ADst, const std::uint8_t* AFrom, std::size_t ABytes) const;

 private:
  std::uint8_t Blend(std::uint8_t AFrom, std::uint8_t ASrc) const;
  std::uint32_t FPixel = 0;
  std::uint16_t FInverse = 255;
  std::uint8_t FPattern[16] = {};  // four pixels of it, for 16-byte blocks
};

// Rasterised paths kept between frames as alpha masks: an icon costs a
// scan conversion (and a stroker run) only when its size, data or device
// phase changes; an unchanged frame just composites the masks. A path is
// known by its hash, never by a copy of its points; the masks together
// hold at most kMaxBytes, the least recently used going first.
class TMaskCache {
 public:
  // Rim: a rounded rectangle's outline (Width and Height in 1/256 device
  // pixels, Thickness and Path its radii and scale). Edges: the fractional
  // edges of a plain rectangle in device space (Width and Height in 1/256
  // device pixels).
  enum class TKind : std::uint8_t { Fill, Stroke, Rim, Edges };
  struct TKey {
    TKind Kind;
    float Width, Height;   // destination size in units
    float Thickness;       // stroke width; 0 for fills
    float PhaseX, PhaseY;  // fraction of a device pixel the origin sits at
    float Scale;
    std::size_t Path;      // TPathData::Hash()
    std::size_t Points;    // and its number of points
    friend bool operator==(const TKey&, const TKey&) = default;
  };
  struct TMask {
    _cairo_surface* Surface = nullptr;
    int Pad = 0;  // device pixels of margin left of and above the origin
    // A rim's or plain edges': the left and right sides (Surface holds the
    // top and bottom bands).
    _cairo_surface* Sides = nullptr;
    void Release();
  };

  static TMaskCache& Instance();
  ~TMaskCache() { Clear(); }

  // The cached mask under AKey, or nullptr.
  const TMask* Find(const TKey& AKey);
  // A path drawn again at another size or phase (a growth animation) would
  // make a mask a frame, each used once: its masks are made in a scratch
  // surface of the path's own whose memory is reused, and only one asked
  // for again goes into the cache. Scratch gives that surface, cleared, at
  // AWidth x AHeight for AKey, or nullptr for a path not seen before at
  // another size or phase (its mask is then made and added as usual).
  const TMask* Scratch(const TKey& AKey, int AWidth, int AHeight, int APad);
  // The scratch mask last made for AKey, taken into the cache, or nullptr.
  const TMask* Promote(const TKey& AKey);
  // Takes ownership of the mask's surface; evicts the least recently used
  // masks while the cache would be too large.
  const TMask& Add(const TKey& AKey, TMask AMask);
  void Clear();
  std::size_t Count() const { return FEntries.size(); }
  std::size_t Bytes() const { return FBytes; }

  // Enough for every icon of several open dialogs at 2x (an icon's mask is
  // about 50 KB there); growth animations make a new mask each frame,
  // which ages out.
  static constexpr std::size_t kMaxBytes = 8u << 20;

 private:
  struct TEntry {
    TKey Key;
    TMask Mask;
    std::size_t Bytes;
    std::uint64_t LastUse;
  };
  // Keeps the search short whatever the masks' sizes.
  static constexpr std::size_t kCapacity = 64;
  // A moving path's scratch mask: its surface wraps Data.
  struct TScratch {
    TKey Key;
    TMask Mask;
    unsigned char* Data = nullptr;
    std::size_t Capacity = 0;
    std::uint64_t LastUse = 0;
  };
  static constexpr std::size_t kScratchCapacity = 4;
  static bool SamePath(const TKey& A, const TKey& B) {
    return A.Kind == B.Kind && A.Thickness == B.Thickness && A.Scale == B.Scale && A.Path == B.Path &&
           A.Points == B.Points;
  }
  static void Release(TScratch& AScratch);
  std::vector<TEntry> FEntries;
  std::vector<TScratch> FScratch;
  std::size_t FBytes = 0;
  std::uint64_t FClock = 0;
};

// Paths of more points than a frame can afford to hand to Cairo, reduced
// for the resolution they are drawn at: detail under a quarter of a
// device pixel goes (ReducedPathPoints), and a path still too costly is
// thinned (ThinnedPathPoints). Kept per power-of-two resolution, so a
// growing path is reduced once per doubling of its size.
class TReducedPaths {
 public:
  static TReducedPaths& Instance();

  // The points to draw APath with at APixelsX x APixelsY device pixels per
  // path unit: its own while it has at most kMaxPoints. The reference
  // holds until the next call.
  const std::vector<TPathPoint>& For(const TPathData& APath, double APixelsX, double APixelsY);
  void Clear() { FEntries.clear(); }

  // What a frame affords: kPointsPerPixel points for each device pixel of
  // the path's width and height, at most kMaxPoints, a stroke running
  // across kPixelsPerPoint device pixels costing as much as one.
  static constexpr std::size_t kMaxPoints = 8192;
  static constexpr double kPointsPerPixel = 40;
  static constexpr double kPixelsPerPoint = 8;

 private:
  struct TEntry {
    std::size_t Path, Points;
    int LevelX, LevelY;
    std::vector<TPathPoint> Reduced;
    std::uint64_t LastUse;
  };
  static constexpr std::size_t kCapacity = 8;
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

  // ACairo's solid source through the alpha mask AMask placed at the
  // whole device pixel AX, AY, byte for byte as cairo_mask_surface under
  // an identity matrix; false when it left that to the caller. Nothing of
  // a canvas may wait to be drawn on ACairo's target.
  static bool BlendMask(_cairo* ACairo, _cairo_surface* AMask, double AX, double AY);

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

  // The target's pixels where the canvas may write them itself: an image
  // of 32-bit pixels without device offset or scale, drawn onto with OVER
  // and a solid source under a clip of one rectangle of whole device
  // pixels (X0..X1 x Y0..Y1, within the surface).
  struct TDirectTarget {
    _cairo_surface* Surface = nullptr;
    std::uint32_t Pixel = 0;  // the source as pixman gets it
    std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  };
  // False when it cannot; the matrix must be the identity.
  static bool DirectTarget(_cairo* ACairo, TDirectTarget& ATarget);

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
