// Plain geometry and colour values shared by every layer.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ui {

// 32-bit colour: alpha in the top byte, then red, green, blue.
using TAlphaColor = std::uint32_t;

namespace TAlphaColors {
inline constexpr TAlphaColor Null = 0x00000000;
inline constexpr TAlphaColor Black = 0xFF000000;
inline constexpr TAlphaColor White = 0xFFFFFFFF;
}  // namespace TAlphaColors

/// The largest distance from the origin, in units, a form description may
/// give (a position, size, margin, padding, radius or stroke width): far
/// beyond any screen, and within what the painters' fixed-point and integer
/// pixel arithmetic holds at any device scale up to 8.
inline constexpr float kMaxCoordinate = 1'000'000;

/// A point in units.
struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

/// A size in units.
struct TSizeF {
  float Width = 0;
  float Height = 0;
  friend bool operator==(const TSizeF&, const TSizeF&) = default;
};

/// A rectangle in units, by its edges.
struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;

  static TRectF FromSize(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPointF p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  TRectF Offset(float dx, float dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  bool IntersectsWith(const TRectF& o) const {
    return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
  }
  TRectF Union(const TRectF& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
            std::max(Bottom, o.Bottom)};
  }
  TRectF Intersect(const TRectF& o) const {
    TRectF r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
             std::min(Bottom, o.Bottom)};
    return r.IsEmpty() ? TRectF{} : r;
  }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

/// Margins and padding: distances from the four edges.
struct TBoundsF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  friend bool operator==(const TBoundsF&, const TBoundsF&) = default;
};

}  // namespace ui
