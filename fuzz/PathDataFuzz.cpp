// Feeds arbitrary bytes to the path parser and aborts when a result breaks
// what painters and layout rely on.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ui/core/PathData.h"

namespace {

// Writes the broken rule to stderr and aborts, so the fuzzer records the input as a crash.
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "path data invariant broken: %s\n", what);
  std::abort();
}

bool Finite(ui::TPointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Bounds are computed in double and rounded once, so a tiny slack suffices.
float Slack(float v) { return 1e-4f * std::max(1.0f, std::fabs(v)); }

// The slack grows with the point's size: Slack(1000) is 0.1, while any value below 1 in magnitude
// gets 1e-4.
bool Covers(const ui::TRectF& r, ui::TPointF p) {
  return p.X >= r.Left - Slack(p.X) && p.X <= r.Right + Slack(p.X) && p.Y >= r.Top - Slack(p.Y) &&
         p.Y <= r.Bottom + Slack(p.Y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view svg(reinterpret_cast<const char*>(data), size);
  ui::TPathData path;
  const bool ok = path.SetData(svg);
  // An error must be present exactly when SetData returns false.
  Check(ok != path.Error().has_value(), "error set iff SetData returned false");
  if (path.Error()) {
    Check(path.Error()->Offset <= size, "error offset inside the input");
    Check(!path.Error()->Message.empty(), "error has a message");
  }
  Check(path.Data() == svg, "data kept verbatim");

  const auto& points = path.Points();
  const ui::TRectF bounds = path.GetBounds();
  // The checks below read points.front(), so an empty path returns here once its bounds equal the
  // default rectangle.
  if (points.empty()) {
    Check(bounds == ui::TRectF{}, "empty path has empty bounds");
    return 0;
  }
  Check(points.front().Kind == ui::TPathPointKind::MoveTo, "path starts with a moveto");
  Check(std::isfinite(bounds.Left) && std::isfinite(bounds.Top) && std::isfinite(bounds.Right) &&
            std::isfinite(bounds.Bottom),
        "finite bounds");
  Check(bounds.Left <= bounds.Right && bounds.Top <= bounds.Bottom, "ordered bounds");

  // Seeded from the first point, these end up as the box around every point, control points
  // included.
  float minX = points.front().Point.X;
  float maxX = minX;
  float minY = points.front().Point.Y;
  float maxY = minY;
  // Counts consecutive CurveTo points. Every third one ends a curve and must lie in the bounds;
  // the two before it are control points, which may lie outside exact bounds, so they are not
  // checked.
  std::size_t curveRun = 0;
  for (const ui::TPathPoint& p : points) {
    Check(Finite(p.Point), "finite point");
    minX = std::min(minX, p.Point.X);
    maxX = std::max(maxX, p.Point.X);
    minY = std::min(minY, p.Point.Y);
    maxY = std::max(maxY, p.Point.Y);
    if (p.Kind == ui::TPathPointKind::CurveTo) {
      ++curveRun;
      if (curveRun % 3 == 0) Check(Covers(bounds, p.Point), "bounds contain curve end points");
      continue;
    }
    // Any other kind of point ends the run, which must hold whole curves.
    Check(curveRun % 3 == 0, "curve points come in threes");
    curveRun = 0;
    Check(Covers(bounds, p.Point), "bounds contain on-curve points");
  }
  // A path may end in a curve, so the last run is checked after the loop.
  Check(curveRun % 3 == 0, "curve points come in threes");
  // Exact bounds never reach past the control polygon.
  Check(bounds.Left >= minX && bounds.Right <= maxX && bounds.Top >= minY && bounds.Bottom <= maxY,
        "bounds inside the hull of all points");
  return 0;
}
