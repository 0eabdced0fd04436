// The opt-in looks as drawn: every built-in language's captions whole
// inside their buttons (measured by the painter's text engine, and by the
// pixels at 1x and 2x), a right-to-left row, a heading, the suggested and
// destructive colours, and the dark card.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../DialogFixture.h"
#include "PixelProbes.h"
#include "tests/support/Wine.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Utf.h"
#include "ui/paint/Painter.h"

using namespace dialog_test;
using ui::TAlphaColor;

namespace {

::testing::AssertionResult Near(TAlphaColor AActual, TAlphaColor AExpected, int ATolerance = 3) {
  for (int shift : {16, 8, 0})
    if (std::abs(Channel(AActual, shift) - Channel(AExpected, shift)) > ATolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << AActual << " is not near 0x" << AExpected;
  return ::testing::AssertionSuccess();
}

// A caption's ink on its button, clear of corners of 4 units, from a red
// of 0x60.
constexpr float kCorner = 4;
constexpr int kPale = 0x60;

constexpr TDialogLanguage kBuiltIn[] = {
    TDialogLanguage::English, TDialogLanguage::Spanish, TDialogLanguage::French,
    TDialogLanguage::German,  TDialogLanguage::Italian, TDialogLanguage::Dutch,
    TDialogLanguage::Polish,  TDialogLanguage::Russian, TDialogLanguage::Turkish,
    TDialogLanguage::Japanese, TDialogLanguage::ChineseSimplified, TDialogLanguage::Arabic,
    TDialogLanguage::Hebrew,
};

class LanguagePixels : public DialogFixture {
 protected:
  void CloseAll() {
    ShutdownDialogs();
    while (!Form->Children().empty()) delete Form->Children().back();
  }
};

}  // namespace

// Each built-in language's captions, on three buttons and on twelve, fit
// their buttons whole: the text engine measures each inside its button
// (with a unit to spare), and the drawn caption keeps clear of the
// button's edges at 1x and at 2x, where a cut one would run up to them.
TEST_F(LanguagePixels, EveryBuiltInLanguagesCaptionsFitTheirButtons) {
  auto measurer = ui::TPlatformServices::Current().GetPlatformService<ui::ITextLayoutService>();
  ASSERT_NE(measurer, nullptr);
  for (const TDialogLanguage language : kBuiltIn) {
    DialogOptions().Language = language;
    const std::string tag = BuiltInTexts(language).Tag;
    for (const TMsgDlgButtons set : {TMsgDlgButtons{mbYes, mbNo, mbCancel}, TMsgDlgButtons(0x0FFF)}) {
      auto dialog = Open(u"?", mtConfirmation, set);
      Host.Advance(0.6);
      const auto buttons = Buttons(dialog);
      for (float scale : {1.0f, 2.0f}) {
        const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, scale);
        Dump(bitmap, "language-" + tag + "-" + std::to_string(buttons.size()) + "-" +
                         std::to_string(static_cast<int>(scale)));
        for (ui::TRectangle* button : buttons) {
          auto* caption = dynamic_cast<ui::TLabel*>(button->Children().at(0));
          SCOPED_TRACE(tag + " " + ui::Utf16ToUtf8(caption->Text()) + " at " + std::to_string(scale) +
                       "x, size " + std::to_string(caption->ResolvedTextSettings().Font.Size));
          // The engine lays it out inside its label, which lies inside the
          // button.
          const ui::TRectF label = caption->AbsoluteRect(), area = button->AbsoluteRect();
          const ui::TTextSettings settings = caption->ResolvedTextSettings();
          const ui::TSizeF size = measurer->MeasureText(caption->Text(), settings, label.Width());
          bool wordTooWide = false;  // at the smallest size: its lines may break it, Wine's do not
          for (std::size_t start = 0; start <= caption->Text().size();) {
            const std::size_t end = std::min(caption->Text().find(u' ', start), caption->Text().size());
            wordTooWide |= measurer->MeasureText(std::u16string_view(caption->Text()).substr(start, end - start),
                                                 settings, 0).Width > label.Width();
            start = end + 1;
          }
          if (wordTooWide && testsupport::UnderWine())
            std::printf("%s: not checked\n", testsupport::kNoWordBreaksUnderWine);
          else
            EXPECT_LE(size.Width, label.Width());
          EXPECT_LE(size.Height, label.Height());
          EXPECT_GE(label.Left, area.Left);
          EXPECT_LE(label.Right, area.Right);
          if (set == TMsgDlgButtons{mbYes, mbNo, mbCancel}) {
            EXPECT_GE(caption->ResolvedTextSettings().Font.Size, 14);  // three buttons: full size, or near
          }
          // Drawn, at this scale, as measured: ink inside the label, no
          // taller than the measured lines.
          const TInk ink = CaptionInk(bitmap, area, kCorner, kPale);
          const float pixel = 1 / scale;
          EXPECT_GT(ink.Pixels, 0);
          if (!(wordTooWide && testsupport::UnderWine())) {
            EXPECT_GE(ink.Left, label.Left - pixel);
            EXPECT_LE(ink.Right, label.Right + pixel);
          }
          EXPECT_LE(ink.Bottom - ink.Top, size.Height + pixel);
        }
      }
      CloseAll();
    }
  }
}

// Arabic: the first kind leftmost, each caption drawn centred on its
// button, the message drawn.
TEST_F(LanguagePixels, AnArabicDialogReadsFromTheRight) {
  DialogOptions().Language = TDialogLanguage::Arabic;
  auto dialog = Open(u"\u0647\u0644 \u062A\u0631\u064A\u062F \u062D\u0641\u0638 \u0627\u0644\u062A\u063A\u064A\u064A\u0631\u0627\u062A\u061F",
                     mtConfirmation, {mbYes, mbNo, mbCancel});
  Host.Advance(0.6);
  const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, 2);
  Dump(bitmap, "arabic");
  const auto buttons = Buttons(dialog);
  EXPECT_EQ(buttons.front()->Tag(), ButtonModalResult(mbYes));
  for (ui::TRectangle* button : buttons) {
    const ui::TRectF area = button->AbsoluteRect();
    const TInk ink = CaptionInk(bitmap, area, kCorner, kPale);
    EXPECT_GT(ink.Pixels, 20);
    EXPECT_NEAR((ink.Left + ink.Right) / 2, (area.Left + area.Right) / 2, 3);
  }
  const ui::TRectF message = dialog->Elements().LabelMensagem->AbsoluteRect();
  int dark = 0;
  for (float y = message.Top; y < message.Top + 25; y += 0.5f)
    for (float x = message.Left; x < message.Right; x += 0.5f)
      if (Channel(bitmap.PixelAt(x, y), 8) < 0xD0) ++dark;
  EXPECT_GT(dark, 20);
}

// The English dark dialog of the screenshots: a dark card, the heading
// bright and bold above the grey message, the destructive kind red, the
// others blue, white captions on all.
TEST_F(LanguagePixels, ADarkDialogWithAHeadingAndADestructiveButton) {
  DialogOptions().Language = TDialogLanguage::English;
  DialogOptions().Theme = TDialogTheme::Dark;
  TovikMessageDlg("The 3 selected files will be deleted for good.", mtWarning, {mbYes, mbCancel},
                  {.Heading = "Delete 3 files?", .Captions = {{mbYes, "Delete"}}, .Suggested = mbCancel,
                   .Destructive = mbYes});
  Host.Advance(0.6);
  const TDialogColors dark = ThemeColors(TDialogTheme::Dark);
  const TDialogElements e = CurrentDialog()->Elements();
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, scale);
    Dump(bitmap, "dark-" + std::to_string(static_cast<int>(scale)));
    const ui::TRectF card = e.RectMsg->AbsoluteRect();
    EXPECT_TRUE(Near(bitmap.PixelAt(card.Left + 30, card.Top + 20), dark.Card));
    EXPECT_TRUE(Near(bitmap.PixelAt(card.Left + 140, card.Bottom - 12), dark.Card));
    // The brightest pixel of each text is its colour (or near it, where
    // the strokes are thin).
    auto brightest = [&](const ui::TControl* AText) {
      const ui::TRectF r = AText->AbsoluteRect();
      TAlphaColor best = dark.Card;
      for (float y = r.Top; y < std::min(r.Bottom, r.Top + 30); y += 0.5f)
        for (float x = r.Left; x < r.Right; x += 0.5f)
          if (Channel(bitmap.PixelAt(x, y), 8) > Channel(best, 8)) best = bitmap.PixelAt(x, y);
      return best;
    };
    EXPECT_TRUE(Near(brightest(e.LabelTitulo), dark.Heading, 12));
    EXPECT_TRUE(Near(brightest(e.LabelMensagem), dark.Message, 12));
    const auto buttons = Buttons(CurrentDialog());  // Cancel, Delete
    ASSERT_EQ(buttons.size(), 2u);
    for (auto [button, fill] : {std::pair{buttons[0], dark.Suggested}, std::pair{buttons[1], dark.Destructive}}) {
      const ui::TRectF b = button->AbsoluteRect();
      EXPECT_TRUE(Near(bitmap.PixelAt(b.Left + 3, b.Top + 8), fill));
      EXPECT_TRUE(Near(bitmap.PixelAt(b.Right - 3, b.Bottom - 8), fill));
      int white = 0;
      for (float y = b.Top + 10; y < b.Bottom - 10; y += 0.5f)
        for (float x = b.Left + 5; x < b.Right - 5; x += 0.5f)
          if (Near(bitmap.PixelAt(x, y), 0xFFFFFFFF, 40)) ++white;
      EXPECT_GT(white, 10);
    }
  }
}

// A heading's ink lies in its own band, above the message's; the light
// card stays white around them.
TEST_F(LanguagePixels, AHeadingIsDrawnAboveTheMessage) {
  TovikMessageDlg(u"Esta a\u00E7\u00E3o n\u00E3o pode ser desfeita.", mtWarning, {mbYes, mbNo},
                  {.Heading = u"Apagar o arquivo?"});
  Host.Advance(0.6);
  const TDialogElements e = CurrentDialog()->Elements();
  const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, 2);
  auto inkRows = [&](const ui::TControl* AText, TAlphaColor AColor) {
    const ui::TRectF r = AText->AbsoluteRect();
    float top = 1e9f, bottom = -1e9f;
    int pixels = 0;
    for (float y = r.Top; y < r.Bottom; y += 0.5f)
      for (float x = r.Left; x < r.Right; x += 0.5f)
        if (Near(bitmap.PixelAt(x, y), AColor, 24)) top = std::min(top, y), bottom = std::max(bottom, y), ++pixels;
    return std::tuple{top, bottom, pixels};
  };
  const auto [headingTop, headingBottom, headingInk] = inkRows(e.LabelTitulo, 0xFF333333);
  const auto [messageTop, messageBottom, messageInk] = inkRows(e.LabelMensagem, 0xFF848484);
  EXPECT_GT(headingInk, 50);
  EXPECT_GT(messageInk, 50);
  EXPECT_LT(headingBottom, messageTop);
  EXPECT_GE(headingTop, e.LabelTitulo->AbsoluteRect().Top);
}
