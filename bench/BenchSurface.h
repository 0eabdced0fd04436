// The window surface of a headless form, painted as the SDL host paints
// its window: RGB24 pixels, the whole surface or only the dirty area
// widened to whole device pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/core/Form.h"
#include "ui/paint/Painter.h"

namespace bench {

class TSurface {
 public:
  TSurface(ui::TForm& AForm, float AScale)
      : FForm(AForm),
        FScale(AScale),
        FWidth(static_cast<int>(std::ceil(AForm.ClientWidth() * AScale - 1e-3f))),
        FHeight(static_cast<int>(std::ceil(AForm.ClientHeight() * AScale - 1e-3f))),
        FPixels(static_cast<std::size_t>(FWidth) * FHeight, 0) {}

  const std::vector<std::uint32_t>& Pixels() const { return FPixels; }

  // A whole frame, as after the window was uncovered.
  void PaintAll() {
    FForm.TakeDirtyRect();
    ui::paint::PaintForm(FForm, FPixels.data(), FWidth, FHeight, FWidth * 4, FScale,
                         ui::paint::TPixelFormat::RGB24);
  }

  // What the SDL host does each loop turn. False when nothing needed
  // painting.
  bool PaintDirty() {
    if (!FForm.NeedsPaint()) return false;
    const ui::TRectF dirty = FForm.TakeDirtyRect();
    const int x0 = std::max(0, static_cast<int>(std::floor(dirty.Left * FScale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(dirty.Top * FScale)));
    const int x1 = std::min(FWidth, static_cast<int>(std::ceil(dirty.Right * FScale)));
    const int y1 = std::min(FHeight, static_cast<int>(std::ceil(dirty.Bottom * FScale)));
    if (x1 <= x0 || y1 <= y0) return false;
    const ui::TRectF clip{x0 / FScale, y0 / FScale, x1 / FScale, y1 / FScale};
    ui::paint::PaintForm(FForm, FPixels.data(), FWidth, FHeight, FWidth * 4, FScale,
                         ui::paint::TPixelFormat::RGB24, &clip);
    return true;
  }

 private:
  ui::TForm& FForm;
  float FScale;
  int FWidth;
  int FHeight;
  std::vector<std::uint32_t> FPixels;
};

}  // namespace bench
