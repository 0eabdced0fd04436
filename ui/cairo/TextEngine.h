// Text on Pango: UTF-16 text laid out by TTextSettings, cached so that a
// repaint of unchanged text costs a hash lookup and the glyph drawing.
// Internal to the painter; Pango types appear only in TextEngine.cpp.
//
// Work is bounded by what can show, not by the text's length
// (ui/paint/BoundedText.h): the engine supplies its layouts and their
// lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"
#include "ui/paint/BoundedText.h"
#include "ui/paint/TextLayoutCache.h"

struct _cairo;
struct _cairo_surface;
struct _PangoContext;
struct _PangoFontMap;
struct _PangoFont;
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
  // lays out one line per paragraph. Each side is at most kMaxTextExtent.
  TSizeF Measure(std::u16string_view AText, const TTextSettings& ASettings, float AMaxWidth);
  // Lays the text out in ARect (units, current user space of ACairo) and
  // draws it clipped to ARect. AScale is the device scale the cairo context
  // draws at, so fonts are chosen for the real resolution.
  void Draw(_cairo* ACairo, const TRectF& ARect, std::u16string_view AText,
            const TTextSettings& ASettings, float AOpacity, float AScale);
  // Family name of the font the first run of the laid-out text uses.
  std::string UsedFamily(std::u16string_view AText, const TTextSettings& ASettings);

  // One line of the whole text laid out at AWidth units (<= 0: no width).
  struct TLine {
    std::size_t Start = 0;   // UTF-16 index of its first character
    std::size_t Length = 0;  // UTF-16 units, its line break included
    int Glyphs = 0;          // glyphs it draws
    TRectF Logical;          // units, relative to the layout origin
  };
  std::vector<TLine> Lines(std::u16string_view AText, const TTextSettings& ASettings,
                           float AWidth);

  // How far the engine may skip text.
  using TLimits = TTextLimits;
  void SetLimits(const TLimits& ALimits);
  // UTF-16 units handed to Pango so far (every layout made), for tests
  // that check the work stays bounded.
  std::size_t LaidOutUnits() const { return FLaidOut; }

  // Loads AFont and shapes ASample once, on a worker thread, so that the
  // first text shown in it does not wait for that. Its glyphs are rendered
  // when drawn: a sample holds more characters than a text shows, and a
  // rendered glyph stays in memory. Every entry point takes the engine's
  // lock, so the worker and the UI thread never use Pango at the same time
  // (its font map and fonts are not safe for that); the worker takes it for
  // one font at a time.
  void PrepareLater(const TFont& AFont, std::u16string ASample);
  // Loads AFont and renders the glyphs of ASample, the very text to be
  // shown, on the calling thread under the lock (the painter's font set-up
  // thread, for the first window's texts while the host starts).
  void PrepareNow(const TFont& AFont, std::u16string_view ASample);

  // Drops every layout and context; the next call starts afresh with the
  // same font map.
  void Reset();
  // Reset, and gives up the font map: the caller releases it (the last
  // reference goes only once Pango's own threads let go of theirs).
  _PangoFontMap* TakeFontMap();
  std::size_t CachedLayouts() const { return FBlocks.Count(); }

 private:
  struct TPixelBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TPixelBox&, const TPixelBox&) = default;
  };
  // What a text is laid out in: Pango units (-1: no width, no height
  // limit) at a device scale.
  struct TBox {
    int Width = -1;
    int Height = -1;
    float Scale = 1;
    friend bool operator==(const TBox&, const TBox&) = default;
    void MixInto(std::size_t& AHash) const;
  };
  struct TUnref {
    void operator()(_PangoLayout* ALayout) const;
    void operator()(_cairo_surface* ASurface) const;
  };
  // A laid-out text. Extents are in units relative to the layout origin.
  struct TBlock {
    std::u16string Text;
    TTextSettings Settings;  // only the fields that change the layout
    TBox Box;
    std::unique_ptr<_PangoLayout, TUnref> Layout;
    TRectF Logical;
    TRectF Ink;
    // When Text is a cut of a longer text, the lines before the last two
    // are the longer text's own; the last two may break differently.
    int LineCount = 0;
    float UntrustedTop = 0;   // top of the second-to-last line
    TRectF TrustedInk;        // ink of the lines above it
    bool UntrustedInk = false;
    int LastLineBytes = 0;    // UTF-8 bytes of the last line
    // Some glyph comes from a colour font: the cached glyphs are kept in
    // colour (ARGB) instead of as an alpha mask.
    bool Colour = false;
    // The glyphs rendered once, for the device phase they were last drawn
    // at (and, in colour, the font colour); repaints composite it instead
    // of drawing glyphs.
    std::unique_ptr<_cairo_surface, TUnref> Mask;
    float PhaseX = 0, PhaseY = 0;
    TAlphaColor MaskColour = 0;
    TPixelBox MaskBox;  // device pixels from the layout origin's pixel
  };
  // The layouts at one scale, as bounded text takes them.
  struct TLayouts;

  void PrepareQueued();
  void Prepare(const TFont& AFont, std::u16string_view ASample, bool ARender);
  static void RenderMask(TBlock& ABlock, float APhaseX, float APhaseY, TAlphaColor AColour,
                         const TPixelBox& ABox);

  // The context for a scale and a base direction (Auto: Pango's own, by
  // each paragraph's first strong character).
  _PangoContext* Context(float AScale, TTextDirection ADirection = TTextDirection::Auto);
  TBlock& Block(std::u16string_view AText, const TTextSettings& ASettings, int AWidth,
                int AHeight, float AScale);
  void MakeLayout(TBlock& ABlock, _PangoContext* AContext);
  bool IsColourFont(_PangoFont* AFont);
  TSizeF MeasureWrapped(std::u16string_view AText, const TTextSettings& ASettings, int AWidth);

  struct TContext {
    float Scale = 1;
    TTextDirection Direction = TTextDirection::Auto;
    _PangoContext* Context = nullptr;
  };
  std::vector<TContext> FContexts;
  // The engine's own, not Pango's default (which is each thread's own):
  // every context shares its fonts, whichever thread made it.
  _PangoFontMap* FMap = nullptr;
  TTextLayoutCache<TBlock> FBlocks;
  std::unordered_map<const _PangoFont*, bool> FColourFonts;
  std::u16string FScratch;  // a cut being assembled
  TLimits FLimits;
  std::size_t FLaidOut = 0;

  std::mutex FLock;  // Pango and everything above
  std::mutex FQueueLock;
  std::vector<std::pair<TFont, std::u16string>> FQueue;
  std::thread FWorker;
  bool FWorking = false;
};

}  // namespace ui::paint
