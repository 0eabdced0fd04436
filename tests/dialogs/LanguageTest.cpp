// The opt-in looks of a dialog: its language (built-in tables, the
// program's own, the system's), a request per call (heading, captions,
// suggested and destructive kinds), UTF-8 texts, and its theme.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Utf.h"

using namespace dialog_test;

namespace {

const TMsgDlgButtons kAll(0x0FFF);

constexpr TDialogLanguage kBuiltIn[] = {
    TDialogLanguage::Portuguese, TDialogLanguage::English, TDialogLanguage::Spanish,
    TDialogLanguage::French,     TDialogLanguage::German,  TDialogLanguage::Italian,
    TDialogLanguage::Dutch,      TDialogLanguage::Polish,  TDialogLanguage::Russian,
    TDialogLanguage::Turkish,    TDialogLanguage::Japanese, TDialogLanguage::ChineseSimplified,
    TDialogLanguage::Arabic,     TDialogLanguage::Hebrew,
};

std::string Narrow(const std::u16string& AText) { return ui::Utf16ToUtf8(AText); }

// WCAG 2.1 relative luminance and contrast ratio.
double Luminance(TAlphaColor AColor) {
  auto linear = [](unsigned AChannel) {
    const double c = AChannel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((AColor >> 16) & 0xFF) + 0.7152 * linear((AColor >> 8) & 0xFF) +
         0.0722 * linear(AColor & 0xFF);
}
double Contrast(TAlphaColor A, TAlphaColor B) {
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class Looks : public DialogFixture {
 protected:
  void TearDown() override {
    ui::TPlatformServices::Current().RemovePlatformService<ui::IColorSchemeService>();
    DialogFixture::TearDown();
  }
  TCloseDialogProc Record() {
    return [this](TModalResult AResult) { Answers.push_back(AResult); };
  }
  static TAlphaColor FillOf(const ui::TRectangle* AButton) { return AButton->Fill().Color; }
  void CloseAll() {
    ShutdownDialogs();
    while (!Form->Children().empty()) delete Form->Children().back();
  }
  std::vector<TModalResult> Answers;
};

class StubScheme final : public ui::IColorSchemeService {
 public:
  ui::TColorScheme ColorScheme() override { return Scheme; }
  ui::TColorScheme Scheme = ui::TColorScheme::NoPreference;
};

}  // namespace

// ---------------------------------------------------------------- languages

TEST(LanguageTags, NameTheBuiltInLanguages) {
  struct TRow {
    const char* Tag;
    std::optional<TDialogLanguage> Language;
  };
  const TRow rows[] = {
      {"en", TDialogLanguage::English},
      {"en_US.UTF-8", TDialogLanguage::English},
      {"pt-BR", TDialogLanguage::Portuguese},
      {"pt_PT.UTF-8@euro", TDialogLanguage::Portuguese},
      {"DE", TDialogLanguage::German},
      {"ar_EG.UTF-8", TDialogLanguage::Arabic},
      {"he_IL", TDialogLanguage::Hebrew},
      {"iw", TDialogLanguage::Hebrew},
      {"zh_CN.UTF-8", TDialogLanguage::ChineseSimplified},
      {"zh-Hans", TDialogLanguage::ChineseSimplified},
      {"zh_TW.UTF-8", std::nullopt},
      {"zh-Hant-HK", std::nullopt},
      {"ja_JP", TDialogLanguage::Japanese},
      {"tr", TDialogLanguage::Turkish},
      {"sv_SE", std::nullopt},
      {"C", std::nullopt},
      {"", std::nullopt},
      {"system", TDialogLanguage::FollowSystem},
  };
  for (const TRow& row : rows) EXPECT_EQ(LanguageOfTag(row.Tag), row.Language) << row.Tag;
}

TEST(LanguageTags, ThePortugueseTableIsTheCatalogue) {
  const TDialogTexts pt = BuiltInTexts(TDialogLanguage::Portuguese);
  EXPECT_EQ(pt.Tag, "pt-BR");
  for (int k = 0; k < kButtonKindCount; ++k) EXPECT_EQ(pt.Captions[k].Text(), ButtonCaptions[k]) << k;
}

// Every built-in language in a twelve-button dialog: the table's captions
// on the buttons and in their accessible names, the type's name for the
// card and its icon, the language's locale, and the results of the kinds,
// never of the captions.
TEST_F(Looks, EveryBuiltInLanguageNamesTheButtonsAndTheDialog) {
  for (const TDialogLanguage language : kBuiltIn) {
    const TDialogTexts texts = BuiltInTexts(language);
    SCOPED_TRACE(texts.Tag);
    DialogOptions().Language = language;
    for (const TMsgDlgType type : {mtWarning, mtConfirmation}) {
      auto dialog = Open(u"?", type, kAll, Record());
      const TDialogElements e = dialog->Elements();
      EXPECT_EQ(e.RectMsg->AccessibleName(), texts.TypeNames[type].Text());
      EXPECT_EQ(e.LabelIcon->AccessibleName(), texts.TypeNames[type].Text());
      std::string locale = texts.Tag;
      std::replace(locale.begin(), locale.end(), '-', '_');
      EXPECT_EQ(e.LabelMensagem->AccessibleLocale(), locale);
      int seen = 0;
      for (ui::TElement* child : e.LayoutBtn->Children()) {
        auto* button = dynamic_cast<ui::TRectangle*>(child);
        int kind = 0;
        while (ButtonModalResult(kind) != button->Tag()) ++kind;
        EXPECT_EQ(Caption(button), texts.Captions[kind].Text()) << kind;
        EXPECT_EQ(button->AccessibleName(), texts.Captions[kind].Text()) << kind;
        ++seen;
      }
      EXPECT_EQ(seen, kButtonKindCount);
      CloseAll();
    }
  }
}

// Right to left, the row is the mirror image of the left-to-right one: the
// first kind, rightmost there, stands leftmost; the keyboard reads it from
// the right, starting on the first kind.
TEST_F(Looks, RightToLeftLanguagesMirrorTheButtonRow) {
  for (const TMsgDlgButtons set : {TMsgDlgButtons{mbYes, mbNo, mbCancel}, TMsgDlgButtons{mbOK}, kAll}) {
    auto ltr = Open(u"?", mtConfirmation, set);
    std::vector<std::pair<TModalResult, float>> mirrored;
    const float strip = ltr->Elements().LayoutBtn->Width();
    for (ui::TRectangle* b : Buttons(ltr)) mirrored.emplace_back(b->Tag(), strip - b->X() - b->Width());
    CloseAll();
    for (const TDialogLanguage language : {TDialogLanguage::Arabic, TDialogLanguage::Hebrew}) {
      DialogOptions().Language = language;
      DialogOptions().KeyboardAnswers = true;
      auto rtl = Open(u"?", mtConfirmation, set, Record());
      const std::vector<ui::TRectangle*> buttons = Buttons(rtl);
      ASSERT_EQ(buttons.size(), mirrored.size());
      for (ui::TRectangle* b : buttons) {
        const auto at = std::find_if(mirrored.begin(), mirrored.end(),
                                     [b](const auto& m) { return m.first == b->Tag(); });
        ASSERT_NE(at, mirrored.end());
        EXPECT_NEAR(b->X(), at->second, 1e-3) << b->Tag();
      }
      if (set == TMsgDlgButtons{mbYes, mbNo, mbCancel}) {
        EXPECT_EQ(buttons.front()->Tag(), ButtonModalResult(mbYes));  // "نعم" leftmost
        EXPECT_EQ(buttons.back()->Tag(), ButtonModalResult(mbCancel));
        EXPECT_EQ(Form->Focused(), buttons.front());
        Host.PressKey(*Form, ui::vk::Tab);  // on to the left: past the first kind, round to the right
        EXPECT_EQ(Form->Focused(), buttons.back());
        Host.PressKey(*Form, ui::vk::Tab);
        EXPECT_EQ(Form->Focused(), buttons[1]);
      }
      // The texts read from the right.
      EXPECT_EQ(rtl->Elements().LabelMensagem->ResolvedTextSettings().Direction,
                ui::TTextDirection::RightToLeft);
      EXPECT_EQ(rtl->Elements().LabelBtn1->ResolvedTextSettings().Direction, ui::TTextDirection::RightToLeft);
      CloseAll();
    }
    DialogOptions() = {};
  }
}

// Calls the four-argument forms took before still mean what they meant:
// `{}` is an empty callable, whatever the message's type.
TEST_F(Looks, AnEmptyBraceIsStillAnEmptyCallable) {
  TovikMessageDlg(u"Antes", mtInformation, {mbOK}, {});
  TovikMessageDlg("Antes", mtInformation, {mbOK}, {});
  TovikMessageDlg(u8"Antes", mtInformation, {mbOK}, {});
  TovikMessageDlg(std::u16string(u"Antes"), mtInformation, {mbOK}, nullptr);
  EXPECT_EQ(LiveDialogCount(), 4u);
  EXPECT_EQ(CurrentDialog()->Elements().LabelTitulo.Get(), nullptr);
}

TEST_F(Looks, ADialogOfTheDefaultsSaysItInPortugueseLeftToRight) {
  auto dialog = Open(u"?", mtConfirmation, {mbYes, mbNo});
  const TDialogElements e = dialog->Elements();
  EXPECT_EQ(e.RectMsg->AccessibleName(), u"Confirma\u00E7\u00E3o");
  EXPECT_EQ(e.LabelMensagem->ResolvedTextSettings().Direction, ui::TTextDirection::Auto);
  EXPECT_EQ(e.RectMsg->AccessibleLocale(), "pt_BR");
  EXPECT_EQ(e.LabelTitulo.Get(), nullptr);
  EXPECT_EQ(e.RectMsg->Fill().Color, 0xFFFFFFFFu);
}

TEST_F(Looks, AProgramsOwnTableFallsBackToEnglishWhereItIsSilent) {
  TDialogTexts swedish;
  swedish.Tag = "sv";
  swedish.Captions[mbYes] = "Ja";
  swedish.Captions[mbNo] = u8"Nej";
  swedish.Captions[mbCancel] = u"Avbryt";
  swedish.TypeNames[mtConfirmation] = "Bekr\xC3\xA4" "ftelse";  // UTF-8
  DialogOptions().Language = TDialogLanguage::German;  // the own table stands instead
  DialogOptions().OwnLanguage = swedish;
  auto dialog = Open(u"?", mtConfirmation, {mbYes, mbNo, mbCancel, mbHelp});
  std::vector<std::u16string> captions;
  for (ui::TRectangle* b : Buttons(dialog)) captions.push_back(Caption(b));
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"Help", u"Avbryt", u"Nej", u"Ja"}));
  EXPECT_EQ(dialog->Elements().RectMsg->AccessibleName(), u"Bekr\u00E4ftelse");
  EXPECT_EQ(dialog->Elements().RectMsg->AccessibleLocale(), "sv");
}

#ifndef _WIN32
// The system's language on Linux: the first of LC_ALL, LC_MESSAGES and
// LANG that is set, English where no table has it.
TEST_F(Looks, FollowSystemReadsTheLocaleVariables) {
  struct TRow {
    const char* All;
    const char* Messages;
    const char* Lang;
    const char16_t* Yes;
  };
  const TRow rows[] = {
      {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", u"Ja"},
      {"", "fr_FR.UTF-8", "es_ES.UTF-8", u"Oui"},
      {nullptr, nullptr, "ar_EG.UTF-8", u"\u0646\u0639\u0645"},
      {nullptr, nullptr, "sv_SE.UTF-8", u"Yes"},
      {nullptr, nullptr, "C", u"Yes"},
      {nullptr, nullptr, nullptr, u"Yes"},
      {nullptr, nullptr, "pt_BR.UTF-8", u"Sim"},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  DialogOptions().Language = TDialogLanguage::FollowSystem;
  for (const TRow& row : rows) {
    const char* values[] = {row.All, row.Messages, row.Lang};
    for (int i = 0; i < 3; ++i)
      if (values[i]) setenv(names[i], values[i], 1);
      else unsetenv(names[i]);
    auto dialog = Open(u"?", mtConfirmation, {mbYes});
    EXPECT_EQ(Caption(Buttons(dialog).front()), row.Yes) << (row.Lang ? row.Lang : "(no LANG)");
    CloseAll();
  }
  for (const auto& [name, value] : saved)
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}
#endif

// The language the system reports, as the test's environment sets it:
// LUMORA_EXPECT_SYSTEM_LANGUAGE names the built-in language its captions
// must come from (the test command runs this with LANG set so, on Linux and
// under Wine).
TEST_F(Looks, FollowSystemTakesTheSystemsLanguage) {
  const char* expected = std::getenv("LUMORA_EXPECT_SYSTEM_LANGUAGE");
  if (!expected) GTEST_SKIP() << "LUMORA_EXPECT_SYSTEM_LANGUAGE names no language";
  const std::optional<TDialogLanguage> language = LanguageOfTag(expected);
  ASSERT_TRUE(language.has_value()) << expected;
  DialogOptions().Language = TDialogLanguage::FollowSystem;
  auto dialog = Open(u"?", mtConfirmation, {mbYes, mbNo});
  const TDialogTexts texts = BuiltInTexts(*language);
  EXPECT_EQ(Caption(Buttons(dialog).back()), texts.Captions[mbYes].Text());
  EXPECT_EQ(BuiltInTexts(TDialogLanguage::FollowSystem).Tag, texts.Tag);
}

// ---------------------------------------------------------------- requests

// Captions of the call's own: on their kinds' buttons and in their names,
// the others the language's; the results are the kinds'.
TEST_F(Looks, ARequestsCaptionsKeepTheResults) {
  auto open = [this] {
    TovikMessageDlg(u"Salvar as altera\u00E7\u00F5es?", mtConfirmation, {mbYes, mbNo, mbCancel},
                    {.Captions = {{mbYes, u"Salvar"}, {mbNo, "Descartar"}, {mbHelp, "nunca"}}}, Record());
    Host.Advance(0.6);
    return Buttons(CurrentDialog());
  };
  const auto buttons = open();
  std::vector<std::u16string> captions, names;
  for (ui::TRectangle* b : buttons) captions.push_back(Caption(b)), names.push_back(b->AccessibleName());
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"Cancelar", u"Descartar", u"Salvar"}));
  EXPECT_EQ(names, captions);
  CloseAll();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    ClickAt(open()[i]);
    Host.Advance(0.6);
  }
  EXPECT_EQ(Answers, (std::vector<TModalResult>{2, 7, 6}));
}

// The heading docks below the icon band; the message starts below it. A
// request without one leaves the card as it is.
TEST_F(Looks, AHeadingStandsAboveTheMessage) {
  auto plain = Open(u"Mensagem", mtWarning, {mbOK});
  const ui::TRectF plainMessage = plain->Elements().LabelMensagem->BoundsRect();
  CloseAll();
  TovikMessageDlg(u"Mensagem", mtWarning, {mbOK}, TDialogRequest{});
  EXPECT_EQ(CurrentDialog()->Elements().LabelMensagem->BoundsRect(), plainMessage);
  EXPECT_EQ(CurrentDialog()->Elements().LabelTitulo.Get(), nullptr);
  CloseAll();

  TovikMessageDlg(u"Mensagem", mtWarning, {mbOK}, {.Heading = "Apagar o arquivo?"});
  const TDialogElements e = CurrentDialog()->Elements();
  ASSERT_NE(e.LabelTitulo.Get(), nullptr);
  const ui::TRectF heading = e.LabelTitulo->BoundsRect(), message = e.LabelMensagem->BoundsRect();
  EXPECT_EQ(e.LabelTitulo->Text(), u"Apagar o arquivo?");
  EXPECT_EQ(heading.Top, 170);  // below the icon band (150) and its 20-unit margin
  EXPECT_EQ(heading.Left, 20);
  EXPECT_EQ(heading.Right, 260);
  EXPECT_GT(heading.Height(), 20);
  EXPECT_EQ(message.Top, heading.Bottom + 8);
  EXPECT_EQ(message.Bottom, plainMessage.Bottom);
  const ui::TTextSettings t = e.LabelTitulo->ResolvedTextSettings();
  EXPECT_GT(t.Font.Size, e.LabelMensagem->ResolvedTextSettings().Font.Size);
  EXPECT_TRUE(t.Font.Style & ui::TFontStyle::Bold);
  EXPECT_EQ(e.RectMsg->AccessibleName(), u"Apagar o arquivo?");
  EXPECT_EQ(e.LabelIcon->AccessibleName(), u"Aviso");
}

// The suggested kind in the platform's suggested colour, the destructive
// one in ColorError, the others as ever; a kind not in the set is ignored,
// and one that is both is drawn destructive.
TEST_F(Looks, SuggestedAndDestructiveKindsTakeTheirColours) {
  struct TRow {
    std::optional<TMsgDlgBtn> Suggested, Destructive;
    TAlphaColor Yes, No, Cancel;
  };
  const TRow rows[] = {
      {mbYes, mbNo, ColorSuggested, ColorError, ColorCustom},
      {mbCancel, std::nullopt, ColorCustom, ColorCustom, ColorSuggested},
      {mbHelp, mbClose, ColorCustom, ColorCustom, ColorCustom},
      {mbYes, mbYes, ColorError, ColorCustom, ColorCustom},
  };
  for (const TRow& row : rows) {
    TovikMessageDlg(u"?", mtWarning, {mbYes, mbNo, mbCancel},
                    {.Suggested = row.Suggested, .Destructive = row.Destructive});
    const auto buttons = Buttons(CurrentDialog());  // Cancelar, Não, Sim
    EXPECT_EQ(FillOf(buttons[2]), row.Yes);
    EXPECT_EQ(FillOf(buttons[1]), row.No);
    EXPECT_EQ(FillOf(buttons[0]), row.Cancel);
    CloseAll();
  }
}

// With keyboard answers on, the focus starts on the suggested kind and
// Enter presses it; without one, on the rightmost as ever.
TEST_F(Looks, TheSuggestedKindTakesTheFocusFirst) {
  DialogOptions().KeyboardAnswers = true;
  TovikMessageDlg(u"?", mtConfirmation, {mbYes, mbNo, mbCancel}, {.Suggested = mbNo}, Record());
  Host.Advance(0.6);
  const auto buttons = Buttons(CurrentDialog());
  EXPECT_EQ(Form->Focused(), buttons[1]);
  EXPECT_TRUE(buttons[1]->AccessibleStates() & ui::TAccessibleState::Default);
  EXPECT_FALSE(buttons[2]->AccessibleStates() & ui::TAccessibleState::Default);
  Host.PressKey(*Form, ui::vk::Return);
  EXPECT_EQ(Answers, (std::vector<TModalResult>{7}));
  Host.Advance(0.6);
  TovikMessageDlg(u"?", mtConfirmation, {mbYes, mbNo, mbCancel}, {.Suggested = mbHelp}, Record());
  Host.Advance(0.6);
  EXPECT_EQ(Form->Focused(), Buttons(CurrentDialog())[2]);
}

// ---------------------------------------------------------------- UTF-8

TEST_F(Looks, Utf8TextsAreConvertedOnceAndMalformedOnesShowAsReplacements) {
  struct TRow {
    std::u16string Expected;
    std::function<void()> Call;
  };
  const std::string owned = "N\xC3\xA3o h\xC3\xA1 espa\xC3\xA7o";
  const TRow rows[] = {
      {u"N\u00E3o h\u00E1 espa\u00E7o", [&] { TovikMessageDlg(owned, mtError, {mbOK}); }},
      {u"N\u00E3o h\u00E1 espa\u00E7o", [] { TovikMessageDlg(u8"Não há espaço", mtError, {mbOK}); }},
      {u"N\u00E3o h\u00E1 espa\u00E7o", [] { TovikMessageDlg(std::u8string(u8"Não há espaço"), mtError, {mbOK}); }},
      {u"\u00C9 \U0001F600", [] { TovikMessageDlg("\xC3\x89 \xF0\x9F\x98\x80", mtError, {mbOK}); }},
      // A lone lead byte, a stray continuation, an overlong slash, a
      // surrogate, a cut sequence at the end.
      {u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFD",
       [] { TovikMessageDlg("a\xC3" "b\x80" "c\xC0\xAF" "d\xED\xA0\x80" "e\xE2\x82", mtError, {mbOK}); }},
      {u"T\u00EDtulo?", [] { TovikMessageDlg("T\xC3\xADtulo?", mtError, {mbOK}, TDialogRequest{}); }},
  };
  for (const TRow& row : rows) {
    row.Call();
    auto dialog = CurrentDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Elements().LabelMensagem->Text(), row.Expected) << Narrow(row.Expected);
    EXPECT_EQ(dialog->Elements().RectMsg->AccessibleDescription(), row.Expected);
    CloseAll();
  }
  // The request's heading and captions too.
  TovikMessageDlg("?", mtError, {mbYes}, {.Heading = u8"Atenção", .Captions = {{mbYes, "\xFF" "Ok"}}});
  EXPECT_EQ(CurrentDialog()->Elements().LabelTitulo->Text(), u"Aten\u00E7\u00E3o");
  EXPECT_EQ(Caption(Buttons(CurrentDialog()).front()), u"\uFFFDOk");
}

// ---------------------------------------------------------------- themes

TEST(Themes, TheLightThemeIsTheCardAsItAlwaysWasAndTheDarkOneMeetsAA) {
  const TDialogColors light = ThemeColors(TDialogTheme::Light);
  EXPECT_EQ(light.Card, 0xFFFFFFFFu);
  EXPECT_EQ(light.Message, 0xFF848484u);
  EXPECT_EQ(light.Button, ColorCustom);
  EXPECT_EQ(light.Caption, 0xFFFFFFFFu);
  EXPECT_EQ(light.Destructive, ColorError);
  EXPECT_EQ(light.Suggested, ColorSuggested);
  const TDialogColors dark = ThemeColors(TDialogTheme::Dark);
  // WCAG 2.1 AA: 4.5:1 for the message and the heading, 3:1 for captions on
  // their buttons.
  EXPECT_GE(Contrast(dark.Message, dark.Card), 4.5);
  EXPECT_GE(Contrast(dark.Heading, dark.Card), 4.5);
  for (const TDialogColors& c : {light, dark})
    for (const TAlphaColor button : {c.Button, c.Suggested, c.Destructive})
      EXPECT_GE(Contrast(c.Caption, button), 3.0) << std::hex << button;
  // The figures the header documents.
  struct TFigure {
    TAlphaColor Text, Background;
    double Ratio;
  };
  const TFigure figures[] = {
      {dark.Message, dark.Card, 7.54},      {dark.Heading, dark.Card, 12.65},
      {light.Message, light.Card, 3.74},    {light.Heading, light.Card, 12.63},
      {0xFFFFFFFF, ColorCustom, 3.98},      {0xFFFFFFFF, ColorError, 4.53},
      {0xFFFFFFFF, 0xFF0078D4, 4.53},       {0xFFFFFFFF, 0xFF3584E4, 3.77},
  };
  for (const TFigure& f : figures) EXPECT_NEAR(Contrast(f.Text, f.Background), f.Ratio, 0.005) << std::hex << f.Text;
}

TEST_F(Looks, ADarkDialogTakesTheDarkColours) {
  DialogOptions().Theme = TDialogTheme::Dark;
  TovikMessageDlg(u"?", mtWarning, {mbYes, mbNo}, {.Heading = "?", .Destructive = mbYes});
  const TDialogElements e = CurrentDialog()->Elements();
  const TDialogColors dark = ThemeColors(TDialogTheme::Dark);
  EXPECT_EQ(e.RectMsg->Fill().Color, dark.Card);
  EXPECT_EQ(e.LabelMensagem->ResolvedTextSettings().FontColor, dark.Message);
  EXPECT_EQ(e.LabelTitulo->ResolvedTextSettings().FontColor, dark.Heading);
  const auto buttons = Buttons(CurrentDialog());
  EXPECT_EQ(FillOf(buttons[0]), dark.Button);
  EXPECT_EQ(FillOf(buttons[1]), dark.Destructive);
  EXPECT_EQ(e.LabelBtn1->ResolvedTextSettings().FontColor, dark.Caption);
}

// FollowDesktop: each dialog takes the scheme the desktop has as it is
// made; one already on screen keeps its own.
TEST_F(Looks, FollowDesktopTakesTheSchemeAsEachDialogIsMade) {
  DialogOptions().Theme = TDialogTheme::FollowDesktop;
  auto first = Open(u"?", mtInformation, {mbOK});
  EXPECT_EQ(first->Elements().RectMsg->Fill().Color, 0xFFFFFFFFu);  // no service: light
  auto stub = std::make_shared<StubScheme>();
  ui::TPlatformServices::Current().AddPlatformService<ui::IColorSchemeService>(stub);
  struct TRow {
    ui::TColorScheme Scheme;
    TAlphaColor Card;
  };
  const TRow rows[] = {{ui::TColorScheme::Dark, ThemeColors(TDialogTheme::Dark).Card},
                       {ui::TColorScheme::Light, 0xFFFFFFFF},
                       {ui::TColorScheme::NoPreference, 0xFFFFFFFF},
                       {ui::TColorScheme::Dark, ThemeColors(TDialogTheme::Dark).Card}};
  std::vector<std::pair<TDialogRef, TAlphaColor>> shown;
  for (const TRow& row : rows) {
    stub->Scheme = row.Scheme;
    EXPECT_EQ(ThemeColors(TDialogTheme::FollowDesktop).Card, row.Card);
    shown.emplace_back(Open(u"?", mtInformation, {mbOK}), row.Card);
  }
  stub->Scheme = ui::TColorScheme::Light;
  for (const auto& [dialog, card] : shown) EXPECT_EQ(dialog->Elements().RectMsg->Fill().Color, card);
}
