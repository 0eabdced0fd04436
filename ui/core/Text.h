// Text settings, the text-measuring service and the visual style's font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/Geometry.h"

namespace ui {

enum class TTextAlign : std::uint8_t { Center, Leading, Trailing };
enum class TTextTrimming : std::uint8_t { None, Character, Word };
// The base direction of the text's paragraphs. Auto: each paragraph as its
// first strongly directed character reads where the engine finds that
// (Pango), else left to right (DirectWrite). Forced, the paragraphs read
// that way whatever their characters, and Leading means the side the
// direction starts from (the right for RightToLeft).
enum class TTextDirection : std::uint8_t { Auto, LeftToRight, RightToLeft };

using TFontStyles = std::uint8_t;
namespace TFontStyle {
inline constexpr TFontStyles Bold = 1 << 0;
inline constexpr TFontStyles Italic = 1 << 1;
inline constexpr TFontStyles Underline = 1 << 2;
inline constexpr TFontStyles StrikeOut = 1 << 3;
}  // namespace TFontStyle

/// A font: family list, size in units, style bits.
struct TFont {
  std::string Family;  // a comma-separated family list; empty means the style's
  float Size = 12;
  TFontStyles Style = 0;
  friend bool operator==(const TFont&, const TFont&) = default;
};

/// How a text is drawn: font, colour, alignment, wrapping, trimming.
struct TTextSettings {
  TFont Font;
  TAlphaColor FontColor = TAlphaColors::Black;
  TTextAlign HorzAlign = TTextAlign::Leading;
  TTextAlign VertAlign = TTextAlign::Center;
  bool WordWrap = true;
  TTextTrimming Trimming = TTextTrimming::None;
  TTextDirection Direction = TTextDirection::Auto;
  friend bool operator==(const TTextSettings&, const TTextSettings&) = default;
};

// Which text settings come from the visual style instead of the control.
using TStyledSettings = std::uint8_t;
namespace TStyledSetting {
inline constexpr TStyledSettings Family = 1 << 0;
inline constexpr TStyledSettings Size = 1 << 1;
inline constexpr TStyledSettings Style = 1 << 2;
inline constexpr TStyledSettings FontColor = 1 << 3;
inline constexpr TStyledSettings Other = 1 << 4;  // alignment, wrapping, trimming
inline constexpr TStyledSettings All = Family | Size | Style | FontColor | Other;
}  // namespace TStyledSetting

// Merges a control's own settings with the style's for the styled ones.
TTextSettings ResolveTextSettings(const TTextSettings& AOwn, TStyledSettings AStyled,
                                  const TTextSettings& AStyle);

/// The largest font size, in units, a text is drawn at. A painter draws a
/// larger size set by code as this one, and a smaller one (or no number) as
/// the smallest it draws (DrawnFontSize): 1 on Cairo, 1/1024 on Direct2D.
/// A form description with a size outside (0, kMaxFontSize] is not read.
/// Far beyond any window, and within what every text library takes at any
/// device scale.
inline constexpr float kMaxFontSize = 1024;

/// The size a painter draws a font of ASize at, AMin being the smallest it
/// draws: a size set by code may be anything.
inline constexpr float DrawnFontSize(float ASize, float AMin) {
  if (!(ASize >= AMin)) return AMin;  // also catches NaN
  return ASize < kMaxFontSize ? ASize : kMaxFontSize;
}

/// No window shows more of a text than this many units across or down:
/// measuring stops there, so that a text of any length measures in bounded
/// time.
inline constexpr float kMaxTextExtent = 8192;

/// Measures laid-out text; the painter registers one in the platform services.
class ITextLayoutService {
 public:
  virtual ~ITextLayoutService() = default;
  // Size of the text laid out with ASettings; AMaxWidth <= 0 or WordWrap off
  // means one line per paragraph. Each side is at most kMaxTextExtent.
  virtual TSizeF MeasureText(std::u16string_view AText, const TTextSettings& ASettings,
                             float AMaxWidth) = 0;
  // Text in AFont is to be shown before long: the service may load the
  // font and prepare the characters of ASample ahead of time, away from
  // the UI thread. A hint; the default does nothing.
  virtual void PrepareText(const TFont& AFont, std::u16string_view ASample) {
    (void)AFont;
    (void)ASample;
  }
};

/// When an expected font is shown: later (a dialog's), or in the program's
/// first window.
enum class TTextExpected : std::uint8_t { Later, InFirstWindow };

/// A font a library or program knows it will show (a dialog's message and
/// buttons, the first window's texts), with the characters it expects; an
/// empty family means the style's. One shown later goes to the text service
/// once the first window is on screen, so that its first use does not wait
/// for it; after that it goes to the service at once. One in the first
/// window is taken by the platform while it starts (TakeFirstWindowText),
/// so that the painter can prepare it meanwhile; expected after that, it
/// counts as later.
void ExpectText(const TFont& AFont, std::u16string ASample,
                TTextExpected AWhen = TTextExpected::Later);
/// Called by the platform once its first frame is on screen: hands every
/// font expected later to the text service (ITextLayoutService::PrepareText).
void PrepareExpectedText();
/// Called by the platform while it starts, before the first window is
/// made: the fonts expected in it, with the style's family where none was
/// named. Each is given once.
std::vector<std::pair<TFont, std::u16string>> TakeFirstWindowText();

}  // namespace ui
