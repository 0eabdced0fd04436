#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ui/core/FormLoader.h"
#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

namespace ui {
static void PrintTo(const TRectF& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
}  // namespace ui

using namespace ui;
using namespace Tovik::Fmx::Dialogs;
using View::Main::Form1;
using View::Main::TForm1;

namespace {

// Where the window's parts are, worked out from the layout rules rather
// than read back from the elements: Layout2 (241 x 228) centred below the
// strips at (51, 227); the card (280 x 400) centred at (31.5, 76), its
// button strip 260 wide from card x 10 and card y 325 to 375.
TPointF MainButtonCentre(int AIndexFromTop) { return {51 + 120.5f, 227 + 44.0f * AIndexFromTop + 22}; }

// Centre of the button of ascending kind rank ARank in a row of ACount; the
// row runs right to left, each button followed by a 5-unit gap.
TPointF DialogButtonCentre(int ARank, int ACount) {
  const float w = 260.0f / static_cast<float>(ACount) - 5;
  const float right = 31.5f + 10 + 260 - 5 - static_cast<float>(ARank) * (w + 5);
  return {right - w / 2, 76 + 325 + 25};
}

// The captions of a dialog's buttons as they read from left to right.
std::vector<std::u16string> CaptionsLeftToRight(const TDialogElements& AElements) {
  std::vector<TControl*> buttons;
  for (TElement* e : AElements.LayoutBtn->Children())
    if (TControl* c = e->AsControl()) buttons.push_back(c);
  std::sort(buttons.begin(), buttons.end(),
            [](TControl* a, TControl* b) { return a->X() < b->X(); });
  std::vector<std::u16string> captions;
  for (TControl* b : buttons)
    for (TElement* e : b->Children())
      if (auto* label = dynamic_cast<TLabel*>(e)) captions.push_back(label->Text());
  return captions;
}

// The caption of whatever the pointer would press at APoint.
std::u16string CaptionAt(TForm& AForm, TPointF APoint) {
  TControl* hit = AForm.ObjectAtPoint(APoint);
  if (!hit) return u"<nothing>";
  for (TElement* e : hit->Children())
    if (auto* label = dynamic_cast<TLabel*>(e)) return label->Text();
  return u"<no caption>";
}

class DemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().CreateForm(Form1);
    Form1->Show();
  }
  void TearDown() override {
    Application().DestroyForms();
    ShutdownDialogs();
  }

  void Click(TPointF APoint) { Platform.Click(*Form1, APoint.X, APoint.Y); }

  // Clicks the scenario button and lets the dialog open fully.
  TDialogRef OpenScenario(int AIndexFromTop) {
    Click(MainButtonCentre(AIndexFromTop));
    Platform.Advance(0.5);
    return CurrentDialog();
  }

  headless::THeadlessPlatform Platform;
};

}  // namespace

TEST_F(DemoWindow, TheWindowIsTheMainFormWithItsCaptionSizeAndFill) {
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(Application().MainForm(), Form1);
  EXPECT_EQ(Screen().ActiveForm(), Form1);
  EXPECT_EQ(Form1->Name(), "Form1");
  EXPECT_EQ(Form1->Caption(), u"Form1");
  EXPECT_EQ(Form1->ClientWidth(), 343);
  EXPECT_EQ(Form1->ClientHeight(), 552);
  EXPECT_EQ(Form1->Fill(), 0xFFEDF0F0u);
}

TEST_F(DemoWindow, TheThirteenElementsStandWhereTheLayoutPutsThem) {
  struct TRow {
    TControl* Element;
    const char* Name;
    TElement* Parent;
    TAlignLayout Align;
    TRectF Bounds;  // in the parent
  };
  const TForm1& f = *Form1;
  const TRow rows[] = {
      {f.Layout1, "Layout1", Form1, TAlignLayout::Client, {0, 0, 343, 552}},
      {f.Rectangle1, "Rectangle1", f.Layout1, TAlignLayout::Top, {0, 0, 343, 50}},
      {f.Rectangle2, "Rectangle2", f.Layout1, TAlignLayout::Top, {0, 50, 343, 80}},
      {f.Rectangle3, "Rectangle3", f.Layout1, TAlignLayout::Top, {0, 80, 343, 130}},
      {f.Layout2, "Layout2", f.Layout1, TAlignLayout::Center, {51, 227, 292, 455}},
      {f.Button1, "Button1", f.Layout2, TAlignLayout::Top, {0, 0, 241, 44}},
      {f.Button6, "Button6", f.Layout2, TAlignLayout::Top, {0, 44, 241, 88}},
      {f.Button5, "Button5", f.Layout2, TAlignLayout::Top, {0, 88, 241, 132}},
      {f.Button4, "Button4", f.Layout2, TAlignLayout::Top, {0, 132, 241, 176}},
      {f.Button3, "Button3", f.Layout2, TAlignLayout::Top, {0, 176, 241, 220}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    ASSERT_NE(r.Element, nullptr);
    EXPECT_EQ(r.Element->Name(), r.Name);
    EXPECT_EQ(r.Element->Owner(), Form1);
    EXPECT_EQ(r.Element->Parent(), r.Parent);
    EXPECT_EQ(r.Element->Align(), r.Align);
    EXPECT_EQ(r.Element->BoundsRect(), r.Bounds);
  }
  // Nothing else in the window: three strips and the button box in
  // Layout1, five buttons in Layout2.
  EXPECT_EQ(Form1->Children().size(), 1u);
  EXPECT_EQ(f.Layout1->Children().size(), 4u);
  EXPECT_EQ(f.Layout2->Children().size(), 5u);
  EXPECT_EQ(Form1->Components().size(), 13u);

  for (TRectangle* strip : {f.Rectangle1, f.Rectangle2, f.Rectangle3}) {
    SCOPED_TRACE(strip->Name());
    EXPECT_EQ(strip->Fill(), (TBrush{TBrushKind::Solid, 0xFF479EE4}));
    EXPECT_EQ(strip->Stroke().Kind, TBrushKind::None);
  }
}

TEST_F(DemoWindow, TheBannerLabelsAreCentredOneLineTextsInTheirStrips) {
  struct TRow {
    TLabel* Label;
    TRectangle* Strip;
    std::u16string Text;
    float FontSize;
    TAlphaColor FontColor;
  };
  const TForm1& f = *Form1;
  const TRow rows[] = {
      {f.Label1, f.Rectangle1, u"Tovik Sistemas - 2025", 30, 0xFFDEFDEA},
      {f.Label2, f.Rectangle2, u"contato@tovik.com.br", 20, 0xFFEEFD8B},
      {f.Label3, f.Rectangle3, u"Lumora", 25, 0xFF3B3B3B},
  };
  for (const TRow& r : rows) {
    ASSERT_NE(r.Label, nullptr);
    SCOPED_TRACE(r.Label->Name());
    EXPECT_EQ(r.Label->Parent(), r.Strip);
    EXPECT_EQ(r.Label->Align(), TAlignLayout::Center);
    EXPECT_TRUE(r.Label->AutoSize());
    EXPECT_EQ(r.Label->Text(), r.Text);
    EXPECT_EQ(r.Label->StyledSettings(), TStyledSetting::Family | TStyledSetting::Style);
    const TTextSettings t = r.Label->ResolvedTextSettings();
    EXPECT_EQ(t.Font.Size, r.FontSize);
    EXPECT_EQ(t.FontColor, r.FontColor);
    EXPECT_FALSE(t.WordWrap);
    const TRectF b = r.Label->BoundsRect();
    EXPECT_FLOAT_EQ((b.Left + b.Right) / 2, r.Strip->Width() / 2);
    EXPECT_FLOAT_EQ((b.Top + b.Bottom) / 2, r.Strip->Height() / 2);
  }
}

TEST_F(DemoWindow, TheButtonsCarryTheirCaptionTintAndTabOrder) {
  struct TRow {
    TButton* Button;
    std::u16string Text;
    TAlphaColor Tint;
    int TabOrder;
  };
  const TForm1& f = *Form1;
  const TRow rows[] = {
      {f.Button1, u"Warning", ColorWarning, 4},   {f.Button6, u"Error", ColorError, 0},
      {f.Button5, u"Information", ColorInformation, 1},
      {f.Button4, u"Confirmation", ColorConfirmation, 2},
      {f.Button3, u"Custom", ColorCustom, 3},
  };
  for (const TRow& r : rows) {
    ASSERT_NE(r.Button, nullptr);
    SCOPED_TRACE(r.Button->Name());
    EXPECT_EQ(r.Button->Text(), r.Text);
    EXPECT_EQ(r.Button->TintColor(), r.Tint);
    EXPECT_EQ(r.Button->TabOrder(), r.TabOrder);
    // Trimming None is the button's own, from the description: the style
    // does not decide it (the style's default would be None as well).
    EXPECT_EQ(r.Button->TextSettings().Trimming, TTextTrimming::None);
    EXPECT_EQ(r.Button->StyledSettings() & TStyledSetting::Other, 0);
    const TTextSettings t = r.Button->ResolvedTextSettings();
    EXPECT_EQ(t.Trimming, TTextTrimming::None);
    // Naming it leaves the caption's look as the style gives it.
    EXPECT_EQ(t.HorzAlign, TTextAlign::Center);
    EXPECT_EQ(t.VertAlign, TTextAlign::Center);
    EXPECT_FALSE(t.WordWrap);
  }

  // Tab walks the buttons in tab order, not in screen order.
  std::vector<std::string> visited;
  for (int i = 0; i < 5; ++i) {
    Platform.PressKey(*Form1, vk::Tab);
    visited.push_back(Form1->Focused() ? Form1->Focused()->Name() : "<none>");
  }
  EXPECT_EQ(visited,
            (std::vector<std::string>{"Button6", "Button5", "Button4", "Button3", "Button1"}));
}

TEST_F(DemoWindow, EachButtonOpensItsScenarioDialog) {
  struct TScenario {
    int Index;  // from the top
    std::u16string Message;
    TMsgDlgType Type;
    std::vector<std::u16string> Captions;  // left to right
  };
  const TScenario scenarios[] = {
      {0, u"Atenção!\r\nAproveite agora !!", mtWarning, {u"OK"}},
      {1, u"Falha no processamento!\r\nVocê perdeu a oprtunidade!", mtError, {u"OK"}},
      {2, u"Que incrível!!\r\nVoçê coseguiu !! Agora pode usar esse Dialog em seus projetos!!",
       mtInformation, {u"OK"}},
      {3, u"voçê vai perder essa oportunidade?", mtConfirmation, {u"Não", u"Sim"}},
      {4, u"voçê vai perder essa oportunidade?", mtCustom, {u"Cancelar", u"Não", u"Sim"}},
  };
  for (const TScenario& s : scenarios) {
    SCOPED_TRACE(s.Index);
    TDialogRef dialog = OpenScenario(s.Index);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(LiveDialogCount(), 1u);
    EXPECT_EQ(dialog->DlgType(), s.Type);
    const TDialogElements e = dialog->Elements();
    ASSERT_NE(e.LabelMensagem, nullptr);
    EXPECT_EQ(e.Fundo->Parent(), Form1);
    EXPECT_EQ(e.LabelMensagem->Text(), s.Message);
    EXPECT_EQ(CaptionsLeftToRight(e), s.Captions);
    if (s.Captions.size() == 1) {
      // A notice's "OK" only closes it: its callable does nothing.
      Click(DialogButtonCentre(0, 1));
      EXPECT_EQ(CurrentDialog(), dialog);
    } else {
      // Answering with a result the follow-ups do not know closes it too.
      e.RectBtn1->SetTag(ButtonModalResult(mbOK));
      Click(DialogButtonCentre(static_cast<int>(s.Captions.size()) - 1,
                               static_cast<int>(s.Captions.size())));
    }
    Platform.Advance(0.6);
    EXPECT_EQ(CurrentDialog(), nullptr);
    EXPECT_EQ(LiveDialogCount(), 0u);
    EXPECT_EQ(Form1->Children().size(), 1u) << "dialog elements left in the window";
  }
}

TEST_F(DemoWindow, ARightClickDuringALeftClickStillOpensTheDialog) {
  const TPointF p = MainButtonCentre(0);
  Platform.MouseMove(*Form1, p.X, p.Y);
  Platform.MouseDown(*Form1, p.X, p.Y);
  EXPECT_TRUE(Form1->Button1->IsPressed());
  Platform.Click(*Form1, p.X, p.Y, TMouseButton::Right);
  Platform.MouseUp(*Form1, p.X, p.Y);
  EXPECT_FALSE(Form1->Button1->IsPressed());  // its face leaves the pressed colour
  ASSERT_NE(CurrentDialog(), nullptr);
  EXPECT_EQ(CurrentDialog()->DlgType(), mtWarning);
}

TEST_F(DemoWindow, TheQuestionsAnswerEachKnownResultWithItsFollowUpNotice) {
  struct TFollowUp {
    const char* Why;
    int Scenario;  // 3 Confirmation, 4 Custom
    int Rank;      // of the pressed button in ascending kind order
    int Count;     // buttons in the row
    std::u16string Caption;
    std::u16string Message;
    TMsgDlgType Type;
  };
  const TFollowUp cases[] = {
      {"Confirmation, Sim", 3, 0, 2, u"Sim",
       u"É mesmo uma pena você não ter esse dialog em seu sistema!!", mtWarning},
      {"Confirmation, Não", 3, 1, 2, u"Não", u"É isso ai seu sistema sempre evoluindo!!", mtCustom},
      {"Custom, Sim", 4, 0, 3, u"Sim", u"Você clicou no Sim!!", mtInformation},
      {"Custom, Não", 4, 1, 3, u"Não", u"Você clicou no Não!!", mtInformation},
      {"Custom, Cancelar", 4, 2, 3, u"Cancelar", u"Você clicou no Cancelar!!", mtInformation},
  };
  for (const TFollowUp& c : cases) {
    SCOPED_TRACE(c.Why);
    TDialogRef question = OpenScenario(c.Scenario);
    ASSERT_NE(question, nullptr);
    const TPointF at = DialogButtonCentre(c.Rank, c.Count);
    ASSERT_EQ(CaptionAt(*Form1, at), c.Caption);
    Click(at);

    // The notice is built at once, on top of the fading question.
    TDialogRef notice = CurrentDialog();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice, question);
    EXPECT_EQ(LiveDialogCount(), 2u);
    EXPECT_EQ(notice->DlgType(), c.Type);
    EXPECT_EQ(notice->Elements().LabelMensagem->Text(), c.Message);
    EXPECT_EQ(CaptionsLeftToRight(notice->Elements()), (std::vector<std::u16string>{u"OK"}));
    Platform.Advance(0.6);
    EXPECT_EQ(LiveDialogCount(), 1u) << "the question is gone";
    EXPECT_EQ(CurrentDialog(), notice);

    // Its "OK" closes it and opens nothing more.
    Click(DialogButtonCentre(0, 1));
    EXPECT_EQ(CurrentDialog(), notice);
    Platform.Advance(0.6);
    EXPECT_EQ(LiveDialogCount(), 0u);
    EXPECT_EQ(Form1->Children().size(), 1u);
  }
}

TEST_F(DemoWindow, AFollowUpIgnoresAnyOtherResult) {
  // The dialog hands the callable the pressed button's tag; retagging the
  // button delivers results no button of these questions carries.
  const int scenarios[] = {3, 4};
  const TModalResult others[] = {0, ButtonModalResult(mbOK), ButtonModalResult(mbAbort),
                                 ButtonModalResult(mbRetry), ButtonModalResult(mbClose), 10, -6,
                                 1 << 20};
  for (int scenario : scenarios)
    for (TModalResult result : others) {
      SCOPED_TRACE(testing::Message() << "scenario " << scenario << ", result " << result);
      TDialogRef question = OpenScenario(scenario);
      ASSERT_NE(question, nullptr);
      TRectangle* leftmost = question->Elements().RectBtn1;
      leftmost->SetTag(result);
      Click({leftmost->AbsoluteRect().Left + 10, leftmost->AbsoluteRect().Top + 10});
      EXPECT_EQ(CurrentDialog(), question);
      EXPECT_EQ(LiveDialogCount(), 1u);
      Platform.Advance(0.6);
      EXPECT_EQ(LiveDialogCount(), 0u);
    }
}

TEST_F(DemoWindow, WhileADialogIsShownNeitherPointerNorKeysReachTheMainButtons) {
  // The click gives Button1 the keyboard focus as it opens the dialog.
  TDialogRef dialog = OpenScenario(0);
  ASSERT_NE(dialog, nullptr);
  for (TKey key : {vk::Return, vk::Space}) Platform.PressKey(*Form1, key, key == vk::Space ? u' ' : 0);
  Platform.PressKey(*Form1, vk::Tab);
  Platform.PressKey(*Form1, vk::Space, u' ');
  // The main buttons lie under the card (the last one wholly under the
  // dialog's "OK", so it is left out), and the backdrop covers the rest.
  for (int i = 0; i < 4; ++i) {
    Click(MainButtonCentre(i));
    Click({52, MainButtonCentre(i).Y});
  }
  Click({5, 5});
  Platform.Advance(0.5);
  EXPECT_EQ(CurrentDialog(), dialog);
  EXPECT_EQ(LiveDialogCount(), 1u);

  // Once it is gone the window takes clicks again.
  Click(DialogButtonCentre(0, 1));
  Platform.Advance(0.6);
  ASSERT_EQ(LiveDialogCount(), 0u);
  TDialogRef next = OpenScenario(1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->DlgType(), mtError);
  Click(DialogButtonCentre(0, 1));
  Platform.Advance(0.6);
}

TEST_F(DemoWindow, ThePaintedWindowShowsStripsButtonsAndEachDialogsLook) {
  paint::Install();
  Platform.MouseMove(*Form1, 340, 549);  // no hover tint on any button
  {
    const paint::TBitmap shot = paint::RenderForm(*Form1, 1);
    EXPECT_EQ(shot.PixelAt(5, 25), 0xFF479EE4u) << "first strip";
    EXPECT_EQ(shot.PixelAt(5, 65), 0xFF479EE4u) << "second strip";
    EXPECT_EQ(shot.PixelAt(5, 105), 0xFF479EE4u) << "third strip";
    EXPECT_EQ(shot.PixelAt(10, 300), 0xFFEDF0F0u) << "background";
    EXPECT_EQ(shot.PixelAt(171, 540), 0xFFEDF0F0u) << "background below the buttons";
    const TAlphaColor tints[] = {ColorWarning, ColorError, ColorInformation, ColorConfirmation,
                                 ColorCustom};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(shot.PixelAt(60, MainButtonCentre(i).Y), tints[i]) << "button " << i;
  }

  const TAlphaColor accents[] = {ColorWarning, ColorError, ColorInformation, ColorConfirmation,
                                 ColorCustom};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(OpenScenario(i), nullptr);
    const paint::TBitmap shot = paint::RenderForm(*Form1, 1);
    // Dimmed window beside the card: the fill under 70 % black.
    const TAlphaColor dim = shot.PixelAt(10, 300);
    EXPECT_NEAR((dim >> 16) & 0xFF, 0xED * 0.3, 2);
    EXPECT_NEAR(dim & 0xFF, 0xF0 * 0.3, 2);
    EXPECT_EQ(shot.PixelAt(40, 100), 0xFFFFFFFFu) << "white card";
    int accent = 0;
    for (int y = 116; y < 226; ++y)
      for (int x = 117; x < 226; ++x) accent += shot.Pixel(x, y) == accents[i];
    EXPECT_GT(accent, 300) << "icon in the type's colour";
    EXPECT_EQ(shot.PixelAt(60, 426), ColorCustom) << "blue dialog button";
    // Answer until the window is bare.
    for (int guard = 0; guard < 3 && LiveDialogCount() > 0; ++guard) {
      Click({285, 426});
      Platform.Advance(0.6);
    }
  }
}

TEST(DemoWindowDescription, ABrokenBuiltInDescriptionFailsLoudlyWithLineAndProperty) {
  headless::THeadlessPlatform platform;
  // Misspell Button5's tint in a copy of the built-in text.
  std::string text(View::Main::FormDescription());
  const std::size_t button5 = text.find("object Button5: TButton");
  ASSERT_NE(button5, std::string::npos);
  const std::size_t tint = text.find("TintColor", button5);
  ASSERT_NE(tint, std::string::npos);
  text.replace(tint, 9, "TintColour");
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + tint, '\n'));

  const std::size_t formsBefore = Screen().Forms().size();
  try {
    TForm1 form(nullptr, text);
    ADD_FAILURE() << "the window was made from a broken description";
  } catch (const EFormReadError& e) {
    EXPECT_EQ(e.Line(), line);
    EXPECT_EQ(e.Property(), "TintColour");
    EXPECT_NE(std::string(e.what()).find("View.Main.fmx:" + std::to_string(line)), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Screen().Forms().size(), formsBefore);
  EXPECT_EQ(Form1, nullptr);
}
