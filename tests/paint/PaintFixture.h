// Shared by the painter's tests: a headless form to put elements on, and
// colour checks with a tolerance for antialiasing and rounding.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/core/Application.h"
#include "ui/core/Form.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

namespace painttest {

inline constexpr ui::TAlphaColor kFormFill = 0xFFEDF0F0;

// Largest difference of one channel (alpha included).
inline int ColorDistance(ui::TAlphaColor A, ui::TAlphaColor B) {
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((A >> shift) & 0xFF);
    const int b = static_cast<int>((B >> shift) & 0xFF);
    d = std::max(d, std::abs(a - b));
  }
  return d;
}

inline std::string Hex(ui::TAlphaColor AColor) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", AColor);
  return text;
}

inline ::testing::AssertionResult ColorNear(ui::TAlphaColor AActual, ui::TAlphaColor AExpected,
                                            int ATolerance = 2) {
  if (ColorDistance(AActual, AExpected) <= ATolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel " << Hex(AActual) << ", expected " << Hex(AExpected) << " (+-" << ATolerance
         << ")";
}

// Writes the image when LUMORA_PAINT_PNG names a folder: for looking at a
// failing case by eye.
inline void Dump(const ui::paint::TBitmap& ABitmap, const std::string& AName) {
  if (const char* dir = std::getenv("LUMORA_PAINT_PNG")) ABitmap.SavePng(std::string(dir) + "/" + AName + ".png");
}

class PaintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::paint::Install();
    Form = new ui::TForm(nullptr);
    ui::Application().AdoptForm(Form);
    Form->SetClientSize(200, 150);
    Form->SetFill(kFormFill);
  }

  template <class T>
  T* Add(ui::TControl* AParent, float AX, float AY, float AWidth, float AHeight) {
    auto* c = new T(Form);
    c->SetParent(AParent);
    c->SetBounds(AX, AY, AWidth, AHeight);
    return c;
  }
  ui::TRectangle* AddRect(ui::TControl* AParent, float AX, float AY, float AWidth, float AHeight,
                          ui::TAlphaColor AFill) {
    auto* r = Add<ui::TRectangle>(AParent, AX, AY, AWidth, AHeight);
    r->SetFillColor(AFill);
    r->SetStrokeKind(ui::TBrushKind::None);
    return r;
  }

  // Whether the painter's rasteriser blends a pixel an edge crosses into
  // the background (Cairo and Direct2D do; Direct2D under Wine samples pixel
  // centres and fills or skips it). Probed once, on a rectangle whose left
  // edge halves a pixel.
  bool EdgesAreAntialiased() {
    static const bool antialiased = [this] {
      auto* probe = AddRect(Form, 0.5f, 0, 2, 2, ui::TAlphaColors::Black);
      const ui::TAlphaColor edge = ui::paint::RenderForm(*Form).Pixel(0, 0);
      delete probe;
      return edge != ui::TAlphaColors::Black && edge != kFormFill;
    }();
    return antialiased;
  }
  // A pixel an edge crosses: the blend of the colours inside and outside
  // where edges are antialiased, one of the two where they are not.
  ::testing::AssertionResult EdgeNear(ui::TAlphaColor AActual, ui::TAlphaColor ABlend,
                                      ui::TAlphaColor AInside, ui::TAlphaColor AOutside,
                                      int ATolerance) {
    if (EdgesAreAntialiased()) return ColorNear(AActual, ABlend, ATolerance);
    if (AActual == AInside || AActual == AOutside) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << Hex(AActual) << ", expected " << Hex(AInside)
                                         << " or " << Hex(AOutside) << " (edges not antialiased)";
  }

  ui::headless::THeadlessPlatform Platform;
  ui::TForm* Form = nullptr;
};

}  // namespace painttest
