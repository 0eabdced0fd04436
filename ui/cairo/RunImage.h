#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui::paint {

// An image of 4-byte pixels kept as rows of runs: a stretch of one colour
// is one pixel, any other stretch its pixels. A window's own picture is
// mostly plain fills, so it takes a small part of its pixels' bytes, and a
// blend over a stretch of one colour is one pixel's work.
class TRunImage {
 public:
  // Takes AWidth x AHeight pixels, AStride bytes a row. Throws
  // std::bad_alloc and then holds nothing.
  void Encode(const unsigned char* APixels, int AStride, int AWidth, int AHeight);
  // Holds nothing any more, and gives its memory back.
  void Clear();
  bool Empty() const { return FHeight == 0; }
  // Row AY holds the same pixels as the row above it (a window's picture
  // repeats most of its rows); such a row shares that row's runs.
  bool SameAsAbove(int AY) const {
    return AY > 0 && FRows[static_cast<std::size_t>(AY)].Begin == FRows[static_cast<std::size_t>(AY) - 1].Begin;
  }

  // Calls ASolid(x, n, pixel) for a stretch of one colour and ARaw(x, n,
  // pixels) for any other, over columns AX0..AX1 of row AY, left to right.
  template <class TSolid, class TRaw>
  void ForRuns(int AY, int AX0, int AX1, TSolid&& ASolid, TRaw&& ARaw) const {
    const TRow& row = FRows[static_cast<std::size_t>(AY)];
    const std::uint32_t end = row.End;
    for (std::uint32_t r = row.Begin; r < end; ++r) {
      const TRun& run = FRuns[r];
      const int right = r + 1 < end ? static_cast<int>(FRuns[r + 1].X) : FWidth;
      if (right <= AX0) continue;
      const int left = static_cast<int>(run.X);
      if (left >= AX1) break;
      const int x0 = left > AX0 ? left : AX0;
      const int x1 = right < AX1 ? right : AX1;
      if (run.Solid)
        ASolid(x0, x1 - x0, run.Value);
      else
        ARaw(x0, x1 - x0, FRaw.data() + run.Value + (x0 - left));
    }
  }

 private:
  struct TRun {
    std::uint32_t X : 31;
    std::uint32_t Solid : 1;
    std::uint32_t Value;  // the pixel, or where the pixels start in FRaw
  };
  struct TRow {
    std::uint32_t Begin, End;  // its runs
  };
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TRow> FRows;
  std::vector<TRun> FRuns;
  std::vector<std::uint32_t> FRaw;
};

}  // namespace ui::paint
