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

// Bounded text: where a text engine cuts a text it lays out only in part.

// A cut at AEnd, moved past the low half where it would split a surrogate
// pair.
inline std::size_t CutAt(std::u16string_view AText, std::size_t AEnd) {
  const bool splitsPair = AEnd < AText.size() && AEnd > 0 && AText[AEnd - 1] >= 0xD800 &&
                          AText[AEnd - 1] <= 0xDBFF;
  return splitsPair ? AEnd + 1 : AEnd;
}

// The first AHead units of each of the first AParagraphs paragraphs, with
// their separators; AIsSeparator says where the engine ends a paragraph.
template <typename TIsSeparator>
std::u16string Heads(std::u16string_view AText, std::size_t AParagraphs, std::size_t AHead,
                     TIsSeparator AIsSeparator) {
  std::u16string out;
  std::size_t i = 0;
  for (std::size_t p = 0; p < AParagraphs && i < AText.size(); ++p) {
    std::size_t end = i;
    while (end < AText.size() && !AIsSeparator(AText[end])) ++end;
    out.append(AText.substr(i, CutAt(AText, std::min(end, i + AHead)) - i));
    if (end >= AText.size()) break;
    const std::size_t separator =
        AText[end] == u'\r' && end + 1 < AText.size() && AText[end + 1] == u'\n' ? 2 : 1;
    out.append(AText.substr(end, separator));
    i = end + separator;
  }
  return out;
}

// UTF-16 units a first cut takes to fill an area AWidth units wide down to
// ABottom at AFontSize.
inline std::size_t EstimatedFirstCut(float AWidth, float ABottom, float AFontSize) {
  const double size = std::max(1.0f, AFontSize);
  // Latin text averages about half an em a character; room for narrower
  // ones, and for the lines the cut has to run past.
  const double perLine = std::max(0.0f, AWidth) / (0.4 * size) + 8;
  const double lines = std::max(0.0f, ABottom) / size + 4;
  return static_cast<std::size_t>(std::clamp(perLine * lines, 256.0, 1048576.0));
}

}  // namespace ui::paint
