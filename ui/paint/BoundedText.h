// Bounded text: the work of a text engine on a text is bounded by what can
// show, not by the text's length. A wrapped text is laid out only as far
// as the lines that reach into its area (a prefix whose layout is known to
// agree with the whole text's there), unwrapped text as far as its area's
// width shows, and measuring stops at kMaxTextExtent. The algorithm is the
// painters' one; each text engine supplies its layouts and their line
// metrics (CTextLayouts).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"

namespace ui::paint {

// How far an engine may skip text. Tests turn the bound off to compare
// with the whole layout, or force where the first cut is tried.
struct TTextLimits {
  bool Bounded = true;
  std::size_t FirstCut = 0;  // UTF-16 units; 0: estimated from the area
};

// Texts up to this many UTF-16 units are laid out whole where what shows
// depends on the whole layout (centred or bottom-aligned, trimmed or
// unwrapped text). Longer ones are laid out from their start only.
inline constexpr std::size_t kWholeLayoutUnits = 2048;
// How far ink may rise above its own line, in ems: lines starting this far
// below an area cannot reach into it.
inline constexpr float kInkRise = 1;
// Unwrapped text beyond kWholeLayoutUnits: at most this much of it in
// paragraph heads.
inline constexpr std::size_t kMaxHeadUnits = 64 * 1024;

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

// The first cut under ALimits.
inline std::size_t FirstCut(const TTextLimits& ALimits, float AWidth, float ABottom, float AFontSize) {
  if (ALimits.FirstCut) return ALimits.FirstCut;
  return EstimatedFirstCut(AWidth, ABottom, AFontSize);
}

// What of a text is laid out for an area.
enum class TTextFit : std::uint8_t {
  Whole,        // the whole text
  Exact,        // a prefix that shows exactly as the whole text would
  Approximate,  // a prefix or paragraph heads, shown from the top
};

// What a text engine supplies: its laid-out texts (TBlock) and their line
// metrics, at widths of its own measure (TWidth; -1 for none).
//   Block(text, settings, width, height)  the layout of text, kept by the
//       engine; the reference holds until the next call
//   Cut(text, end)  what a cut of text at end lays out: its first end
//       units, and whatever the engine needs so that the lines before the
//       cut's last two break as the whole text's do; holds until the next
//       call
//   EndlessLength(width, font size), LastLineLength(block)  a line that
//       never breaks is cut once it holds EndlessLength of the engine's
//       own units (UTF-8 bytes, UTF-16 units): nothing more of it could
//       show
//   EndsParagraph(c)  whether the engine ends a paragraph at c
// A block knows its Text, its Logical extent (units, from the layout
// origin) and, for the case that its text is a cut of a longer one, its
// LineCount and UntrustedTop, the top of its second-to-last line (in
// units): the lines above that are the longer text's own, the last two may
// break differently.
template <class T>
concept CTextLayouts =
    requires(T ALayouts, std::u16string_view AText, const TTextSettings& ASettings,
             typename T::TWidth AWidth, const typename T::TBlock& ABlock, std::size_t AEnd, float ASize) {
      { ALayouts.Block(AText, ASettings, AWidth, AWidth) } -> std::same_as<typename T::TBlock&>;
      { ALayouts.Cut(AText, AEnd) } -> std::convertible_to<std::u16string_view>;
      { T::EndlessLength(AWidth, ASize) } -> std::convertible_to<std::size_t>;
      { T::LastLineLength(ABlock) } -> std::convertible_to<std::size_t>;
      { T::EndsParagraph(AText[0]) } -> std::same_as<bool>;
      { ABlock.Text } -> std::convertible_to<std::u16string_view>;
      { ABlock.Logical } -> std::convertible_to<TRectF>;
      { ABlock.LineCount } -> std::convertible_to<int>;
      { ABlock.UntrustedTop } -> std::convertible_to<float>;
    };

// The algorithm over an engine's layouts, under a copy of its limits;
// cheap to make, one is made for each call.
template <CTextLayouts TLayouts>
class TBoundedText {
 public:
  using TBlock = typename TLayouts::TBlock;
  using TWidth = typename TLayouts::TWidth;
  struct TShown {
    TBlock* Block = nullptr;
    TTextFit Fit = TTextFit::Whole;
    std::size_t End = 0;  // UTF-16 units of the text the block covers
  };
  // What a window of a wrapped text vouched for (see MeasureWrapped).
  struct TWindow {
    bool Grow = false;      // too few lines to vouch for any: try one twice as long
    bool Last = false;      // done: the text's end, or a line that never ends
    std::size_t Units = 0;  // else the UTF-16 units of the lines it vouched for
  };

  TBoundedText(TLayouts ALayouts, const TTextLimits& ALimits) : FLayouts(ALayouts), FLimits(ALimits) {}

  // The block that shows AText in an area ABottom units tall and
  // AAreaWidth wide (laid out at AWidth, AHeight), and how it relates to
  // the whole text.
  TShown Shown(std::u16string_view AText, const TTextSettings& ASettings, TWidth AWidth, TWidth AHeight,
               float AAreaWidth, float ABottom) {
    const std::size_t n = AText.size();
    auto whole = [&] {
      return TShown{&FLayouts.Block(AText, ASettings, AWidth, AHeight), TTextFit::Whole, n};
    };
    if (!FLimits.Bounded) return whole();
    // 1. Wrapped text from the top: its first lines are all that shows, and
    //    a prefix gives exactly them.
    const bool wraps = ASettings.WordWrap && AWidth >= 0;
    const std::size_t first = FirstCut(FLimits, AAreaWidth, ABottom, ASettings.Font.Size);
    if (wraps && ASettings.Trimming == TTextTrimming::None && ASettings.VertAlign == TTextAlign::Leading)
      return n <= first ? whole() : Covering(AText, ASettings, AWidth, ABottom, first);
    // 2. Otherwise what shows depends on the whole layout: affordable up to
    //    a length, beyond it the text is shown from its start.
    if (n <= kWholeLayoutUnits) return whole();
    if (wraps) {
      TTextSettings plain = ASettings;
      plain.Trimming = TTextTrimming::None;
      plain.VertAlign = TTextAlign::Leading;
      const TShown cut = Covering(AText, plain, AWidth, ABottom, first);
      if (cut.Fit == TTextFit::Whole) return whole();
      const std::u16string text = cut.Block->Text;  // the next Block() may move it
      return {&FLayouts.Block(text, ASettings, AWidth, AHeight), TTextFit::Approximate, cut.End};
    }
    // 3. Unwrapped: one line per paragraph, each cut past the area's width,
    //    as many as reach its bottom.
    const double size = std::max(1.0f, ASettings.Font.Size);
    const auto paragraphs = static_cast<std::size_t>(ABottom / size) + 4;
    const std::size_t head = std::clamp<std::size_t>(FirstCut(FLimits, AAreaWidth, 0, ASettings.Font.Size),
                                                     16, kMaxHeadUnits / paragraphs + 16);
    const std::u16string heads = Heads(AText, paragraphs, head, TLayouts::EndsParagraph);
    return {&FLayouts.Block(heads, ASettings, AWidth, AHeight), TTextFit::Approximate, n};
  }

  // The shortest prefix, among AFirst, 2 AFirst, 4 AFirst ..., whose
  // layout vouches for every line starting above ABottom.
  TShown Covering(std::u16string_view AText, const TTextSettings& ASettings, TWidth AWidth, float ABottom,
                  std::size_t AFirst) {
    const std::size_t n = AText.size();
    const float size = std::max(1.0f, ASettings.Font.Size);
    const float reach = ABottom + kInkRise * size;
    const std::size_t endless = TLayouts::EndlessLength(AWidth, size);
    for (std::size_t p = AFirst;; p = p > n / 2 ? n : 2 * p) {
      if (p >= n) return {&FLayouts.Block(AText, ASettings, AWidth, kNone), TTextFit::Whole, n};
      // 1. Lay out the text up to the cut. Where the cut falls does not
      //    matter (inside a word, a grapheme cluster, a CR LF): only the last
      //    two lines feel it, and they are not trusted.
      const std::size_t end = CutAt(AText, p);
      TBlock& b = FLayouts.Block(FLayouts.Cut(AText, end), ASettings, AWidth, kNone);
      // 2. Done when the trusted lines run past every line that can show.
      if (b.LineCount >= 3 && b.UntrustedTop >= reach) return {&b, TTextFit::Exact, end};
      // 3. A line that never ends is as much as can be shown of it.
      if (TLayouts::LastLineLength(b) >= endless) return {&b, TTextFit::Approximate, end};
    }
  }

  // The logical size of AText (a text engine's Measure; ASettings trim
  // nothing) wrapped at AWidth (kNone: one line per paragraph) for an area
  // AAreaWidth units wide, each side at most kMaxTextExtent: the whole
  // layout's while the text is short; a longer wrapped one by AWrapped(),
  // the engine's MeasureWrapped; a longer unwrapped one by as many
  // paragraph heads as could fill the extent.
  template <class TWrapped>
  TSizeF Measure(std::u16string_view AText, const TTextSettings& ASettings, TWidth AWidth, float AAreaWidth,
                 TWrapped AWrapped) {
    const float area = AWidth >= 0 ? AAreaWidth : kMaxTextExtent;
    auto capped = [](const TBlock& ABlock) {
      return TSizeF{std::min(ABlock.Logical.Width(), kMaxTextExtent),
                    std::min(ABlock.Logical.Height(), kMaxTextExtent)};
    };
    const float size = ASettings.Font.Size;
    const std::size_t whole =
        AWidth >= 0 ? FirstCut(FLimits, area, 16 * std::max(1.0f, size), size) : kWholeLayoutUnits;
    if (!FLimits.Bounded || AText.size() <= whole)
      return capped(FLayouts.Block(AText, ASettings, AWidth, kNone));
    if (AWidth >= 0) return AWrapped();
    return capped(*Shown(AText, ASettings, AWidth, kNone, area, kMaxTextExtent).Block);
  }

  // Measures a wrapped text line by line in windows, the first AFirst
  // units long: each window starts at a line start, so it breaks its lines
  // as the whole text does, and its last two lines are laid out again by
  // the next window. AWindow(window, last) measures the lines a window
  // vouches for into the engine's sums (their height into AHeight), last
  // when the window runs to the text's end. Stops once AHeight reaches
  // kMaxTextExtent.
  template <class TMeasureWindow>
  static void MeasureWrapped(std::u16string_view AText, std::size_t AFirst, const double& AHeight,
                             TMeasureWindow AWindow) {
    std::size_t start = 0;
    for (std::size_t window = AFirst; start < AText.size() && AHeight < kMaxTextExtent;) {
      const std::u16string_view rest = AText.substr(start);
      const bool last = rest.size() <= window;
      const std::u16string_view text = last ? rest : rest.substr(0, CutAt(rest, window));
      const TWindow step = AWindow(text, last);
      if (step.Grow) {
        window *= 2;
        continue;
      }
      if (step.Last) break;
      start += step.Units;
    }
  }

  static constexpr TWidth kNone = -1;

 private:
  TLayouts FLayouts;
  TTextLimits FLimits;
};

}  // namespace ui::paint
