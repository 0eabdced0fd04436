// SVG path data as geometry: parsed once into absolute move/line/cubic/close
// segments, with exact bounds. No drawing here; painters walk Points().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/Geometry.h"

namespace ui {

enum class TPathPointKind : std::uint8_t {
  MoveTo,   // one point
  LineTo,   // one point
  CurveTo,  // cubic Bézier: three consecutive CurveTo points (control 1, control 2, end)
  Close,    // closes the current sub-path; its point repeats the sub-path's start
};

/// One point of a parsed path, with what it does (TPathPointKind).
struct TPathPoint {
  TPathPointKind Kind;
  TPointF Point;
  friend bool operator==(const TPathPoint&, const TPathPoint&) = default;
};

/// Where and why parsing stopped. Offset counts bytes of the input string.
struct TPathDataError {
  std::size_t Offset = 0;
  std::string Message;
};

/// Parsed SVG path data: absolute move, line, cubic and close segments
/// with exact bounds.
class TPathData {
 public:
  TPathData() = default;
  explicit TPathData(std::string_view svg) { SetData(svg); }

  // Parses the whole SVG path grammar. On bad data the path keeps every
  // segment up to the first error (the SVG error rule) and Error() says
  // where; returns false in that case. Never throws.
  bool SetData(std::string_view svg);
  const std::string& Data() const { return FData; }

  const std::vector<TPathPoint>& Points() const { return FPoints; }
  bool IsEmpty() const { return FPoints.empty(); }
  // Exact geometric bounds (curve extrema, not control points). Empty rect
  // for an empty path.
  TRectF GetBounds() const { return FBounds; }
  const std::optional<TPathDataError>& Error() const { return FError; }
  // A hash of Points(), worked out on first use after a change: painters
  // key what they cache by it instead of keeping a copy of the points.
  std::size_t Hash() const;

  void Clear();
  // Builders, used by the parser and available to code that makes paths.
  void MoveTo(TPointF p);
  void LineTo(TPointF p);
  void CurveTo(TPointF c1, TPointF c2, TPointF end);
  void ClosePath();

 private:
  void RecomputeBounds();
  // Opens a sub-path if needed and returns the point the next segment starts at.
  TPointF BeginSegment();
  void Extend(float x, float y);
  void Extend(TRectF r);

  std::string FData;
  std::vector<TPathPoint> FPoints;
  TRectF FBounds;
  // Bounds of everything except a trailing lone moveto, which FBounds adds on
  // top: a later moveto replaces it, and its point must not linger.
  TRectF FDrawnBounds;
  bool FHasDrawnBounds = false;
  TPointF FSubpathStart;
  std::optional<TPathDataError> FError;
  mutable std::size_t FHash = 0;
  mutable bool FHashed = false;
};

// APoints with every point closer than ATolerance (per axis, in path units)
// to the last one kept left out: what a path keeps when it is drawn where
// such detail is finer than a device pixel. Each sub-path keeps its first
// and last points and its curves as curves; a sub-path that never leaves
// the tolerance around its start is left out.
// With AMaxPoints, it gives up (and returns nothing) once it would keep
// more than that.
std::vector<TPathPoint> ReducedPathPoints(const std::vector<TPathPoint>& APoints, float AToleranceX,
                                          float AToleranceY, std::size_t AMaxPoints = SIZE_MAX);

// APoints thinned to about AMaxPoints: every k-th segment of each
// sub-path (and its last), every m-th sub-path if there are too many for
// even that. What a path over any budget is drawn with; its sub-paths keep
// their moves and closes, its curves stay curves.
std::vector<TPathPoint> ThinnedPathPoints(const std::vector<TPathPoint>& APoints,
                                          std::size_t AMaxPoints);

}  // namespace ui
