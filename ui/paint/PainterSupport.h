// What the painters' implementations share (ui/cairo, ui/direct2d); hosts
// include Painter.h only. Defined in ui/paint/Painter.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"

namespace ui::paint {

// Device pixels X0 <= x < X1, Y0 <= y < Y1.
struct TPixelBox {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool IsEmpty() const { return X1 <= X0 || Y1 <= Y0; }
};
// The pixels a repaint of AClip (units; all AWidth x AHeight pixels when
// null) at AScale covers: widened to whole device pixels, so that the
// edges of a repainted patch are not blended twice.
TPixelBox RepaintBox(const TRectF* AClip, float AScale, int AWidth, int AHeight);

// Install: registers the painter's text-measuring service. Shutdown: takes
// it away again, unless another one has taken its place.
void RegisterTextService(std::shared_ptr<ITextLayoutService> AService);
void UnregisterTextService();

// Mixes a value into a hash of several.
inline void HashMix(std::size_t& ASeed, std::size_t AValue) {
  ASeed ^= AValue + static_cast<std::size_t>(0x9E3779B97F4A7C15ull) + (ASeed << 6) + (ASeed >> 2);
}

}  // namespace ui::paint
