#include "ui/cairo/ReducedPaths.h"

#include <algorithm>
#include <cmath>

namespace ui::paint {

TReducedPaths& TReducedPaths::Instance() {
  static TReducedPaths paths;
  return paths;
}

const std::vector<TPathPoint>& TReducedPaths::For(const TPathData& APath, double APixelsX,
                                                  double APixelsY) {
  const std::vector<TPathPoint>& points = APath.Points();
  if (points.size() <= kMaxPoints) return points;
  // 1. The resolution rounded down to a power of two: the tolerance below
  //    is then a quarter to half a device pixel.
  auto level = [](double APixels) {
    return std::clamp(static_cast<int>(std::floor(std::log2(std::max(APixels, 1e-30)))), -100, 100);
  };
  const int lx = level(APixelsX), ly = level(APixelsY);
  const std::size_t hash = APath.Hash();
  for (TEntry& e : FEntries)
    if (e.Path == hash && e.Points == points.size() && e.LevelX == lx && e.LevelY == ly) {
      e.LastUse = ++FClock;
      return e.Reduced;
    }
  // 2. Reduce. If Cairo would still work too long at it, thin what is
  //    left: its work grows with the points and with how far the strokes
  //    run across the device pixels (a scribble of long strokes); what it
  //    can afford, with the size the path shows at.
  const double scaleX = std::ldexp(1.0, lx), scaleY = std::ldexp(1.0, ly);
  const TRectF bounds = APath.GetBounds();
  const double budget = std::clamp(kPointsPerPixel * (scaleX * bounds.Width() + scaleY * bounds.Height()),
                                   256.0, static_cast<double>(kMaxPoints));
  const auto tx = static_cast<float>(0.25 / scaleX), ty = static_cast<float>(0.25 / scaleY);
  const auto most = static_cast<std::size_t>(budget);
  // Detail that stays detail at this size (a fuzz of curves) is not worth
  // a full pass: past four budgets' worth the path is thinned first.
  std::vector<TPathPoint> reduced = ReducedPathPoints(points, tx, ty, 4 * most);
  if (reduced.empty()) reduced = ReducedPathPoints(ThinnedPathPoints(points, most), tx, ty);
  else if (reduced.size() > most) reduced = ThinnedPathPoints(reduced, most);
  double length = 0;
  for (std::size_t i = 1; i < reduced.size(); ++i)
    length += std::fabs(reduced[i].Point.X - reduced[i - 1].Point.X) * scaleX +
              std::fabs(reduced[i].Point.Y - reduced[i - 1].Point.Y) * scaleY;
  const double cost = static_cast<double>(reduced.size()) + length / kPixelsPerPoint;
  if (cost > budget)
    reduced = ThinnedPathPoints(reduced, static_cast<std::size_t>(static_cast<double>(reduced.size()) * budget / cost));
  reduced.shrink_to_fit();
  if (FEntries.size() >= kCapacity) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.LastUse < b.LastUse; });
    FEntries.erase(oldest);
  }
  FEntries.push_back({hash, points.size(), lx, ly, std::move(reduced), ++FClock});
  return FEntries.back().Reduced;
}

}  // namespace ui::paint
