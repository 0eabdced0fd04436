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

  // Calls ASolid(x, n, pixel) for a stretch of one colour and ARaw(x, n,
  // pixels) for any other, over columns AX0..AX1 of row AY, left to right.
  template <class TSolid, class TRaw>
  void ForRuns(int AY, int AX0, int AX1, TSolid&& ASolid, TRaw&& ARaw) const {
    const std::uint32_t end = FRows[static_cast<std::size_t>(AY) + 1];
    for (std::uint32_t r = FRows[static_cast<std::size_t>(AY)]; r < end; ++r) {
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
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FRows;  // each row's first run, and the end
  std::vector<TRun> FRuns;
  std::vector<std::uint32_t> FRaw;
};

}  // namespace ui::paint
