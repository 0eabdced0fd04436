/*
 * Opens real dialogs through the shared fixture and inspects the element tree each one builds.
 * Each test checks part of that tree: owners and parents, alignment, names, fills, text settings,
 * animations, and where layout places everything in the fixture's 343 by 552 window. A
 * parameterised suite walks button sets from one to twelve kinds and checks each button's caption,
 * tag, position and width in the strip. The last test feeds empty, high-bit, very long and
 * malformed input and expects a dialog whose parts are still defined.
 */
#include <cmath>
#include <string>
#include <vector>

#include "DialogFixture.h"

using namespace dialog_test;
using ui::TAlignLayout;
using ui::TControl;
using ui::TElement;
using ui::TRectF;

namespace {

// Compares rectangles side by side within 1e-3, because layout centres and divides in floats (for
// example 31.5).
void ExpectRect(const TRectF& AActual, const TRectF& AExpected, const char* AWhat) {
  SCOPED_TRACE(AWhat);
  EXPECT_NEAR(AActual.Left, AExpected.Left, 1e-3);
  EXPECT_NEAR(AActual.Top, AExpected.Top, 1e-3);
  EXPECT_NEAR(AActual.Right, AExpected.Right, 1e-3);
  EXPECT_NEAR(AActual.Bottom, AExpected.Bottom, 1e-3);
}

}  // namespace

using DialogConstruction = DialogFixture;

TEST_F(DialogConstruction, ElementsHaveTheirOwnersParentsAndAlignments) {
  auto dialog = Open(u"Mensagem", mtInformation, {mbYes, mbNo});
  ASSERT_NE(dialog, nullptr);
  // Elements() hands back raw pointers to the built parts, and the table below checks each part's
  // owner, parent and alignment.
  const TDialogElements e = dialog->Elements();
  struct Row {
    const char* What;
    TElement* Element;
    TElement* Owner;
    TElement* Parent;
    TAlignLayout Align;
  };
  // The strip's first child is the first button in its child list, and that button's first child
  // is its caption label.
  auto* firstButton = e.LayoutBtn->Children().at(0);
  auto* firstCaption = firstButton->Children().at(0);
  // The message, the strip, the buttons and the captions are owned by the window but parented
  // inside the card. The backdrop, the layer, the card and the icon parts are owned by their
  // parents.
  const Row rows[] = {
      {"backdrop", e.Fundo, Form, Form, TAlignLayout::Contents},
      {"backdrop fade", e.AnimacaoFundo, e.Fundo, e.Fundo, TAlignLayout::None},
      {"layer", e.Layout, Form, Form, TAlignLayout::Contents},
      {"layer fade", e.AnimacaoLayout, e.Layout, e.Layout, TAlignLayout::None},
      {"card", e.RectMsg, e.Layout, e.Layout, TAlignLayout::Center},
      {"icon band", e.LayoutIcone, e.RectMsg, e.RectMsg, TAlignLayout::MostTop},
      {"icon", e.LabelIcon, e.LayoutIcone, e.LayoutIcone, TAlignLayout::Center},
      {"icon height", e.AnimIconeH, e.LabelIcon, e.LabelIcon, TAlignLayout::None},
      {"icon width", e.AnimIconeW, e.LabelIcon, e.LabelIcon, TAlignLayout::None},
      {"message", e.LabelMensagem, Form, e.RectMsg, TAlignLayout::Client},
      {"strip", e.LayoutBtn, Form, e.RectMsg, TAlignLayout::Bottom},
      {"first button", firstButton, Form, e.LayoutBtn, TAlignLayout::Right},
      {"last button", e.RectBtn1, Form, e.LayoutBtn, TAlignLayout::Right},
      {"first caption", firstCaption, Form, firstButton, TAlignLayout::Contents},
      {"last caption", e.LabelBtn1, Form, e.RectBtn1, TAlignLayout::Contents},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    ASSERT_NE(row.Element, nullptr);
    EXPECT_EQ(row.Element->Owner(), row.Owner);
    EXPECT_EQ(row.Element->Parent(), row.Parent);
    // Only controls have an alignment. Animation elements give null from AsControl and skip this
    // check.
    if (TControl* c = row.Element->AsControl()) {
      EXPECT_EQ(c->Align(), row.Align);
    }
  }
  EXPECT_EQ(e.AnimIconeH->PropertyName(), "Height");
  EXPECT_EQ(e.AnimIconeW->PropertyName(), "Width");
  EXPECT_EQ(dialog->DlgType(), mtInformation);
  // 0.7 matches the stop value of the backdrop fade checked further down.
  EXPECT_FLOAT_EQ(dialog->BackgroundOpacity(), 0.7f);
}

// The names stay on the parts whatever the dialog looks like or speaks: a
// right-to-left row stands mirrored, a heading adds a part of its own.
TEST_F(DialogConstruction, ElementsAssistiveTechnologySeesCarryTheirNames) {
  struct Row {
    const char* What;
    TDialogLanguage Language;
    TDialogTheme Theme;
    const char* Heading;  // nullptr: none
  };
  const Row rows[] = {
      {"defaults", TDialogLanguage::Portuguese, TDialogTheme::Light, nullptr},
      {"English, dark, a heading", TDialogLanguage::English, TDialogTheme::Dark, "Delete the file?"},
      {"Arabic", TDialogLanguage::Arabic, TDialogTheme::Light, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    // DialogOptions keeps its values between rows, so each row sets both fields before opening its
    // dialog.
    DialogOptions().Language = row.Language;
    DialogOptions().Theme = row.Theme;
    // A heading is passed through the options argument with a designated initializer. Without one,
    // the call that takes no options is used.
    if (row.Heading) TovikMessageDlg(u"Mensagem", mtCustom, {mbYes, mbNo, mbCancel}, {.Heading = row.Heading});
    else TovikMessageDlg(u"Mensagem", mtCustom, {mbYes, mbNo, mbCancel});
    // CurrentDialog is the dialog just opened, because the previous row's dialog was shut down.
    auto dialog = CurrentDialog();
    ASSERT_NE(dialog, nullptr);
    const TDialogElements e = dialog->Elements();
    EXPECT_EQ(e.RectMsg->Name(), "RectMsg");
    EXPECT_EQ(e.LabelIcon->Name(), "LabelIcon");
    EXPECT_EQ(e.LabelMensagem->Name(), "LabelMensagem");
    if (row.Heading) {
      EXPECT_EQ(e.LabelTitulo->Name(), "LabelTitulo");
    }
    // Buttons by their kind, in the order they were made.
    std::vector<std::string> buttons;
    for (TElement* b : e.LayoutBtn->Children()) buttons.push_back(b->Name());
    // mbYes, mbNo, mbCancel is the bit order of the set, and it is expected unchanged in every
    // language, the mirrored one included.
    EXPECT_EQ(buttons, (std::vector<std::string>{"mbYes", "mbNo", "mbCancel"}));
    // Shutting down after each row leaves no dialog behind for the next row's CurrentDialog to
    // return.
    ShutdownDialogs();
  }
}

TEST_F(DialogConstruction, CardIsCentredWithItsBandsInPlace) {
  auto dialog = Open(u"Mensagem", mtWarning, {mbOK});
  // The icon animations run for 0.5 s, so after 0.6 s the icon stands at its full 110 by 110.
  Host.Advance(0.6);  // the icon at its full size
  const TDialogElements e = dialog->Elements();
  ExpectRect(e.Fundo->BoundsRect(), {0, 0, 343, 552}, "backdrop");
  ExpectRect(e.Layout->BoundsRect(), {0, 0, 343, 552}, "layer");
  // The card is 280 by 400, centred in 343 by 552: left is (343 − 280) / 2 = 31.5 and top is (552
  // − 400) / 2 = 76.
  ExpectRect(e.RectMsg->BoundsRect(), {31.5f, 76, 311.5f, 476}, "card");
  // The icon band's rectangle is in card coordinates. Its top margin of 40 plus its height of 110
  // gives 40..150.
  ExpectRect(e.LayoutIcone->BoundsRect(), {0, 40, 280, 150}, "icon band");
  // The icon is centred in the 280-wide band: (280 − 110) / 2 = 85.
  ExpectRect(e.LabelIcon->BoundsRect(), {85, 0, 195, 110}, "icon");
  // The message fills the space that is left. Margins of 20 give 20..260 across, and it runs from
  // 150 + 20 = 170 down to the strip at 325.
  ExpectRect(e.LabelMensagem->BoundsRect(), {20, 170, 260, 325}, "message");
  // The strip sits at the card height of 400 less its bottom margin of 25, so it ends at 375. Its
  // height of 50 puts its top at 325, and side margins of 10 leave it 260 wide.
  ExpectRect(e.LayoutBtn->BoundsRect(), {10, 325, 270, 375}, "strip");

  // It follows the window.
  Form->SetClientSize(800, 600);
  ExpectRect(e.Fundo->BoundsRect(), {0, 0, 800, 600}, "backdrop after resize");
  // The card keeps its size and is recentred: (800 − 280) / 2 = 260 and (600 − 400) / 2 = 100.
  ExpectRect(e.RectMsg->BoundsRect(), {260, 100, 540, 500}, "card after resize");
}

namespace {

// One button set, the kinds in the order they must stand from left to right, and the kind that
// must end up as RectBtn1.
struct PlacementCase {
  const char* Name;
  TMsgDlgButtons Set;
  std::vector<TMsgDlgBtn> LeftToRight;
  TMsgDlgBtn Last;  // made last: RectBtn1
};

// Gives each parameter its name in the test output instead of a byte dump.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.Name; }

class DialogPlacement : public DialogFixture, public ::testing::WithParamInterface<PlacementCase> {};

}  // namespace

TEST_P(DialogPlacement, ButtonsFillTheStripInTheirOrder) {
  const PlacementCase& c = GetParam();
  auto dialog = Open(u"Mensagem", mtConfirmation, c.Set);
  const auto buttons = Buttons(dialog);
  const std::size_t n = c.LeftToRight.size();
  ASSERT_EQ(buttons.size(), n);
  // Each button gets an equal share of the 260-wide strip, less its 5-unit right margin. One
  // button is 255 wide, two are 125 each, and twelve are about 16.67 each.
  const float w = 260.0f / static_cast<float>(n) - 5;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const TMsgDlgBtn kind = c.LeftToRight[i];
    EXPECT_EQ(Caption(buttons[i]), ButtonCaptions[kind]);
    // The tag carries the kind's modal result, for example 6 for mbYes.
    EXPECT_EQ(buttons[i]->Tag(), ButtonModalResult(kind));
    // Each button keeps a 5-unit gap on its right; the row spans the strip.
    EXPECT_NEAR(buttons[i]->X(), static_cast<float>(i) * (w + 5), 1e-3);
    EXPECT_NEAR(buttons[i]->Width(), w, 1e-3);
    EXPECT_NEAR(buttons[i]->Y(), 0, 1e-3);
    EXPECT_NEAR(buttons[i]->Height(), 50, 1e-3);
  }
  // The rightmost button ends at 260 − 5 = 255, and its margin fills the rest of the strip.
  EXPECT_NEAR(buttons.back()->BoundsRect().Right, 255, 1e-3);
  const TDialogElements e = dialog->Elements();
  // RectBtn1 and LabelBtn1 point at the button made last and at its caption.
  EXPECT_EQ(Caption(e.RectBtn1), ButtonCaptions[c.Last]);
  EXPECT_EQ(e.LabelBtn1->Parent(), e.RectBtn1);
  EXPECT_EQ(e.LabelBtn1->Text(), ButtonCaptions[c.Last]);
}

// Buttons are made in bit order and each one aligns Right. Up to nine buttons, the one made last
// therefore stands leftmost: for YesNo, mbYes is made first and stands right, and mbNo is made
// last and stands left. In the sets with ten or more buttons, 0x03FF is bits 0 to 9 (mbYes to
// mbYesToAll), and 0x0F7E leaves out bits 0 and 7 (mbYes and mbAll).
INSTANTIATE_TEST_SUITE_P(
    Sets, DialogPlacement,
    ::testing::Values(
        PlacementCase{"OK", {mbOK}, {mbOK}, mbOK},
        PlacementCase{"YesNo", {mbYes, mbNo}, {mbNo, mbYes}, mbNo},
        PlacementCase{"YesNoCancel", {mbYes, mbNo, mbCancel}, {mbCancel, mbNo, mbYes}, mbCancel},
        PlacementCase{"Four", {mbAbort, mbRetry, mbIgnore, mbClose}, {mbClose, mbIgnore, mbRetry, mbAbort}, mbClose},
        PlacementCase{"Nine",
                      TMsgDlgButtons(0x01FF),
                      {mbNoToAll, mbAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK, mbNo, mbYes},
                      mbNoToAll},
        // From ten buttons on, the one made before the last ends up leftmost
        // and the last one second from the left.
        PlacementCase{"Ten",
                      TMsgDlgButtons(0x03FF),
                      {mbNoToAll, mbYesToAll, mbAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK, mbNo, mbYes},
                      mbYesToAll},
        PlacementCase{"TenWithGaps",
                      TMsgDlgButtons(0x0F7E),
                      {mbHelp, mbClose, mbYesToAll, mbNoToAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK, mbNo},
                      mbClose},
        PlacementCase{"Eleven",
                      TMsgDlgButtons(0x07FF),
                      {mbYesToAll, mbHelp, mbNoToAll, mbAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK, mbNo, mbYes},
                      mbHelp},
        PlacementCase{"Twelve",
                      TMsgDlgButtons(0xFFFF),
                      {mbHelp, mbClose, mbYesToAll, mbNoToAll, mbAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK,
                       mbNo, mbYes},
                      mbClose}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DialogConstruction, ElementsCarryTheirLook) {
  auto dialog = Open(u"Mensagem", mtError, {mbOK, mbCancel});
  const TDialogElements e = dialog->Elements();

  // The backdrop is filled solid black. Its see-through look comes from its Opacity fade, which
  // rises to 0.7.
  EXPECT_EQ(e.Fundo->Fill(), (ui::TBrush{ui::TBrushKind::Solid, 0xFF000000}));
  EXPECT_EQ(e.Fundo->Stroke().Kind, ui::TBrushKind::Solid);
  EXPECT_EQ(e.Fundo->Stroke().Color, 0xAE000000u);
  EXPECT_EQ(e.Fundo->Stroke().Thickness, 1);
  // Only the backdrop takes hits; the full-window layer over the same area does not.
  EXPECT_TRUE(e.Fundo->HitTest());
  EXPECT_FALSE(e.Layout->HitTest());

  EXPECT_EQ(e.RectMsg->Fill(), (ui::TBrush{ui::TBrushKind::Solid, 0xFFFFFFFF}));
  EXPECT_EQ(e.RectMsg->Stroke().Kind, ui::TBrushKind::None);
  EXPECT_EQ(e.RectMsg->XRadius(), 6);
  EXPECT_EQ(e.RectMsg->YRadius(), 6);
  EXPECT_EQ(e.RectMsg->Corners(), ui::TCorner::All);
  EXPECT_EQ(e.LayoutIcone->Margins(), (ui::TBoundsF{0, 40, 0, 0}));

  // The icon: the type's accent, an outline left at the shape default.
  EXPECT_EQ(e.LabelIcon->Fill(), (ui::TBrush{ui::TBrushKind::Solid, ColorError}));
  // The icon's path data is exactly the exported string for the type.
  EXPECT_EQ(e.LabelIcon->Data().Data(), IconError);
  EXPECT_EQ(e.LabelIcon->Stroke().Color, 0xFF000000u);
  EXPECT_EQ(e.LabelIcon->WrapMode(), ui::TPathWrapMode::Stretch);

  const ui::TTextSettings message = e.LabelMensagem->TextSettings();
  EXPECT_EQ(message.Font.Size, 15);
  EXPECT_EQ(message.FontColor, 0xFF848484u);
  EXPECT_EQ(message.HorzAlign, ui::TTextAlign::Center);
  EXPECT_EQ(message.VertAlign, ui::TTextAlign::Leading);
  EXPECT_TRUE(message.WordWrap);
  EXPECT_EQ(message.Trimming, ui::TTextTrimming::None);
  // Only family and style are left styled, while the size of 15 and the colour set above are
  // checked as given.
  EXPECT_EQ(e.LabelMensagem->StyledSettings(), ui::TStyledSetting::Family | ui::TStyledSetting::Style);
  EXPECT_EQ(e.LabelMensagem->Margins(), (ui::TBoundsF{20, 20, 20, 0}));
  // These margins are what produce the strip rectangle checked in the placement test: 10 on each
  // side and 25 below.
  EXPECT_EQ(e.LayoutBtn->Margins(), (ui::TBoundsF{10, 0, 10, 25}));

  // Every button blue whatever the type; captions white, not hit-testing.
  for (ui::TRectangle* button : Buttons(dialog)) {
    EXPECT_EQ(button->Fill(), (ui::TBrush{ui::TBrushKind::Solid, 0xFF007BFF}));
    EXPECT_EQ(button->Stroke().Kind, ui::TBrushKind::None);
    EXPECT_EQ(button->XRadius(), 4);
    EXPECT_EQ(button->YRadius(), 4);
    EXPECT_EQ(button->Margins(), (ui::TBoundsF{0, 0, 5, 0}));
    EXPECT_TRUE(button->HitTest());
    auto* caption = dynamic_cast<ui::TLabel*>(button->Children().at(0));
    ASSERT_NE(caption, nullptr);
    const ui::TTextSettings t = caption->ResolvedTextSettings();
    EXPECT_EQ(t.Font.Size, 17);
    EXPECT_EQ(t.FontColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.HorzAlign, ui::TTextAlign::Center);
    EXPECT_EQ(t.VertAlign, ui::TTextAlign::Center);
    EXPECT_TRUE(t.WordWrap);  // a caption too wide wraps; the button keeps its size
    EXPECT_EQ(caption->StyledSettings(), ui::TStyledSetting::Family | ui::TStyledSetting::Style);
    EXPECT_FALSE(caption->HitTest());
  }

  // The fades as built; the icon growth.
  struct AnimRow {
    const char* What;
    ui::TFloatAnimation* A;
    float Start, Stop, Duration, Delay;
    ui::TAnimationType Type;
    ui::TInterpolationType Interpolation;
  };
  using AT = ui::TAnimationType;
  using IT = ui::TInterpolationType;
  // The layer fade waits 0.2 s and then runs 0.3 s, so both fades end at 0.5 s, together with the
  // icon growth.
  const AnimRow anims[] = {
      {"backdrop fade", e.AnimacaoFundo, 0, 0.7f, 0.5f, 0, AT::InOut, IT::Linear},
      {"layer fade", e.AnimacaoLayout, 0, 1, 0.3f, 0.2f, AT::InOut, IT::Linear},
      {"icon height", e.AnimIconeH, 0, 110, 0.5f, 0, AT::In, IT::Exponential},
      {"icon width", e.AnimIconeW, 0, 110, 0.5f, 0, AT::In, IT::Exponential},
  };
  for (const AnimRow& a : anims) {
    SCOPED_TRACE(a.What);
    EXPECT_EQ(a.A->StartValue(), a.Start);
    EXPECT_EQ(a.A->StopValue(), a.Stop);
    EXPECT_EQ(a.A->Duration(), a.Duration);
    EXPECT_EQ(a.A->Delay(), a.Delay);
    // No animation loops, so each one plays once when the dialog opens.
    EXPECT_FALSE(a.A->Loop());
    EXPECT_EQ(a.A->AnimationType(), a.Type);
    EXPECT_EQ(a.A->Interpolation(), a.Interpolation);
  }
  EXPECT_EQ(e.AnimacaoFundo->PropertyName(), "Opacity");
  EXPECT_EQ(e.AnimacaoLayout->PropertyName(), "Opacity");
}

TEST_F(DialogConstruction, EachTypeGetsItsIconAndAnUnknownTypeAnEmptyIconArea) {
  // Ordinals 0 to 4 are the five types. 5 and 200 are not types, and each of them must still build
  // a dialog.
  for (int ordinal : {0, 1, 2, 3, 4, 5, 200}) {
    SCOPED_TRACE(ordinal);
    const auto type = static_cast<TMsgDlgType>(ordinal);
    auto dialog = Open(u"Mensagem", type, {mbOK});
    const TDialogElements e = dialog->Elements();
    EXPECT_EQ(dialog->DlgType(), type);
    if (const auto accent = AccentColor(type)) {
      EXPECT_EQ(e.LabelIcon->Fill().Color, *accent);
      EXPECT_EQ(e.LabelIcon->Data().Data(), IconPathData(type));
      EXPECT_FALSE(e.LabelIcon->Data().IsEmpty());
    } else {
      EXPECT_TRUE(e.LabelIcon->Data().IsEmpty());
      EXPECT_EQ(e.LabelIcon->Fill().Color, ui::TAlphaColors::White);  // the shape default, untouched
    }
    // Buttons stay blue in every type.
    EXPECT_EQ(e.RectBtn1->Fill().Color, 0xFF007BFFu);
  }
}

TEST_F(DialogConstruction, BadInputGetsADefinedDialog) {
  // No buttons: an empty strip.
  auto none = Open(u"Sem botões", mtCustom, {});
  // With no buttons, RectBtn1 and LabelBtn1 are null, so code that reaches for them must check
  // first.
  EXPECT_TRUE(none->Elements().LayoutBtn->Children().empty());
  EXPECT_EQ(none->Elements().RectBtn1, nullptr);
  EXPECT_EQ(none->Elements().LabelBtn1, nullptr);
  // 0xF000 holds only high bits, so the strip stays empty just as it does for an empty set.
  EXPECT_TRUE(Open(u"", mtCustom, TMsgDlgButtons(0xF000))->Elements().LayoutBtn->Children().empty());

  // High bits: the same buttons as without them.
  auto high = Open(u"", mtCustom, TMsgDlgButtons(0xF004));
  ASSERT_EQ(Buttons(high).size(), 1u);
  EXPECT_EQ(Caption(Buttons(high)[0]), u"OK");
  // 0xF004 keeps only bit 2, mbOK, and that single button takes the whole 255 width.
  EXPECT_NEAR(Buttons(high)[0]->Width(), 255, 1e-3);
  EXPECT_EQ(high->Elements().LabelMensagem->Text(), u"");

  // A very long message stays within its area.
  const std::u16string longText(100000, u'x');
  auto longDialog = Open(longText, mtInformation, {mbOK});
  Host.Advance(0.6);
  // All 100000 characters are kept. The message area comes from layout, not from the text, so its
  // rectangle matches the normal one.
  EXPECT_EQ(longDialog->Elements().LabelMensagem->Text().size(), 100000u);
  ExpectRect(longDialog->Elements().LabelMensagem->BoundsRect(), {20, 170, 260, 325}, "long message");

  // Lone surrogates pass through as they are.
  const std::u16string broken{u'A', char16_t(0xD800), u'B', char16_t(0xDC00), char16_t(0xDFFF)};
  auto brokenDialog = Open(broken, mtWarning, {mbOK});
  // Unpaired surrogates are stored exactly as given, with nothing replaced or dropped.
  EXPECT_EQ(brokenDialog->Elements().LabelMensagem->Text(), broken);
}
