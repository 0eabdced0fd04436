#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/core/PathData.h"

namespace ui::paint {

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

}  // namespace ui::paint
