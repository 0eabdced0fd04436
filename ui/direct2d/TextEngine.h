// Text on DirectWrite: UTF-16 text laid out by TTextSettings, cached so that
// a repaint of unchanged text costs a hash lookup and the glyph drawing.
// Layouts are in units (DirectWrite's device-independent pixels) with
// natural, unhinted metrics, so one layout serves every scale. Internal to
// the painter.
//
// Work is bounded by what can show, not by the text's length
// (ui/paint/BoundedText.h): the engine supplies its layouts and their
// lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"
#include "ui/direct2d/Factories.h"
#include "ui/paint/BoundedText.h"
#include "ui/paint/TextLayoutCache.h"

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
  // Lays the text out in ARect (units, the target's current transform) and
  // draws it with ABrush, clipped to ARect.
  void Draw(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush, const TRectF& ARect,
            std::u16string_view AText, const TTextSettings& ASettings, float AOpacity);
  // Family name of the font the text's first character is laid out in:
  // the first of the settings' family list the system has that has the
  // character.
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
  void SetLimits(const TLimits& ALimits) { FLimits = ALimits; }
  // UTF-16 units handed to DirectWrite so far (every layout made), for
  // tests that check the work stays bounded.
  std::size_t LaidOutUnits() const { return FLaidOut; }

  // Drops every layout and format; the next call starts afresh.
  void Reset();
  std::size_t CachedLayouts() const { return FBlocks.Count(); }

 private:
  // What a text is laid out in, in units.
  struct TBox {
    float Width = -1;   // -1: no width
    float Height = -1;  // -1: no height limit
    friend bool operator==(const TBox&, const TBox&) = default;
    void MixInto(std::size_t& AHash) const;
  };
  // A laid-out text. Extents are in units relative to the layout origin.
  struct TBlock {
    std::u16string Text;
    TTextSettings Settings;  // only the fields that change the layout
    TBox Box;
    ComPtr<IDWriteTextLayout> Layout;
    TRectF Logical;
    TRectF Ink;
    // When Text is a cut of a longer text, the lines before the last two
    // are the longer text's own; the last two may break differently.
    int LineCount = 0;
    float UntrustedTop = 0;      // top of the second-to-last line
    std::size_t LastLineUnits = 0;
  };
  // The layouts as bounded text takes them.
  struct TLayouts;
  struct TFamily {
    std::u16string Name;
    ComPtr<IDWriteFont> Font;  // of the format's weight and style; null if unknown
  };
  // A text format per font: family list, size and style.
  struct TFormat {
    TFont Font;
    // The families of the list the system has, in order: the first is the
    // format's, the others take the characters it lacks.
    std::vector<TFamily> Families;
    ComPtr<IDWriteTextFormat> Format;
    ComPtr<IDWriteInlineObject> Ellipsis;
  };

  const TFormat& Format(const TFont& AFont);
  // The families of a family list the system has, in order (never empty).
  const std::vector<std::u16string>& FamiliesOf(const std::string& AList);
  // Index into AFormat.Families of the family that draws ACode.
  static std::size_t FamilyFor(const TFormat& AFormat, char32_t ACode);
  // Gives the characters the format's family lacks to the next family of
  // the list that has them. DirectWrite 1 has no fallback of our own
  // choosing, and its own may find nothing where few fonts are installed.
  static void ApplyFallback(IDWriteTextLayout* ALayout, const TFormat& AFormat,
                            const std::u16string& AText);
  TBlock& Block(std::u16string_view AText, const TTextSettings& ASettings, float AWidth,
                float AHeight);
  void MakeLayout(TBlock& ABlock);
  TSizeF MeasureWrapped(std::u16string_view AText, const TTextSettings& ASettings, float AWidth);

  ComPtr<IDWriteFontCollection> FFonts;  // the system's
  std::vector<TFormat> FFormats;
  std::vector<std::pair<std::string, std::vector<std::u16string>>> FFamilies;
  TTextLayoutCache<TBlock> FBlocks;
  TLimits FLimits;
  std::size_t FLaidOut = 0;
};

// The text as DirectWrite takes it: a lone surrogate and U+0000 become
// U+FFFD. "\r\n" stays: DirectWrite breaks there once.
std::u16string RepairUtf16(std::u16string_view AText);

}  // namespace ui::paint
