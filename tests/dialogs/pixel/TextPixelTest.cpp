// The dialog's texts as rendered: captions that wrap inside their buttons,
// colour glyphs in a message.
#include <cmath>
#include <cstdlib>
#include <string>

#include "../DialogFixture.h"
#include "PixelProbes.h"
#include "tests/support/Wine.h"
#include "ui/paint/Painter.h"

using namespace dialog_test;
using ui::TAlphaColor;

namespace {

// A caption's ink on its button, clear of corners of 5 units, from a red
// of 0x80.
constexpr float kCorner = 5;
constexpr int kPale = 0x80;

using TextPixels = DialogFixture;

}  // namespace

// A caption wider than its button breaks onto further lines inside it; the
// button keeps its size. "Sim Para Todos" at 60 units shows three lines
// (the middle ones whole), "Sim" at 16.67 one letter a line.
TEST_F(TextPixels, CaptionsTooWideWrapInsideTheirButtons) {
  struct TCase {
    TMsgDlgButtons Set;
    float Width;
  };
  const TCase cases[] = {
      {{mbYes, mbNo, mbNoToAll, mbYesToAll}, 60},
      {TMsgDlgButtons(0x0FFF), 260.0f / 12 - 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    auto dialog = Open(u"Botões", mtConfirmation, c.Set);
    Host.Advance(0.6);
    for (float scale : {1.0f, 2.0f}) {
      const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, scale);
      Dump(bitmap, "captions-" + std::to_string(static_cast<int>(c.Width)) + "-" +
                       std::to_string(static_cast<int>(scale)));
      for (ui::TRectangle* button : Buttons(dialog)) {
        const std::u16string caption = Caption(button);
        SCOPED_TRACE(std::string(caption.begin(), caption.end()));
        EXPECT_NEAR(button->Width(), c.Width, 1e-3);
        EXPECT_EQ(button->Height(), 50);
        const ui::TRectF area = button->AbsoluteRect();
        EXPECT_EQ(dynamic_cast<ui::TControl*>(button->Children().at(0))->AbsoluteRect(), area);
        // Cap height of 17-unit type is about 12, its lines 23 apart: one
        // line stays under 20 units, two or more reach past 28.
        const TInk ink = CaptionInk(bitmap, area, kCorner, kPale);
        const bool wraps = caption.size() > 3 || c.Width < 20;
        const bool insideWord = c.Width < 20 && caption.find(u' ') == std::u16string::npos;
        if (insideWord && testsupport::UnderWine())
          std::printf("%s: not checked\n", testsupport::kNoWordBreaksUnderWine);
        else if (wraps)
          EXPECT_GT(ink.Height(), 28);
        else
          EXPECT_LT(ink.Height(), 20);
        EXPECT_GT(ink.Width(), 0);
      }
    }
    ShutdownDialogs();
    while (!Form->Children().empty()) delete Form->Children().back();
  }
}

// An emoji in a message keeps its own colours (the colour emoji font draws
// it), while the text around it stays in the message's grey.
TEST_F(TextPixels, EmojiInAMessageKeepsItsColours) {
  auto dialog = Open(u"Vermelho \U0001F7E5 e azul \U0001F7E6", mtInformation, {mbOK});
  Host.Advance(0.6);
  const ui::TRectF area = dialog->Elements().LabelMensagem->AbsoluteRect();
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, scale);
    Dump(bitmap, "emoji-" + std::to_string(static_cast<int>(scale)));
    int red = 0, blue = 0, grey = 0;
    for (int y = static_cast<int>(area.Top * scale); y < static_cast<int>(area.Top * scale + 30 * scale); ++y)
      for (int x = static_cast<int>(area.Left * scale); x < static_cast<int>(area.Right * scale); ++x) {
        const TAlphaColor p = bitmap.Pixel(x, y);
        const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
        if (r > 180 && g < 110 && b < 110) ++red;
        if (b > 180 && r < 110 && g < 180) ++blue;
        if (r < 0xA0 && std::abs(r - g) <= 2 && std::abs(g - b) <= 2) ++grey;
      }
    EXPECT_GT(grey, 20 * scale * scale);
#ifdef _WIN32
    // Direct2D 1.0 and DirectWrite 1 have no colour glyphs (they came with
    // Windows 8.1): an emoji there is drawn in the text's colour.
    static_cast<void>(red);
    static_cast<void>(blue);
#else
    // A whole square of each colour, several pixels across.
    EXPECT_GT(red, 20 * scale * scale);
    EXPECT_GT(blue, 20 * scale * scale);
#endif
  }
}
