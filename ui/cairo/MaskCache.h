#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _cairo_surface;

namespace ui::paint {

// Rasterised paths kept between frames as alpha masks: an icon costs a
// scan conversion (and a stroker run) only when its size, data or device
// phase changes; an unchanged frame just composites the masks. A path is
// known by its hash, never by a copy of its points; the masks together
// hold at most kMaxBytes, the least recently used going first.
class TMaskCache {
 public:
  // Fill, Stroke: a path's, drawn into Width x Height units. Rim: a
  // rounded rectangle's outline (Width and Height in 1/256 device
  // pixels). Edges: the fractional edges of a plain rectangle in device
  // space (Width and Height in 1/256 device pixels). What a kind does not
  // use stays 0.
  enum class TKind : std::uint8_t { Fill, Stroke, Rim, Edges };
  struct TKey {
    TKind Kind = TKind::Fill;
    float Width = 0, Height = 0;     // destination size (see TKind)
    float PhaseX = 0, PhaseY = 0;    // fraction of a device pixel the origin sits at
    float Thickness = 0;             // a stroke's width
    float RadiusX = 0, RadiusY = 0;  // a rim's corners, in units
    float ScaleX = 0, ScaleY = 0;    // device pixels per unit
    std::size_t Path = 0;            // a path's TPathData::Hash()
    std::size_t Points = 0;          // and its number of points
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
  // Masks beyond this many device pixels are not worth keeping.
  static constexpr double kMaxPixels = 1024.0 * 1024.0;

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
  // The same path at whatever size or phase.
  static bool SamePath(const TKey& A, const TKey& B) {
    return A.Kind == B.Kind && A.Thickness == B.Thickness && A.RadiusX == B.RadiusX &&
           A.RadiusY == B.RadiusY && A.ScaleX == B.ScaleX && A.ScaleY == B.ScaleY && A.Path == B.Path &&
           A.Points == B.Points;
  }
  static void Release(TScratch& AScratch);
  std::vector<TEntry> FEntries;
  std::vector<TScratch> FScratch;
  std::size_t FBytes = 0;
  std::uint64_t FClock = 0;
};

}  // namespace ui::paint
