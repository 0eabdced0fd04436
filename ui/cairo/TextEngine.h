// Text on Pango: UTF-16 text laid out by TTextSettings, cached so that a
// repaint of unchanged text costs a hash lookup and the glyph drawing.
// Internal to the painter; Pango types appear only in TextEngine.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"

struct _cairo;
struct _cairo_surface;
struct _PangoContext;
struct _PangoLayout;

namespace ui::paint {

class TTextEngine {
 public:
  static TTextEngine& Instance();

  TTextEngine() = default;
  ~TTextEngine();
  TTextEngine(const TTextEngine&) = delete;
  TTextEngine& operator=(const TTextEngine&) = delete;

  // Logical size of the text in units; AMaxWidth <= 0 or WordWrap off
  // lays out one line per paragraph.
  TSizeF Measure(std::u16string_view AText, const TTextSettings& ASettings, float AMaxWidth);
  // Lays the text out in ARect (units, current user space of ACairo) and
  // draws it clipped to ARect. AScale is the device scale the cairo context
  // draws at, so fonts are chosen for the real resolution.
  void Draw(_cairo* ACairo, const TRectF& ARect, std::u16string_view AText,
            const TTextSettings& ASettings, float AOpacity, float AScale);
  // Family name of the font the first run of the laid-out text uses.
  std::string UsedFamily(std::u16string_view AText, const TTextSettings& ASettings);

  // Drops every layout and context; the next call starts afresh.
  void Reset();
  std::size_t CachedLayouts() const { return FCount; }

 private:
  // A laid-out text. Extents are in units relative to the layout origin.
  struct TBlock {
    std::u16string Text;
    TTextSettings Settings;  // only the fields that change the layout
    int Width = -1;          // Pango units; -1: no width
    int Height = -1;         // Pango units; -1: no height limit
    float Scale = 1;
    _PangoLayout* Layout = nullptr;
    TRectF Logical;
    TRectF Ink;
    // The glyphs rendered once as an alpha mask, for the device phase they
    // were last drawn at; repaints composite it instead of drawing glyphs.
    _cairo_surface* Mask = nullptr;
    float PhaseX = 0, PhaseY = 0;
    int MaskLeft = 0, MaskTop = 0;  // device pixels from the layout origin
  };
  static void Release(TBlock& ABlock);
  static void RenderMask(TBlock& ABlock, float APhaseX, float APhaseY);

  _PangoContext* Context(float AScale);
  TBlock& Block(std::u16string_view AText, const TTextSettings& ASettings, int AWidth,
                      int AHeight, float AScale);
  static TTextSettings LayoutSettings(const TTextSettings& ASettings);
  static std::size_t Hash(std::u16string_view AText, const TTextSettings& ASettings, int AWidth,
                          int AHeight, float AScale);
  void MakeLayout(TBlock& ABlock, _PangoContext* AContext);

  std::vector<std::pair<float, _PangoContext*>> FContexts;
  // Buckets by full hash; a bucket holds the few blocks that collide.
  std::unordered_map<std::size_t, std::vector<TBlock>> FBlocks;
  std::size_t FCount = 0;
};

}  // namespace ui::paint
