// Keyboard answers and reduced motion, the module's two opt-in options.
#include <memory>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "ui/core/PlatformServices.h"

using namespace dialog_test;

namespace {

struct Row {
  const char* Name;
  TMsgDlgButtons Buttons;
  std::u16string First;  // the button the focus starts on
  TModalResult Escape;   // what Escape answers, 0 for nothing
};

const TMsgDlgButtons kAll{mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                          mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};

const Row kRows[] = {
    {"one", {mbOK}, u"OK", 1},
    {"two", {mbYes, mbNo}, u"Sim", 7},
    {"three", {mbYes, mbNo, mbCancel}, u"Sim", 2},
    {"twelve", kAll, u"Sim", 2},
    {"lone yes", {mbYes}, u"Sim", 0},
    {"ok beside yes", {mbYes, mbOK}, u"Sim", 0},
    {"close", {mbRetry, mbClose}, u"Novamente", 8},
};

class Keyboard : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    Before = new ui::TButton(Form);
    Before->SetParent(Form);
    Before->SetBounds(10, 10, 80, 30);
    Before->OnClick = [this](ui::TElement*) { ++BeforeClicks; };
    Before->SetFocus();
    DialogOptions().KeyboardAnswers = true;
  }
  void TearDown() override {
    DialogOptions() = TDialogOptions{};
    DialogFixture::TearDown();
  }

  TCloseDialogProc Record() {
    return [this](TModalResult AResult) { Answers.push_back(AResult); };
  }
  std::u16string FocusedCaption() const {
    auto* button = dynamic_cast<ui::TRectangle*>(Form->Focused());
    return button && !button->Children().empty() ? Caption(button) : u"(none)";
  }
  void Press(ui::TKey AKey, ui::TShiftState AShift = 0) {
    Host.PressKey(*Form, AKey, AKey == ui::vk::Space ? u' ' : 0, AShift);
  }

  ui::TButton* Before = nullptr;
  int BeforeClicks = 0;
  std::vector<TModalResult> Answers;
};

}  // namespace

TEST_F(Keyboard, FocusStartsOnTheRightmostAndTabFollowsTheButtonsOnScreen) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.Name);
    auto dialog = Open(u"Teclado", mtConfirmation, row.Buttons, Record());
    const std::vector<ui::TRectangle*> onScreen = Buttons(dialog);
    EXPECT_EQ(FocusedCaption(), row.First);
    EXPECT_EQ(Caption(onScreen.back()), row.First);
    // Tab wraps from the rightmost to the leftmost, then goes right;
    // Shift+Tab walks back.
    for (std::size_t i = 0; i < onScreen.size(); ++i) {
      Press(ui::vk::Tab);
      EXPECT_EQ(Form->Focused(), onScreen[i]) << i;
    }
    for (std::size_t i = onScreen.size() - 1; i-- > 0;) {
      Press(ui::vk::Tab, ui::TShift::Shift);
      EXPECT_EQ(Form->Focused(), onScreen[i]) << i;
    }
    EXPECT_TRUE(Answers.empty());
    ShutdownDialogs();
    Form->ResetFocus();
    Answers.clear();
  }
}

TEST_F(Keyboard, EnterSpaceAndEscapeAnswerOnceEach) {
  for (const Row& row : kRows) {
    struct Key {
      ui::TKey Code;
      int Tabs;  // Tabs first: 1 moves to the leftmost button
    };
    for (const Key key : {Key{ui::vk::Return, 0}, Key{ui::vk::Space, 1}, Key{ui::vk::Escape, 0}}) {
      SCOPED_TRACE(std::string(row.Name) + " key " + std::to_string(key.Code));
      Answers.clear();
      auto dialog = Open(u"Teclado", mtCustom, row.Buttons, Record());
      for (int i = 0; i < key.Tabs; ++i) Press(ui::vk::Tab);
      const std::vector<ui::TRectangle*> onScreen = Buttons(dialog);
      const TModalResult expected = key.Code == ui::vk::Escape ? row.Escape
                                    : key.Tabs                 ? onScreen.front()->Tag()
                                                               : onScreen.back()->Tag();
      Press(key.Code);
      EXPECT_EQ(Answers,
                expected ? std::vector<TModalResult>{expected} : std::vector<TModalResult>{});
      Host.Advance(0.6);
      EXPECT_EQ(LiveDialogCount(), expected ? 0u : 1u);
      ShutdownDialogs();
    }
  }
  EXPECT_EQ(BeforeClicks, 0);
}

TEST_F(Keyboard, FollowUpTakesTheKeyboardAndTheLastOneGivesItBack) {
  TCloseDialogProc followUp = [this](TModalResult AResult) {
    Answers.push_back(AResult);
    TovikMessageDlg(u"Segundo", mtWarning, {mbOK, mbCancel}, Record());
  };
  auto first = Open(u"Primeiro", mtConfirmation, {mbYes, mbNo}, followUp);
  Press(ui::vk::Return);  // "Sim"
  auto second = CurrentDialog();
  ASSERT_NE(second, first);
  EXPECT_EQ(FocusedCaption(), u"OK");
  // The question beneath is out of reach while it fades and after.
  for (int i = 0; i < 3; ++i) {
    Press(ui::vk::Tab);
    EXPECT_TRUE(Form->Focused()->IsChildOf(second->Elements().Layout));
  }
  Host.Advance(0.6);
  EXPECT_EQ(LiveDialogCount(), 1u);
  EXPECT_TRUE(Form->Focused()->IsChildOf(second->Elements().Layout));
  Press(ui::vk::Escape);  // "Cancelar"
  EXPECT_EQ(Answers, (std::vector<TModalResult>{6, 2}));
  Host.Advance(0.6);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(Form->Focused(), Before);
  Press(ui::vk::Return);
  EXPECT_EQ(BeforeClicks, 1);  // the window's own keyboard is back
}

// The program (or the window) destroys the dialog's backdrop or its layer
// while the window stays: the dialog goes at once, and so does the keyboard
// it held, back to the control that had it. A window that goes takes its
// dialog along and leaves the other windows' focus alone.
TEST_F(Keyboard, ADialogThatGoesWithItsElementsGivesTheKeyboardBack) {
  for (const bool backdrop : {true, false}) {
    SCOPED_TRACE(backdrop ? "backdrop" : "layer");
    auto dialog = Open(u"Teclado", mtConfirmation, {mbYes, mbNo}, Record());
    EXPECT_EQ(FocusedCaption(), u"Sim");
    const TDialogElements e = dialog->Elements();
    if (backdrop) delete e.Fundo;
    else delete e.Layout;
    EXPECT_FALSE(dialog);
    EXPECT_EQ(Form->Focused(), Before);
    Press(ui::vk::Return);
    EXPECT_TRUE(Answers.empty());
  }
  EXPECT_EQ(BeforeClicks, 2);

  auto* window = new ui::TForm(nullptr);
  window->SetClientSize(300, 300);
  window->Show();
  Open(u"Outra janela", mtWarning, {mbOK}, Record());
  delete window;
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(Form->Focused(), Before);
}

// With the click guard on, keys answer nothing before the card has begun
// to show either: a key still down from answering the dialog beneath does
// not answer the follow-up unseen. They are taken all the same.
TEST_F(Keyboard, TheClickGuardHoldsForKeysToo) {
  DialogOptions().IgnorePressesUntilShown = true;
  Open(u"Teclado", mtConfirmation, {mbYes, mbNo}, Record());
  Press(ui::vk::Return);
  Host.Advance(0.15);
  Press(ui::vk::Escape);
  EXPECT_TRUE(Answers.empty());
  Host.Advance(0.1);  // the layer's fade has begun
  Press(ui::vk::Return);
  EXPECT_EQ(Answers, std::vector<TModalResult>{6});
  EXPECT_EQ(BeforeClicks, 0);
}

// A key answers a dialog once. Twenty presses of Escape 20 ms apart (a
// bouncing key, an impatient user) run "Cancelar" once, and the dialog
// goes 0.5 s after the first, not after the last; a held Enter's
// auto-repeat answers neither the dialog nor the follow-up it opened.
// Pointer clicks keep their rule: each one answers, closing or not.
TEST_F(Keyboard, AKeyStormOrAHeldKeyAnswersOnce) {
  {
    SCOPED_TRACE("twenty Escapes");
    Open(u"Teclado", mtCustom, {mbYes, mbNo, mbCancel}, Record());
    for (int i = 0; i < 20; ++i) {
      Press(ui::vk::Escape);
      Host.Advance(0.02);
    }
    EXPECT_EQ(Answers, std::vector<TModalResult>{2});
    Host.Advance(0.101);  // 0.5 s after the first
    EXPECT_EQ(LiveDialogCount(), 0u);
  }
  {
    SCOPED_TRACE("a held Enter");
    Answers.clear();
    TCloseDialogProc followUp = [this](TModalResult AResult) {
      Answers.push_back(AResult);
      TovikMessageDlg(u"Segundo", mtWarning, {mbOK}, Record());
    };
    auto first = Open(u"Primeiro", mtConfirmation, {mbYes, mbNo}, followUp);
    Host.KeyDown(*Form, ui::vk::Return);
    for (int i = 0; i < 30; ++i) {
      Host.Advance(0.033);
      Host.KeyDown(*Form, ui::vk::Return, 0, ui::TShift::Repeat);
    }
    Host.KeyUp(*Form, ui::vk::Return);
    EXPECT_EQ(Answers, std::vector<TModalResult>{6});  // the question's "Sim" only
    EXPECT_FALSE(first);
    ASSERT_EQ(LiveDialogCount(), 1u);
    Press(ui::vk::Return);  // a press of its own answers the follow-up
    EXPECT_EQ(Answers, (std::vector<TModalResult>{6, 1}));
  }
  {
    SCOPED_TRACE("clicks while closing");
    Host.Advance(0.6);
    Answers.clear();
    auto dialog = Open(u"Teclado", mtConfirmation, {mbYes, mbNo}, Record());
    Press(ui::vk::Return);
    const std::vector<ui::TRectangle*> buttons = Buttons(dialog);
    Host.Advance(0.25);
    ClickAt(buttons.front());                       // "Não", by the pointer
    ui::DoAccessibleAction(*buttons.back(), 0);     // "Sim", by a screen reader
    Press(ui::vk::Escape);                          // no more keys
    EXPECT_EQ(Answers, (std::vector<TModalResult>{6, 7, 6}));
  }
  EXPECT_EQ(BeforeClicks, 0);
}

TEST_F(Keyboard, AccessibleStatesShowTheKeyboardAnswers) {
  auto dialog = Open(u"Teclado", mtConfirmation, {mbYes, mbNo}, Record());
  const std::vector<ui::TRectangle*> onScreen = Buttons(dialog);
  using namespace ui::TAccessibleState;
  EXPECT_EQ(onScreen[0]->AccessibleStates(), Showing | Visible | Enabled | Focusable);
  EXPECT_EQ(onScreen[1]->AccessibleStates(),
            Showing | Visible | Enabled | Focusable | Focused | Default);
}

TEST_F(Keyboard, WithTheOptionOffKeysReachNothing) {
  using namespace ui::TAccessibleState;
  DialogOptions().KeyboardAnswers = false;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.Name);
    auto dialog = Open(u"Sem teclado", mtCustom, row.Buttons, Record());
    for (const ui::TKey key : {ui::vk::Tab, ui::vk::Return, ui::vk::Space, ui::vk::Escape}) {
      Press(key);
      Press(key, ui::TShift::Shift);
      EXPECT_EQ(Form->Focused(), dialog->Elements().LabelMensagem);
    }
    for (const ui::TRectangle* b : Buttons(dialog)) {
      EXPECT_FALSE(b->CanFocus());
      EXPECT_EQ(b->AccessibleStates() & (Focusable | Default), 0);
    }
    Host.Advance(0.6);
    EXPECT_TRUE(Answers.empty());
    EXPECT_EQ(LiveDialogCount(), 1u);
    ShutdownDialogs();
  }
  EXPECT_EQ(BeforeClicks, 0);
}

// ------------------------------------------------------------------ motion

namespace {

struct FakeDesktop : ui::IMotionPreferenceService {
  bool Reduced = false;
  int Asked = 0;
  bool ReducedMotion() override {
    ++Asked;
    return Reduced;
  }
};

class Motion : public DialogFixture {
 protected:
  void TearDown() override {
    DialogOptions() = TDialogOptions{};
    ui::TPlatformServices::Current().RemovePlatformService<ui::IMotionPreferenceService>();
    DialogFixture::TearDown();
  }
};

}  // namespace

TEST_F(Motion, ReducedMotionShowsTheIconAtFullSizeAndKeepsTheFades) {
  struct Case {
    const char* Name;
    TReducedMotion Option;
    int Desktop;  // -1 no service, 0 animations on, 1 reduced
    bool Grows;
  };
  const Case cases[] = {
      {"off", TReducedMotion::Off, 1, true},
      {"on", TReducedMotion::On, 0, false},
      {"desktop reduced", TReducedMotion::FollowDesktop, 1, false},
      {"desktop animated", TReducedMotion::FollowDesktop, 0, true},
      {"no desktop preference", TReducedMotion::FollowDesktop, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->Reduced = c.Desktop == 1;
    if (c.Desktop >= 0)
      ui::TPlatformServices::Current().AddPlatformService<ui::IMotionPreferenceService>(desktop);
    DialogOptions().ReducedMotion = c.Option;
    const double start = Host.Now();
    const TDialogElements e = Open(u"Movimento", mtInformation, {mbOK})->Elements();
    Host.Advance(0.1);
    EXPECT_NEAR(e.LabelIcon->Width(), c.Grows ? 110 / 256.0f : 110, 1e-3);
    EXPECT_NEAR(e.LabelIcon->Height(), c.Grows ? 110 / 256.0f : 110, 1e-3);
    EXPECT_NEAR(e.Fundo->Opacity(), 0.14f, 2e-3);
    Host.Advance(start + 0.45 - Host.Now());
    EXPECT_NEAR(e.Layout->Opacity(), 0.25f / 0.3f, 2e-3);
    EXPECT_EQ(desktop->Asked, c.Option == TReducedMotion::FollowDesktop && c.Desktop >= 0 ? 1 : 0);
    ShutdownDialogs();
    ui::TPlatformServices::Current().RemovePlatformService<ui::IMotionPreferenceService>();
  }
}

TEST_F(Motion, ShowAgainWithReducedMotionStopsAGrowthUnderWay) {
  auto dialog = Open(u"Primeiro", mtError, {mbOK});
  Host.Advance(0.2);
  DialogOptions().ReducedMotion = TReducedMotion::On;
  dialog->Show(u"De novo");
  const TDialogElements e = dialog->Elements();
  EXPECT_FALSE(e.AnimIconeH->Running());
  EXPECT_FALSE(e.AnimIconeW->Running());
  Host.Advance(0.6);
  EXPECT_EQ(e.LabelIcon->Width(), 110);
  EXPECT_EQ(e.LabelIcon->Height(), 110);
}
