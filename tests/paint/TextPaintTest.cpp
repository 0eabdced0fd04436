#include <string>
#include <vector>

#include "tests/paint/PaintFixture.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Style.h"
#include "ui/core/Utf.h"
// The painter's own text engine, for its count of cached layouts.
#ifdef _WIN32
#include "ui/direct2d/TextEngine.h"
#else
#include "ui/cairo/TextEngine.h"
#endif

using namespace ui;
using painttest::kFormFill;

namespace {

constexpr TAlphaColor kInk = 0xFF202020;

// Bounding box of the pixels that differ from the background, in device
// pixels; empty when nothing was drawn.
TRectF InkBox(const paint::TBitmap& AImage, TAlphaColor ABackground = kFormFill) {
  int l = AImage.Width, t = AImage.Height, r = -1, b = -1;
  for (int y = 0; y < AImage.Height; ++y)
    for (int x = 0; x < AImage.Width; ++x)
      if (AImage.Pixel(x, y) != ABackground) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x + 1);
        b = std::max(b, y + 1);
      }
  if (r < 0) return {};
  return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r),
          static_cast<float>(b)};
}

class TextPaint : public painttest::PaintFixture {
 protected:
  TLabel* AddLabel(float AX, float AY, float AWidth, float AHeight, std::u16string AText,
                   float ASize = 15) {
    auto* label = Add<TLabel>(Form, AX, AY, AWidth, AHeight);
    // As the dialog's labels: family and style from the style, the rest own.
    label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
    label->SetFontSize(ASize);
    label->SetFontColor(kInk);
    label->SetText(std::move(AText));
    return label;
  }
};

}  // namespace

TEST_F(TextPaint, LongTextStaysInsideItsLabel) {
  const std::u16string text =
      u"Que incrível!!\r\nVoçê coseguiu !! Agora pode usar esse Dialog em seus projetos!! "
      u"Mais uma linha, e outra, e mais outra ainda.";
  for (bool wrap : {true, false}) {
    for (float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << (wrap ? "wrapped" : "one line") << " at " << scale);
      auto* label = AddLabel(30, 40, 90, 30, text);
      label->SetWordWrap(wrap);
      label->SetVertTextAlign(TTextAlign::Center);
      const auto image = paint::RenderForm(*Form, scale);
      painttest::Dump(image, std::string("spill-") + (wrap ? "wrap-" : "line-") +
                                 std::to_string(static_cast<int>(scale)));
      const TRectF ink = InkBox(image);
      ASSERT_FALSE(ink.IsEmpty());
      EXPECT_GE(ink.Left, 30 * scale);
      EXPECT_GE(ink.Top, 40 * scale);
      EXPECT_LE(ink.Right, 120 * scale);
      EXPECT_LE(ink.Bottom, 70 * scale);
      // The text is cut at the edges, not shrunk to fit.
      EXPECT_GT(ink.Width(), 50 * scale);
      EXPECT_GT(ink.Height(), 25 * scale);
      delete label;
    }
  }
}

struct AlignCase {
  TTextAlign Horz, Vert;
  float InkCentreX, InkCentreY;  // expected ink centre as a fraction of the label
};

class TextAlignment : public TextPaint, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, PlacesTheTextInTheLabel) {
  const AlignCase& c = GetParam();
  Form->SetClientSize(260, 120);
  auto* label = AddLabel(20, 10, 220, 100, u"Sim", 20);
  label->SetHorzTextAlign(c.Horz);
  label->SetVertTextAlign(c.Vert);
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "wrapped" : "one line");
    label->SetWordWrap(wrap);
    const auto image = paint::RenderForm(*Form);
    const TRectF ink = InkBox(image);
    ASSERT_FALSE(ink.IsEmpty());
    const float cx = ((ink.Left + ink.Right) / 2 - 20) / 220;
    const float cy = ((ink.Top + ink.Bottom) / 2 - 10) / 100;
    // The ink of three letters is about 35 x 15 of the 220 x 100 label.
    EXPECT_NEAR(cx, c.InkCentreX, 0.05f);
    EXPECT_NEAR(cy, c.InkCentreY, 0.08f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Text, TextAlignment,
    ::testing::Values(AlignCase{TTextAlign::Leading, TTextAlign::Leading, 0.08f, 0.13f},
                      AlignCase{TTextAlign::Center, TTextAlign::Center, 0.5f, 0.5f},
                      AlignCase{TTextAlign::Trailing, TTextAlign::Trailing, 0.92f, 0.87f},
                      AlignCase{TTextAlign::Center, TTextAlign::Leading, 0.5f, 0.13f},
                      AlignCase{TTextAlign::Trailing, TTextAlign::Center, 0.92f, 0.5f}));

TEST_F(TextPaint, WrapsWithinTheWidthTheSameWayAtEveryScale) {
  auto* label = AddLabel(10, 10, 120, 120, u"Você clicou no Cancelar e depois no Sim!!");
  label->SetVertTextAlign(TTextAlign::Leading);
  const TRectF ink1 = InkBox(paint::RenderForm(*Form, 1));
  const TRectF ink2 = InkBox(paint::RenderForm(*Form, 2));
  // Several lines, none wider than the label.
  EXPECT_GT(ink1.Height(), 2.5f * 15);
  EXPECT_LE(ink1.Right, 130);
  // Unhinted metrics: the same lines at 2x, twice as large.
  EXPECT_NEAR(ink2.Height(), 2 * ink1.Height(), 3);
  EXPECT_NEAR(ink2.Width(), 2 * ink1.Width(), 3);
}

TEST_F(TextPaint, DrawsInTheFontColourTimesTheOpacity) {
  auto* label = AddLabel(10, 10, 180, 60, u"\u2588\u2588\u2588\u2588", 40);  // full blocks
  label->SetFontColor(TAlphaColors::Black);
  label->SetHorzTextAlign(TTextAlign::Center);
  auto image = paint::RenderForm(*Form);
  const TRectF ink = InkBox(image);
  ASSERT_FALSE(ink.IsEmpty());
  const float cx = (ink.Left + ink.Right) / 2, cy = (ink.Top + ink.Bottom) / 2;
  EXPECT_EQ(image.PixelAt(cx, cy), TAlphaColors::Black);
  label->SetOpacity(0.7f);
  image = paint::RenderForm(*Form);
  EXPECT_TRUE(painttest::ColorNear(image.PixelAt(cx, cy), 0xFF474848));
}

TEST_F(TextPaint, LabelsAndButtonsUseOpenSansWhenTheSystemHasIt) {
  TTextSettings only = Style().DefaultText();
  only.Font.Family = "Open Sans";
  if (paint::UsedFontFamily(u"Sim", only) != "Open Sans")
    GTEST_SKIP() << "Open Sans is not installed (Debian: fonts-open-sans)";
  auto* label = AddLabel(0, 0, 100, 30, u"Sim");
  auto* button = Add<TButton>(Form, 0, 40, 100, 30);
  button->SetText(u"OK");
  EXPECT_EQ(paint::UsedFontFamily(label->Text(), label->ResolvedTextSettings()), "Open Sans");
  EXPECT_EQ(paint::UsedFontFamily(button->Text(), button->ResolvedTextSettings()), "Open Sans");
}

// Captions as the dialog's buttons carry them (17 units, family and style
// from the style) at the widths of one, two, three, four and twelve
// buttons: a line breaks at a space unless a word alone is wider than the
// button, and it draws the glyphs of its own characters, no hyphen added.
TEST_F(TextPaint, WrappedCaptionsBreakAtSpacesWithoutHyphens) {
  auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  ASSERT_NE(service, nullptr);
  const TTextSettings settings = AddLabel(0, 0, 60, 50, u"", 17)->ResolvedTextSettings();
  TTextSettings oneLine = settings;
  oneLine.WordWrap = false;
  for (const std::u16string_view text : {u"Sim Para Todos", u"N\u00E3o Para Todos", u"Cancelar",
                                         u"Novamente", u"Sim", u"OK"}) {
    for (const float width : {255.0f, 125.0f, 260.0f / 3 - 5, 60.0f, 260.0f / 12 - 5}) {
      SCOPED_TRACE(testing::Message() << Utf16ToUtf8(text) << " at " << width);
      const auto lines = paint::TTextEngine::Instance().Lines(text, settings, width);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const paint::TTextEngine::TLine& line = lines[i];
#ifdef _WIN32
        // DirectWrite may leave the blanks a wrapped line ends in without
        // a glyph.
        std::size_t blanks = 0;
        while (blanks < line.Length && text[line.Start + line.Length - 1 - blanks] == u' ') ++blanks;
        EXPECT_GE(static_cast<std::size_t>(line.Glyphs), line.Length - blanks) << "line " << i;
        EXPECT_LE(static_cast<std::size_t>(line.Glyphs), line.Length) << "line " << i;
#else
        EXPECT_EQ(static_cast<std::size_t>(line.Glyphs), line.Length) << "line " << i;
#endif
        if (i == 0 || text[line.Start - 1] == u' ') continue;
        // Broken inside a word: the word does not fit on a line of its own.
        std::size_t from = line.Start, to = line.Start;
        while (from > 0 && text[from - 1] != u' ') --from;
        while (to < text.size() && text[to] != u' ') ++to;
        EXPECT_GT(service->MeasureText(text.substr(from, to - from), oneLine, 0).Width, width)
            << "line " << i;
      }
    }
  }
}

TEST_F(TextPaint, AutoSizeMeasuresInUnits) {
  auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  ASSERT_NE(service, nullptr);
  auto* small = AddLabel(0, 0, 50, 50, u"", 15);
  small->SetWordWrap(false);
  small->SetAutoSize(true);
  small->SetText(u"Tovik Sistemas - 2025");
  auto* large = AddLabel(0, 60, 50, 50, u"", 30);
  large->SetWordWrap(false);
  large->SetAutoSize(true);
  large->SetText(u"Tovik Sistemas - 2025");
  // A size-30 font is 30 units to the em: a line is a little taller.
  EXPECT_GT(large->Height(), 30);
  EXPECT_LT(large->Height(), 30 * 1.6f);
  EXPECT_NEAR(large->Width(), 2 * small->Width(), 0.06f * large->Width());
  EXPECT_NEAR(large->Height(), 2 * small->Height(), 2);

  // Wrapping keeps the width and grows the height by lines.
  auto* wrapped = AddLabel(0, 0, 60, 10, u"", 15);
  wrapped->SetAutoSize(true);
  wrapped->SetText(u"Tovik Sistemas - 2025");
  EXPECT_EQ(wrapped->Width(), 60);
  EXPECT_GT(wrapped->Height(), 2 * small->Height() - 1);
}

TEST_F(TextPaint, AutoSizeInsideAnUpdateMeasuresOnceAtTheEnd) {
  auto* direct = AddLabel(0, 0, 50, 50, u"", 20);
  direct->SetWordWrap(false);
  direct->SetAutoSize(true);
  direct->SetText(u"Lumora");
  auto* loaded = AddLabel(0, 60, 50, 50, u"", 12);
  loaded->BeginUpdate();
  loaded->SetWordWrap(false);
  loaded->SetAutoSize(true);
  loaded->SetText(u"Lumora");
  loaded->SetFontSize(20);
  EXPECT_EQ(loaded->Width(), 50);  // not measured yet
  loaded->EndUpdate();
  EXPECT_EQ(loaded->BoundsRect().Width(), direct->Width());
  EXPECT_EQ(loaded->Height(), direct->Height());
}

TEST_F(TextPaint, CrLfIsOneLineBreak) {
  auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  ASSERT_NE(service, nullptr);
  TTextSettings s = Style().DefaultText();
  s.Font.Size = 15;
  const TSizeF one = service->MeasureText(u"Atenção!", s, 0);
  const TSizeF crlf = service->MeasureText(u"Atenção!\r\nAproveite", s, 0);
  const TSizeF lf = service->MeasureText(u"Atenção!\nAproveite", s, 0);
  EXPECT_EQ(crlf, lf);
  EXPECT_NEAR(crlf.Height, 2 * one.Height, 1);
}

TEST_F(TextPaint, LoneSurrogatesDrawAsReplacementCharacters) {
  for (const std::u16string& text : {std::u16string(u"A") + char16_t(0xD800) + u"B",
                                     std::u16string(1, char16_t(0xDC00)),
                                     std::u16string(u"x") + char16_t(0xDBFF),
                                     std::u16string(u"a\0b", 3)}) {
    auto* label = AddLabel(10, 10, 150, 40, text);
    EXPECT_FALSE(InkBox(paint::RenderForm(*Form)).IsEmpty());
    delete label;
  }
}

TEST_F(TextPaint, RepaintingAnUnchangedFrameLaysNothingOutAgain) {
  AddLabel(10, 10, 150, 60, u"Sua mensagem foi enviada com sucesso");
  auto* button = Add<TButton>(Form, 10, 80, 100, 30);
  button->SetText(u"Cancelar");
  paint::RenderForm(*Form);
  paint::RenderForm(*Form, 2);
  const std::size_t cached = paint::TTextEngine::Instance().CachedLayouts();
  paint::RenderForm(*Form);
  paint::RenderForm(*Form, 2);
  EXPECT_EQ(paint::TTextEngine::Instance().CachedLayouts(), cached);
  button->SetText(u"Fechar");
  paint::RenderForm(*Form);
  EXPECT_EQ(paint::TTextEngine::Instance().CachedLayouts(), cached + 1);
}

TEST_F(TextPaint, CharacterTrimmingEllipsizesInsteadOfWrapping) {
  auto* label = AddLabel(10, 10, 80, 25, u"Não Para Todos e mais");
  label->SetWordWrap(false);
  label->SetHorzTextAlign(TTextAlign::Leading);
  const TRectF cut = InkBox(paint::RenderForm(*Form));
  label->SetTrimming(TTextTrimming::Character);
  const TRectF trimmed = InkBox(paint::RenderForm(*Form));
  // Clipped text runs to the edge; trimmed text ends with an ellipsis short of it.
  EXPECT_GE(cut.Right, 88);
  EXPECT_LE(trimmed.Right, 90);
  EXPECT_NEAR(trimmed.Height(), cut.Height(), 3);
}
