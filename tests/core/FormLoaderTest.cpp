/*
 * Checks ReadForm against form descriptions. Nested object blocks become elements owned by the
 * form and parented by nesting, property lines set their values, and TFormBindings ties object
 * names to typed fields and handler names to callables. Alignment is worked out only once the
 * whole tree stands. A fault raises EFormReadError with the file name, line and property. Numbers
 * bound for a painter are range-checked, and text settings the description names stop following
 * the style. The error tests edit kSample one line at a time through WithLine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/FormLoader.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"

using namespace ui;

namespace {

// A form class with two published elements and one handler.
class TSampleForm : public TForm {
 public:
  TSampleForm() : TForm(nullptr) {}

  // The class name given to TFormBindings must match the description's first line, and each bound
  // field must be met with its declared class, as the broken cases show. "sample.fmx" is the name
  // error messages begin with.
  void Read(std::string_view AText) {
    TFormBindings bindings("TSampleForm");
    bindings.Field("Strip", Strip)
        .Field("Go", Go)
        .Handler("GoClick", [this](TElement* Sender) { Clicks.push_back(Sender); });
    ReadForm(*this, AText, bindings, "sample.fmx");
  }

  TRectangle* Strip = nullptr;
  TButton* Go = nullptr;
  std::vector<TElement*> Clicks;
};

// Line numbers matter: the error tests replace lines by number (9 is Strip's Size.Height, 21 the
// caption's Text, 30 OnClick, 32 the final end). A string joins quoted pieces, with '' for a
// quote, and #-codes, #$ taking hex, as the expected caption shows.
constexpr const char* kSample = R"(object Sample: TSampleForm
  Caption = 'It''s '#$263A' – ok'
  ClientWidth = 200
  ClientHeight = 120
  Fill.Color = xFF102030

  object Strip: TRectangle
    Align = Top
    Size.Height = 20
    Fill.Color = xFF479EE4
    Stroke.Kind = None
    Margins.Left = 4
    Tag = -3
    object Caption: TLabel
      Align = Client
      StyledSettings = [Family, Style]
      TextSettings.Font.Size = 20.5
      TextSettings.FontColor = xFFEEFD8B
      TextSettings.WordWrap = False
      TextSettings.HorzAlign = Center
      Text = 'Não'#13#10'sim'
    end
  end
  object Go: TButton
    Align = Bottom
    Size.Height = 30
    TabOrder = 2
    TintColor = xFF28A745
    Text = 'Go'
    OnClick = GoClick
  end
end
)";

}  // namespace

TEST(FormLoader, BuildsTheTreeWithEveryPropertyAndBindsFieldsAndHandlers) {
  TSampleForm form;
  form.Read(kSample);

  EXPECT_EQ(form.Name(), "Sample");
  EXPECT_EQ(form.Caption(), u"It's \u263A \u2013 ok");
  EXPECT_EQ(form.ClientWidth(), 200);
  EXPECT_EQ(form.ClientHeight(), 120);
  EXPECT_EQ(form.Fill(), 0xFF102030u);

  ASSERT_NE(form.Strip, nullptr);
  ASSERT_NE(form.Go, nullptr);
  // Owned by the form, parented by nesting.
  ASSERT_EQ(form.Children().size(), 2u);
  EXPECT_EQ(form.Children()[0], form.Strip);
  EXPECT_EQ(form.Children()[1], form.Go);
  // Strip, Caption and Go are all owned by the form, though Caption is parented to Strip.
  EXPECT_EQ(form.Components().size(), 3u);
  ASSERT_EQ(form.Strip->Children().size(), 1u);
  auto* caption = dynamic_cast<TLabel*>(form.Strip->Children()[0]);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Owner(), &form);
  EXPECT_EQ(caption->Name(), "Caption");

  // Strip is aligned Top across the 200-wide form, less its left margin of 4. Caption fills Strip,
  // so it is 196 wide. Go sits at the bottom: 120 − 30 = 90.
  EXPECT_EQ(form.Strip->BoundsRect(), (TRectF{4, 0, 200, 20}));
  EXPECT_EQ(form.Strip->Fill().Color, 0xFF479EE4u);
  EXPECT_EQ(form.Strip->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(form.Strip->Tag(), -3);

  EXPECT_EQ(caption->Text(), u"Não\r\nsim");
  EXPECT_EQ(caption->StyledSettings(), TStyledSetting::Family | TStyledSetting::Style);
  EXPECT_EQ(caption->TextSettings().Font.Size, 20.5f);
  EXPECT_EQ(caption->TextSettings().FontColor, 0xFFEEFD8Bu);
  EXPECT_FALSE(caption->TextSettings().WordWrap);
  EXPECT_EQ(caption->TextSettings().HorzAlign, TTextAlign::Center);
  EXPECT_EQ(caption->BoundsRect(), (TRectF{0, 0, 196, 20}));

  EXPECT_EQ(form.Go->BoundsRect(), (TRectF{0, 90, 200, 120}));
  EXPECT_EQ(form.Go->TintColor(), 0xFF28A745u);
  EXPECT_EQ(form.Go->TabOrder(), 2);
  // The press and release at (100, 105) fall inside Go and make one click, which reaches the bound
  // GoClick handler with Go as sender.
  form.MouseDown(TMouseButton::Left, 0, 100, 105);
  form.MouseUp(TMouseButton::Left, 0, 100, 105);
  EXPECT_EQ(form.Clicks, (std::vector<TElement*>{form.Go}));
}

// A has no Position.Y, so it counts as 0, while B is at 50 and C at 80. They therefore stack A
// (0–50), B (50–80), C (80–130), whatever the listing order. The form and its elements are out of
// updating once the read returns.
TEST(FormLoader, TopAlignedSiblingsStackInTheOrderOfTheirDescribedPositions) {
  // Listed out of order on purpose: the positions decide, not the listing,
  // and every element is placed once the whole tree stands.
  TForm form(nullptr);
  TRectangle* a = nullptr;
  TRectangle* b = nullptr;
  TRectangle* c = nullptr;
  TFormBindings bindings("TForm");
  bindings.Field("A", a).Field("B", b).Field("C", c);
  ReadForm(form, R"(object F: TForm
  ClientWidth = 100
  ClientHeight = 300
  object B: TRectangle
    Align = Top
    Position.Y = 50
    Size.Height = 30
  end
  object A: TRectangle
    Align = Top
    Size.Height = 50
  end
  object C: TRectangle
    Align = Top
    Position.Y = 80
    Size.Height = 50
  end
end)",
           bindings);
  EXPECT_EQ(a->BoundsRect(), (TRectF{0, 0, 100, 50}));
  EXPECT_EQ(b->BoundsRect(), (TRectF{0, 50, 100, 80}));
  EXPECT_EQ(c->BoundsRect(), (TRectF{0, 80, 100, 130}));
  EXPECT_FALSE(form.IsUpdating());
  EXPECT_FALSE(a->IsUpdating());
}

namespace {

// Line and Property are where the error must point; Why names the case in the trace.
struct TBrokenCase {
  const char* Why;
  std::string Text;
  int Line;
  std::string Property;
};

// The sample with line ALine (1-based) replaced by AReplacement.
std::string WithLine(int ALine, const std::string& AReplacement) {
  std::string text = kSample;
  std::size_t begin = 0;
  for (int i = 1; i < ALine; ++i) begin = text.find('\n', begin) + 1;
  const std::size_t end = text.find('\n', begin);
  return text.replace(begin, end - begin, AReplacement);
}

}  // namespace

TEST(FormLoader, ABrokenDescriptionFailsWithTheLineAndThePropertyAtFault) {
  const TBrokenCase cases[] = {
      {"unknown property", WithLine(9, "    Size.Hieght = 20"), 9, "Size.Hieght"},
      {"string for a number", WithLine(9, "    Size.Height = 'tall'"), 9, "Size.Height"},
      {"unknown alignment", WithLine(8, "    Align = Middle"), 8, "Align"},
      {"bad colour", WithLine(10, "    Fill.Color = xFF47"), 10, "Fill.Color"},
      {"colour in the wrong form", WithLine(10, "    Fill.Color = 12"), 10, "Fill.Color"},
      {"bad boolean", WithLine(19, "      TextSettings.WordWrap = Yes"), 19, "TextSettings.WordWrap"},
      {"bad set member", WithLine(16, "      StyledSettings = [Family, Colour]"), 16,
       "StyledSettings"},
      {"unterminated string", WithLine(21, "      Text = 'Não"), 21, "Text"},
      {"invalid UTF-8", WithLine(21, "      Text = '\xC3('"), 21, "Text"},
      {"number with junk", WithLine(17, "      TextSettings.Font.Size = 20px"), 17,
       "TextSettings.Font.Size"},
      {"property of another kind", WithLine(10, "    TintColor = xFF000000"), 10, "TintColor"},
      {"unknown handler", WithLine(30, "    OnClick = StopClick"), 30, "OnClick"},
      {"unknown class", WithLine(14, "    object Caption: TGizmo"), 14, "object"},
      {"object without class", WithLine(14, "    object Caption"), 14, "object"},
      {"no equals sign", WithLine(9, "    Size.Height 20"), 9, "Size.Height 20"},
      {"duplicate name", WithLine(14, "    object Strip: TLabel"), 14, "object"},
      {"field of another class", WithLine(7, "  object Strip: TLayout"), 7, "object"},
      {"wrong form class", WithLine(1, "object Sample: TOtherForm"), 1, "object"},
      {"missing end", WithLine(31, ""), 32, "end"},
      {"text after the last end", std::string(kSample) + "end\n", 33, "end"},
      {"declared field missing", WithLine(24, "  object Stop: TButton"), 32, "Go"},
  };
  for (const TBrokenCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TSampleForm form;
    try {
      form.Read(c.Text);
      ADD_FAILURE() << "read without complaint";
    } catch (const EFormReadError& e) {
      EXPECT_EQ(e.Line(), c.Line) << e.what();
      EXPECT_EQ(e.Property(), c.Property) << e.what();
      // The message must begin "file:line: property: ", e.g. "sample.fmx:9: Size.Height: ".
      const std::string prefix = "sample.fmx:" + std::to_string(c.Line) + ": " + c.Property + ": ";
      EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
    }
  }
}

// Numbers a painter gets are read only within what painters take: font
// sizes in (0, kMaxFontSize], lengths up to kMaxCoordinate either way.
TEST(FormLoader, NumbersBeyondWhatAPainterTakesAreReadErrors) {
  struct TRow {
    int Line;          // replaced by Text
    const char* Text;
    int ErrorLine;     // 0: read without error
  };
  const TRow rows[] = {
      {17, "      TextSettings.Font.Size = 3e38", 17},
      {17, "      TextSettings.Font.Size = 1025", 17},
      {17, "      TextSettings.Font.Size = 0", 17},
      {17, "      TextSettings.Font.Size = -12", 17},
      {17, "      TextSettings.Font.Size = 1024", 0},
      {17, "      TextSettings.Font.Size = 0.5", 0},
      {9, "    Size.Height = 1e30", 9},
      {9, "    Size.Height = 1000001", 9},
      {9, "    Size.Height = 1000000", 0},
      {11, "    Stroke.Kind = None\n    Stroke.Thickness = 2e6", 12},
      {12, "    Margins.Left = -2e6", 12},
      {12, "    Margins.Left = -20", 0},
      {3, "  ClientWidth = 2000000", 3},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    TSampleForm form;
    try {
      form.Read(WithLine(row.Line, row.Text));
      EXPECT_EQ(row.ErrorLine, 0);
    } catch (const EFormReadError& e) {
      EXPECT_EQ(e.Line(), row.ErrorLine) << e.what();
    }
  }
}

// A text setting the description names is the element's own, even where no
// StyledSettings line says so: it no longer comes from the style, while the
// settings it was not given keep what the style gave them.
TEST(FormLoader, TextSettingsTheDescriptionGivesAreTheElementsOwn) {
  // Lines sits inside a TButton. With nothing named, the button resolves to Trimming None,
  // HorzAlign Center, WordWrap false and every setting styled. Naming Trimming or HorzAlign takes
  // Other out of StyledSettings, even when the value equals the style's. A later explicit
  // StyledSettings that includes Other puts the style's Trimming back over Word.
  struct TRow {
    const char* Why;
    const char* Lines;  // inside a TButton
    TTextTrimming Trimming;
    TTextAlign HorzAlign;
    bool WordWrap;
    TStyledSettings Styled;
  };
  const TRow rows[] = {
      {"trimming named", "TextSettings.Trimming = Character", TTextTrimming::Character,
       TTextAlign::Center, false, TStyledSetting::All & ~TStyledSetting::Other},
      {"trimming None, as the style has it", "TextSettings.Trimming = None", TTextTrimming::None,
       TTextAlign::Center, false, TStyledSetting::All & ~TStyledSetting::Other},
      {"alignment named", "TextSettings.HorzAlign = Trailing", TTextTrimming::None,
       TTextAlign::Trailing, false, TStyledSetting::All & ~TStyledSetting::Other},
      {"an explicit StyledSettings has the last word",
       "TextSettings.Trimming = Word\n    StyledSettings = [Family, Size, Style, FontColor, Other]",
       TTextTrimming::None, TTextAlign::Center, false, TStyledSetting::All},
      {"nothing named: all from the style", "Text = 'Go'", TTextTrimming::None, TTextAlign::Center,
       false, TStyledSetting::All},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Why);
    TSampleForm form;
    // Strip and Go must both appear, since a bound field the description never meets is a read
    // error.
    form.Read(std::string("object Sample: TSampleForm\n  object Strip: TRectangle\n  end\n"
                          "  object Go: TButton\n    ") +
              row.Lines + "\n  end\nend\n");
    ASSERT_NE(form.Go, nullptr);
    const TTextSettings t = form.Go->ResolvedTextSettings();
    EXPECT_EQ(t.Trimming, row.Trimming);
    EXPECT_EQ(t.HorzAlign, row.HorzAlign);
    EXPECT_EQ(t.VertAlign, TTextAlign::Center);
    EXPECT_EQ(t.WordWrap, row.WordWrap);
    EXPECT_EQ(form.Go->StyledSettings(), row.Styled);
  }
}
