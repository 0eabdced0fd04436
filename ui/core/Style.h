// The visual style: values that controls take when a setting is left to the
// style. One style per process; a painter or a program may adjust it.
#pragma once

#include "ui/core/Geometry.h"
#include "ui/core/Text.h"

namespace ui {

/// The visual style: the values controls take for what they leave to it.
struct TVisualStyle {
  // Family list tried in order; the first the system has wins. A
  // platform's painter puts its own system font first (Segoe UI on Windows).
  std::string UIFontFamily = "Open Sans, Noto Sans, Segoe UI, DejaVu Sans";
  float UIFontSize = 12;
  TAlphaColor TextColor = 0xFF000000;
  TAlphaColor FormFill = 0xFFFFFFFF;
  TAlphaColor ButtonFace = 0xFFE1E1E1;
  TAlphaColor ButtonText = 0xFF000000;
  TAlphaColor ButtonTextOnTint = 0xFFFFFFFF;
  TAlphaColor FocusRing = 0xFF1A1A1A;
  float ButtonRadius = 3;

  // Text settings of a control whose every setting is left to the style.
  TTextSettings DefaultText(TTextAlign AHorz = TTextAlign::Leading,
                            TTextAlign AVert = TTextAlign::Center) const {
    TTextSettings t;
    t.Font.Family = UIFontFamily;
    t.Font.Size = UIFontSize;
    t.FontColor = TextColor;
    t.HorzAlign = AHorz;
    t.VertAlign = AVert;
    return t;
  }
};

TVisualStyle& Style();

}  // namespace ui
