#include "ui/core/Style.h"
#include "ui/core/Text.h"

namespace ui {

TTextSettings ResolveTextSettings(const TTextSettings& AOwn, TStyledSettings AStyled,
                                  const TTextSettings& AStyle) {
  TTextSettings r = AOwn;
  if (AStyled & TStyledSetting::Family) r.Font.Family = AStyle.Font.Family;
  if (r.Font.Family.empty()) r.Font.Family = Style().UIFontFamily;
  if (AStyled & TStyledSetting::Size) r.Font.Size = AStyle.Font.Size;
  if (AStyled & TStyledSetting::Style) r.Font.Style = AStyle.Font.Style;
  if (AStyled & TStyledSetting::FontColor) r.FontColor = AStyle.FontColor;
  if (AStyled & TStyledSetting::Other) {
    r.HorzAlign = AStyle.HorzAlign;
    r.VertAlign = AStyle.VertAlign;
    r.WordWrap = AStyle.WordWrap;
    r.Trimming = AStyle.Trimming;
  }
  return r;
}

TVisualStyle& Style() {
  static TVisualStyle style;
  return style;
}

}  // namespace ui
