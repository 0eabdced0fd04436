/*
 * Resolves a control's text settings against the style and keeps the process-wide list of fonts a
 * program expects to show, so the text service can prepare them at the right moment. ExpectText
 * routes each font by two flags: to the first-window list until TakeFirstWindowText has run, to
 * the waiting list until PrepareExpectedText has run, and straight to the service after that.
 * Expected() and Style() are function-local statics, made on first use.
 */
#include "ui/core/Style.h"
#include "ui/core/Text.h"

#include <utility>
#include <vector>

#include "ui/core/PlatformServices.h"

namespace ui {

// Starts from the control's own settings and overwrites each group whose bit is set in AStyled.
// With AStyled = Size | FontColor, the control keeps its own family, style bits and alignment.
TTextSettings ResolveTextSettings(const TTextSettings& AOwn, TStyledSettings AStyled,
                                  const TTextSettings& AStyle) {
  TTextSettings r = AOwn;
  if (AStyled & TStyledSetting::Family) r.Font.Family = AStyle.Font.Family;
  // Runs after the styled family is copied, so an empty family from either source ends up as the
  // process style's family list.
  if (r.Font.Family.empty()) r.Font.Family = Style().UIFontFamily;
  if (AStyled & TStyledSetting::Size) r.Font.Size = AStyle.Font.Size;
  if (AStyled & TStyledSetting::Style) r.Font.Style = AStyle.Font.Style;
  if (AStyled & TStyledSetting::FontColor) r.FontColor = AStyle.FontColor;
  if (AStyled & TStyledSetting::Other) {
    r.HorzAlign = AStyle.HorzAlign;
    r.VertAlign = AStyle.VertAlign;
    r.WordWrap = AStyle.WordWrap;
    r.Trimming = AStyle.Trimming;
    r.Direction = AStyle.Direction;
  }
  return r;
}

namespace {

struct TExpectedText {
  std::vector<std::pair<TFont, std::u16string>> Waiting;
  bool Prepared = false;
  std::vector<std::pair<TFont, std::u16string>> FirstWindow;
  bool FirstWindowTaken = false;
};

TExpectedText& Expected() {
  static TExpectedText expected;
  return expected;
}

// The empty family is filled in only when the font is handed on, so a change to
// Style().UIFontFamily also reaches fonts queued before it.
TFont Resolved(TFont AFont) {
  if (AFont.Family.empty()) AFont.Family = Style().UIFontFamily;
  return AFont;
}

// With no text service registered, the hint is dropped.
void Prepare(const TFont& AFont, std::u16string_view ASample) {
  if (auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>())
    service->PrepareText(Resolved(AFont), ASample);
}

}  // namespace

void ExpectText(const TFont& AFont, std::u16string ASample, TTextExpected AWhen) {
  TExpectedText& e = Expected();
  // Once TakeFirstWindowText has run, a first-window font falls through to the later handling.
  if (AWhen == TTextExpected::InFirstWindow && !e.FirstWindowTaken)
    e.FirstWindow.emplace_back(AFont, std::move(ASample));
  else if (e.Prepared)
    Prepare(AFont, ASample);
  else
    e.Waiting.emplace_back(AFont, std::move(ASample));
}

void PrepareExpectedText() {
  TExpectedText& e = Expected();
  if (e.Prepared) return;
  // Set before the loop, so any ExpectText call after this goes straight to the service.
  e.Prepared = true;
  for (const auto& [font, sample] : e.Waiting) Prepare(font, sample);
  e.Waiting.clear();
  // The waiting list is never filled again, so its memory is released.
  e.Waiting.shrink_to_fit();
}

std::vector<std::pair<TFont, std::u16string>> TakeFirstWindowText() {
  TExpectedText& e = Expected();
  e.FirstWindowTaken = true;
  std::vector<std::pair<TFont, std::u16string>> taken = std::move(e.FirstWindow);
  // A moved-from vector is only valid, not necessarily empty; reassigning it makes a second call
  // return nothing.
  e.FirstWindow = {};
  for (auto& [font, sample] : taken) font = Resolved(font);
  return taken;
}

TVisualStyle& Style() {
  static TVisualStyle style;
  return style;
}

}  // namespace ui
