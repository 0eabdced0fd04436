// Pixel probes on headless renders of dialogs: a few pixels that prove the
// colours, the compositing and the placement, never whole images.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../DialogFixture.h"
#include "PixelProbes.h"
#include "ui/paint/Painter.h"

using namespace dialog_test;
using ui::TAlphaColor;
using ui::TPointF;

namespace {

class PainterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ui::paint::Install(); }
  void TearDown() override { ui::paint::Shutdown(); }
};
[[maybe_unused]] ::testing::Environment* const kPainter =
    ::testing::AddGlobalTestEnvironment(new PainterEnvironment);

constexpr TAlphaColor kWindowFill = 0xFF6699CC;
constexpr float kScale = 2;

// Colour of AColor at AOpacity over the opaque ABelow.
TAlphaColor Over(TAlphaColor AColor, float AOpacity, TAlphaColor ABelow) {
  TAlphaColor r = 0xFF000000;
  for (int shift : {16, 8, 0}) {
    const float v = static_cast<float>(Channel(AColor, shift)) * AOpacity +
                    static_cast<float>(Channel(ABelow, shift)) * (1 - AOpacity);
    r |= static_cast<TAlphaColor>(std::lround(v)) << shift;
  }
  return r;
}

::testing::AssertionResult Near(TAlphaColor AActual, TAlphaColor AExpected, int ATolerance) {
  for (int shift : {24, 16, 8, 0})
    if (std::abs(Channel(AActual, shift) - Channel(AExpected, shift)) > ATolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << AActual << " is not near 0x" << AExpected;
  return ::testing::AssertionSuccess();
}

bool IsWhite(TAlphaColor AColor) {
  return Channel(AColor, 16) >= 0xF0 && Channel(AColor, 8) >= 0xF0 && Channel(AColor, 0) >= 0xF0;
}

class DialogPixels : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    Form->SetFill(kWindowFill);
  }
  ui::paint::TBitmap Render() { return ui::paint::RenderForm(*Form, kScale); }

  // The point and its neighbours one unit away all show the colour: a solid
  // part of a shape, not an edge.
  static ::testing::AssertionResult SolidAt(const ui::paint::TBitmap& ABitmap, TPointF AAbsolute,
                                            TAlphaColor AExpected, int ATolerance = 3) {
    for (float dx : {-1.0f, 0.0f, 1.0f})
      for (float dy : {-1.0f, 0.0f, 1.0f}) {
        const TAlphaColor c = ABitmap.PixelAt(AAbsolute.X + dx, AAbsolute.Y + dy);
        if (auto r = Near(c, AExpected, ATolerance); !r)
          return r << " at (" << AAbsolute.X + dx << ", " << AAbsolute.Y + dy << ")";
      }
    return ::testing::AssertionSuccess();
  }

  struct TCaptionInk {
    int WhitePixels = 0;
    float Left = 1e9f, Right = -1e9f;  // extent of the caption's ink, in units
  };
  // Looks at the device pixels of the button clear of its rounded corners:
  // counts white ones and finds how far pale (caption) pixels reach.
  static TCaptionInk InkOf(const ui::paint::TBitmap& ABitmap, const ui::TControl* AButton) {
    TCaptionInk ink;
    const ui::TRectF b = AButton->AbsoluteRect();
    const ui::TRectF r{b.Left + 1, b.Top + 5, b.Right - 1, b.Bottom - 5};
    for (int y = static_cast<int>(std::ceil(r.Top * kScale)); y < static_cast<int>(r.Bottom * kScale); ++y)
      for (int x = static_cast<int>(std::ceil(r.Left * kScale)); x < static_cast<int>(r.Right * kScale); ++x) {
        const TAlphaColor c = ABitmap.Pixel(x, y);
        if (IsWhite(c)) ++ink.WhitePixels;
        if (Channel(c, 16) >= 0x80) {  // well away from the blue's red of 0
          ink.Left = std::min(ink.Left, static_cast<float>(x) / kScale);
          ink.Right = std::max(ink.Right, static_cast<float>(x + 1) / kScale);
        }
      }
    return ink;
  }
};

struct IconProbe {
  TMsgDlgType Type;
  std::vector<TPointF> Solid;  // icon-local units (0..110), on the accent
  TPointF Hole;                // inside the outline, cut out: the card shows
};

const IconProbe kIconProbes[] = {
    {mtWarning, {{30, 104}, {55, 60}}, {35, 90}},             // bottom bar, exclamation stem
    {mtError, {{6, 55}, {55, 55}}, {20, 55}},                 // octagon ring, centre of the cross
    {mtInformation, {{5, 55}, {55, 70}}, {25, 55}},           // circle ring, stem of the i
    {mtConfirmation, {{6, 40}, {55, 76.5f}}, {25, 40}},       // shield side, question-mark dot
    {mtCustom, {{55, 5}, {55, 105}, {34, 31}}, {20, 31}},     // head, body, left eye
};

}  // namespace

TEST_F(DialogPixels, OpenDialogOfEachTypeShowsItsColours) {
  for (const IconProbe& probe : kIconProbes) {
    SCOPED_TRACE(static_cast<int>(probe.Type));
    auto dialog = Open(u"Mensagem", probe.Type, {mbYes, mbNo, mbCancel});
    Host.Advance(0.6);
    const TDialogElements e = dialog->Elements();
    const ui::paint::TBitmap bitmap = Render();
    ASSERT_EQ(bitmap.Width, 686);

    // The window beside the card, dimmed by black at 0.7.
    const TAlphaColor dimmed = Over(0xFF000000, 0.7f, kWindowFill);
    EXPECT_TRUE(SolidAt(bitmap, {15, 300}, dimmed));
    EXPECT_TRUE(SolidAt(bitmap, {327, 40}, dimmed));
    EXPECT_TRUE(SolidAt(bitmap, {171, 520}, dimmed));

    // The white card, above the icon band and below the buttons.
    const TPointF card = e.RectMsg->LocalToAbsolute({0, 0});
    EXPECT_TRUE(SolidAt(bitmap, {card.X + 30, card.Y + 20}, 0xFFFFFFFF));
    EXPECT_TRUE(SolidAt(bitmap, {card.X + 140, card.Y + 388}, 0xFFFFFFFF));

    // The icon in its accent, with its holes cut.
    const TPointF icon = e.LabelIcon->LocalToAbsolute({0, 0});
    for (TPointF p : probe.Solid)
      EXPECT_TRUE(SolidAt(bitmap, {icon.X + p.X, icon.Y + p.Y}, *AccentColor(probe.Type))) << p.X << "," << p.Y;
    EXPECT_TRUE(SolidAt(bitmap, {icon.X + probe.Hole.X, icon.Y + probe.Hole.Y}, 0xFFFFFFFF));

    // Blue buttons with white captions, the card showing in the gaps.
    const auto buttons = Buttons(dialog);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(i);
      const ui::TRectangle* button = buttons[i];
      const TPointF b = button->LocalToAbsolute({0, 0});
      EXPECT_TRUE(SolidAt(bitmap, {b.X + 3, b.Y + 8}, 0xFF007BFF));
      EXPECT_TRUE(SolidAt(bitmap, {b.X + button->Width() - 3, b.Y + 42}, 0xFF007BFF));
      if (i + 1 < buttons.size()) {
        EXPECT_TRUE(SolidAt(bitmap, {b.X + button->Width() + 2.5f, b.Y + 25}, 0xFFFFFFFF));
      }
      const TCaptionInk ink = InkOf(bitmap, button);
      EXPECT_GT(ink.WhitePixels, 20);
      EXPECT_NEAR((ink.Left + ink.Right) / 2, b.X + button->Width() / 2, 2.5f);  // centred
    }
    ShutdownDialogs();
    while (!Form->Children().empty()) delete Form->Children().back();
  }
}

// {mbNo, mbCancel, mbClose} reads "Fechar", "Cancelar", "Não" from left to
// right: the middle caption is the widest, the right one the narrowest.
TEST_F(DialogPixels, CaptionsStandInTheirOrder) {
  auto dialog = Open(u"Ordem", mtCustom, {mbNo, mbCancel, mbClose});
  Host.Advance(0.6);
  const ui::paint::TBitmap bitmap = Render();
  const auto buttons = Buttons(dialog);
  ASSERT_EQ(buttons.size(), 3u);
  std::vector<float> widths;
  for (auto* button : buttons) {
    const TCaptionInk ink = InkOf(bitmap, button);
    widths.push_back(ink.Right - ink.Left);
  }
  EXPECT_GT(widths[1], widths[0]);  // Cancelar > Fechar
  EXPECT_GT(widths[0], widths[2]);  // Fechar > Não
}

// Half way through the opening the layer (0.83) and the backdrop (0.63)
// compose: the card is white at the layer's opacity over the dimmed window.
TEST_F(DialogPixels, OpeningComposesTheLayerOverTheBackdrop) {
  auto dialog = Open(u"Abrindo", mtInformation, {mbOK});
  Host.Advance(0.45);
  const TDialogElements e = dialog->Elements();
  const ui::paint::TBitmap bitmap = Render();
  const TAlphaColor dimmed = Over(0xFF000000, e.Fundo->Opacity(), kWindowFill);
  EXPECT_NEAR(e.Fundo->Opacity(), 0.63f, 1e-3);
  EXPECT_TRUE(SolidAt(bitmap, {15, 300}, dimmed));
  const TPointF card = e.RectMsg->LocalToAbsolute({0, 0});
  EXPECT_TRUE(SolidAt(bitmap, {card.X + 30, card.Y + 20}, Over(0xFFFFFFFF, e.Layout->Opacity(), dimmed)));
  const TPointF b = e.RectBtn1->LocalToAbsolute({0, 0});
  // Opacity multiplies down the tree: the button is drawn at the layer's
  // opacity over the card, itself drawn at that opacity.
  const TAlphaColor cardPixel = Over(0xFFFFFFFF, e.Layout->Opacity(), dimmed);
  EXPECT_TRUE(SolidAt(bitmap, {b.X + 3, b.Y + 8}, Over(0xFF007BFF, e.Layout->Opacity(), cardPixel)));
}

TEST_F(DialogPixels, ClosedDialogLeavesTheWindowAsItWas) {
  auto dialog = Open(u"Some", mtWarning, {mbOK});
  Host.Advance(0.6);
  ClickAt(dialog->Elements().RectBtn1);
  Host.Advance(0.5);
  ASSERT_EQ(LiveDialogCount(), 0u);
  const ui::paint::TBitmap bitmap = Render();
  for (TPointF p : {TPointF{15, 300}, TPointF{171, 276}, TPointF{171, 150}, TPointF{171, 426}})
    EXPECT_TRUE(SolidAt(bitmap, p, kWindowFill, 0));
}

TEST_F(DialogPixels, UnknownTypeShowsAnEmptyIconArea) {
  auto dialog = Open(u"Sem ícone", static_cast<TMsgDlgType>(9), {mbOK});
  Host.Advance(0.6);
  const ui::paint::TBitmap bitmap = Render();
  const ui::TRectF icon = dialog->Elements().LabelIcon->AbsoluteRect();
  for (float y = icon.Top; y < icon.Bottom; y += 0.5f)
    for (float x = icon.Left; x < icon.Right; x += 0.5f)
      ASSERT_EQ(bitmap.PixelAt(x, y), 0xFFFFFFFFu) << x << "," << y;
}

// A message far too long for the card wraps and is cut at its area: the
// card below the buttons and between them stays white.
TEST_F(DialogPixels, LongMessageStaysInsideItsArea) {
  std::u16string text;
  while (text.size() < 100000) text += u"palavra comprida ";
  text.resize(100000);
  auto dialog = Open(text, mtInformation, {mbYes, mbNo});
  Host.Advance(0.6);
  const TDialogElements e = dialog->Elements();
  const ui::paint::TBitmap bitmap = Render();
  const TPointF card = e.RectMsg->LocalToAbsolute({0, 0});
  // The message area does show text.
  int ink = 0;
  for (float x = card.X + 20; x < card.X + 260; x += 0.5f)
    for (float y = card.Y + 170; y < card.Y + 200; y += 0.5f)
      if (!IsWhite(bitmap.PixelAt(x, y))) ++ink;
  EXPECT_GT(ink, 50);
  for (float x = card.X + 1; x < card.X + 279; x += 0.5f) {
    ASSERT_EQ(bitmap.PixelAt(x, card.Y + 385), 0xFFFFFFFFu) << x;  // below the strip
    ASSERT_EQ(bitmap.PixelAt(x, card.Y + 160), 0xFFFFFFFFu) << x;  // above the message
  }
  const auto buttons = Buttons(dialog);
  const float gap = buttons[0]->LocalToAbsolute({0, 0}).X + buttons[0]->Width() + 2.5f;
  for (float y = card.Y + 326; y < card.Y + 374; y += 0.5f) ASSERT_EQ(bitmap.PixelAt(gap, y), 0xFFFFFFFFu) << y;
}

TEST_F(DialogPixels, BrokenUtf16RendersWhatItCan) {
  const std::u16string broken{u'O', u'l', char16_t(0xD800), u'\u00E1', char16_t(0xDC00), u'!'};
  auto dialog = Open(broken, mtWarning, {mbOK});
  Host.Advance(0.6);
  const ui::paint::TBitmap bitmap = Render();
  const TPointF card = dialog->Elements().RectMsg->LocalToAbsolute({0, 0});
  int ink = 0;
  for (float x = card.X + 20; x < card.X + 260; x += 0.5f)
    for (float y = card.Y + 170; y < card.Y + 195; y += 0.5f)
      if (!IsWhite(bitmap.PixelAt(x, y))) ++ink;
  EXPECT_GT(ink, 10);
}

// In windows smaller than the card, the whole card is drawn scaled down,
// inside the window: its white, the icon in its accent with its holes, blue
// buttons with their captions, the message's text, at 1x and 2x.
TEST_F(DialogPixels, ACardScaledIntoASmallWindowIsDrawnWhole) {
  struct TRow {
    float Width, Height, Scale;
  };
  const TRow rows[] = {{200, 300, 1}, {200, 300, 2}, {100, 100, 1}, {100, 100, 2}};
  const IconProbe& probe = kIconProbes[mtConfirmation];
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Width) + " x " + std::to_string(row.Height) + " at " +
                 std::to_string(row.Scale));
    Form->SetClientSize(row.Width, row.Height);
    auto dialog = Open(u"Cabe?", mtConfirmation, {mbYes, mbNo, mbCancel});
    Host.Advance(0.6);
    const TDialogElements e = dialog->Elements();
    const ui::paint::TBitmap bitmap = ui::paint::RenderForm(*Form, row.Scale);
    auto pixel = [&](const ui::TControl* AControl, TPointF ALocal) {
      const TPointF p = AControl->LocalToAbsolute(ALocal);
      return bitmap.PixelAt(p.X, p.Y);
    };
    // The point and its neighbours one local unit away.
    auto solid = [&](const ui::TControl* AControl, TPointF ALocal,
                     TAlphaColor AExpected) -> ::testing::AssertionResult {
      for (float dx : {-1.0f, 0.0f, 1.0f})
        for (float dy : {-1.0f, 0.0f, 1.0f})
          if (auto r = Near(pixel(AControl, {ALocal.X + dx, ALocal.Y + dy}), AExpected, 3); !r)
            return r << " at local (" << ALocal.X + dx << ", " << ALocal.Y + dy << ")";
      return ::testing::AssertionSuccess();
    };

    const ui::TRectF card = e.RectMsg->AbsoluteRect();
    EXPECT_TRUE(Near(bitmap.PixelAt(card.Left / 2, row.Height / 2), Over(0xFF000000, 0.7f, kWindowFill), 3));
    EXPECT_TRUE(solid(e.RectMsg, {30, 20}, 0xFFFFFFFF));
    EXPECT_TRUE(solid(e.RectMsg, {140, 388}, 0xFFFFFFFF));
    for (TPointF p : probe.Solid) EXPECT_TRUE(solid(e.LabelIcon, p, ColorConfirmation)) << p.X << "," << p.Y;
    EXPECT_TRUE(solid(e.LabelIcon, probe.Hole, 0xFFFFFFFF));
    for (ui::TRectangle* button : Buttons(dialog)) {
      EXPECT_TRUE(solid(button, {10, 9}, ColorCustom));
      EXPECT_TRUE(solid(button, {button->Width() - 10, 42}, ColorCustom));
      int captionInk = 0;  // pale pixels, well away from the blue's red of 0
      for (float y = 15; y < 35; y += 0.25f)
        for (float x = 0; x < button->Width(); x += 0.25f)
          if (Channel(pixel(button, {x, y}), 16) >= 0x80) ++captionInk;
      EXPECT_GT(captionInk, 20);
    }
    int messageInk = 0;
    for (float y = 0; y < 25; y += 0.25f)
      for (float x = 0; x < 240; x += 0.25f)
        if (!IsWhite(pixel(e.LabelMensagem, {x, y}))) ++messageInk;
    EXPECT_GT(messageInk, 100);
    ShutdownDialogs();
    while (!Form->Children().empty()) delete Form->Children().back();
  }
}
