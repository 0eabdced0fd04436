// Painting a form into a native window on Direct2D. The Win32 host makes
// one per window; the header names no Direct2D or Win32 type beyond the
// window handle's own tag, so the host includes it next to <windows.h>.
#pragma once

#include <cstddef>
#include <memory>

#include "ui/core/Form.h"
#include "ui/core/Geometry.h"

struct HWND__;

namespace ui::paint {

class TWindowPainter {  // one per native window
 public:
  // Makes the window's render target lazily, at the first Paint. Throws
  // std::runtime_error when Direct2D itself is unavailable.
  explicit TWindowPainter(HWND__* AWindow);
  ~TWindowPainter();
  TWindowPainter(const TWindowPainter&) = delete;
  TWindowPainter& operator=(const TWindowPainter&) = delete;

  // Paints AArea (units, the form's dirty area) of the form at AScale device
  // pixels per unit into the window's client area and presents it;
  // recreates a lost device itself. Only what lies in AArea changes on
  // screen: the painter keeps the whole frame in a back buffer and copies
  // that area of it into the window's device context, so AArea must also
  // cover what the system asks to have repainted (WM_PAINT's update
  // region). Validates nothing: call it from WM_PAINT between BeginPaint
  // and EndPaint.
  void Paint(TForm& AForm, float AScale, const TRectF& AArea);
  // New client size in device pixels (WM_SIZE). The next Paint repaints
  // the whole form, whatever area it is given.
  void Resize(int AWidth, int AHeight);

  /// How the frames were made since the painter was, for tests and probes.
  struct TStats {
    std::size_t CoverFrames = 0;  ///< frames painted over a covering layer's picture
    std::size_t BaseBuilds = 0;   ///< pictures taken of what lies beneath a cover
    std::size_t BasePixels = 0;   ///< pixels Direct2D painted for them: the whole window, or
                                  ///< what changed beneath since the frame before, which served
    std::size_t DrawnPixels = 0;  ///< pixels Direct2D drew in those frames
  };
  TStats Stats() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::paint
