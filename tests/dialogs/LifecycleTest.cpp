#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "ui/core/Accessibility.h"
#include "ui/core/PlatformServices.h"

using namespace dialog_test;
using ui::TElement;
using ui::TWeakRef;

namespace {

// Records every answer; its counted state shows whether a dialog still
// holds the callable.
struct Answers {
  std::shared_ptr<std::vector<TModalResult>> Log = std::make_shared<std::vector<TModalResult>>();
  TCloseDialogProc Proc() {
    return [log = Log](TModalResult r) { log->push_back(r); };
  }
  const std::vector<TModalResult>& operator*() const { return *Log; }
  const std::vector<TModalResult>* operator->() const { return Log.get(); }
};

struct Sample {
  double Time;  // since the start of the sequence
  float Backdrop;
  float Layer;
};

class DialogLifecycle : public DialogFixture {
 protected:
  // Advances to each sample time and compares the two opacities.
  void ExpectOpacities(const TDialogElements& AElements, std::initializer_list<Sample> ASamples,
                       double AStart) {
    for (const Sample& s : ASamples) {
      Host.Advance(AStart + s.Time - Host.Now());
      SCOPED_TRACE(s.Time);
      EXPECT_NEAR(AElements.Fundo->Opacity(), s.Backdrop, 2e-3);
      EXPECT_NEAR(AElements.Layout->Opacity(), s.Layer, 2e-3);
    }
  }
  std::size_t FormChildren() const { return Form->Children().size(); }
};

}  // namespace

TEST_F(DialogLifecycle, OpeningFollowsItsTimetable) {
  const std::size_t before = FormChildren();
  auto dialog = Open(u"Olá", mtWarning, {mbOK});
  const TDialogElements e = dialog->Elements();

  // Right after the call: visible but transparent, message already in,
  // icon collapsed, backdrop and layer frontmost, in that order.
  EXPECT_EQ(FormChildren(), before + 2);
  EXPECT_EQ(Form->Children().end()[-2], e.Fundo);
  EXPECT_EQ(Form->Children().end()[-1], e.Layout);
  EXPECT_TRUE(e.Fundo->Visible());
  EXPECT_TRUE(e.Layout->Visible());
  EXPECT_EQ(e.Fundo->Opacity(), 0);
  EXPECT_EQ(e.Layout->Opacity(), 0);
  EXPECT_EQ(e.LabelMensagem->Text(), u"Olá");  // the placeholder is never seen
  EXPECT_EQ(e.LabelIcon->Width(), 0);
  EXPECT_EQ(e.LabelIcon->Height(), 0);
  EXPECT_EQ(CurrentDialog(), dialog);

  struct Row {
    double Time;
    float Backdrop, Layer, Icon;
  };
  const Row rows[] = {
      {0.1, 0.14f, 0, 110 / 256.0f},
      {0.2, 0.28f, 0, 110 / 64.0f},  // ~1.7
      {0.45, 0.63f, 0.25f / 0.3f, 55},  // layer ~0.83
      {0.5, 0.7f, 1, 110},
      {1.5, 0.7f, 1, 110},
  };
  for (const Row& r : rows) {
    Host.Advance(r.Time - Host.Now());
    SCOPED_TRACE(r.Time);
    EXPECT_NEAR(e.Fundo->Opacity(), r.Backdrop, 1e-3);
    EXPECT_NEAR(e.Layout->Opacity(), r.Layer, 1e-3);
    EXPECT_NEAR(e.LabelIcon->Height(), r.Icon, 1e-2);
    EXPECT_NEAR(e.LabelIcon->Width(), r.Icon, 1e-2);
    // The icon grows from the centre of its band.
    EXPECT_NEAR(e.LabelIcon->X() + e.LabelIcon->Width() / 2, 140, 1e-3);
    EXPECT_NEAR(e.LabelIcon->Y() + e.LabelIcon->Height() / 2, 55, 1e-3);
  }
  EXPECT_FALSE(ui::AnimationTimer().HasRunning());
}

TEST_F(DialogLifecycle, ClickAnswersThenFadesOutAndDisposesAtHalfASecond) {
  Answers answers;
  const std::size_t before = FormChildren();
  auto dialog = Open(u"Pergunta", mtConfirmation, {mbYes, mbNo}, answers.Proc());
  Host.Advance(0.6);
  const TDialogElements e = dialog->Elements();
  TWeakRef<ui::TRectangle> backdrop(e.Fundo);
  TWeakRef<ui::TLayout> layer(e.Layout);
  TWeakRef<ui::TLabel> message(e.LabelMensagem);
  EXPECT_EQ(answers.Log.use_count(), 2);  // the dialog holds the callable

  ClickAt(Buttons(dialog)[1]);  // "Sim", the rightmost
  EXPECT_EQ(*answers, std::vector<TModalResult>{6});  // at once, before any fade
  const double clicked = Host.Now();

  // For 0.2 s nothing changes; then the layer fades linearly and the
  // backdrop along a circular ease-in (slow at first).
  ExpectOpacities(e,
                  {{0.0, 0.7f, 1},
                   {0.1, 0.7f, 1},
                   {0.2, 0.7f, 1},
                   {0.35, 0.7f * std::sqrt(0.75f), 0.5f},  // ~0.61
                   {0.45, 0.7f * std::sqrt(1 - (0.25f / 0.3f) * (0.25f / 0.3f)), 1 - 0.25f / 0.3f}},
                  clicked);
  Host.Advance(clicked + 0.49 - Host.Now());
  EXPECT_TRUE(backdrop);
  EXPECT_EQ(LiveDialogCount(), 1u);

  Host.Advance(0.01);  // 0.5 s: the backdrop fade finishes
  EXPECT_FALSE(backdrop);
  EXPECT_FALSE(layer);
  EXPECT_FALSE(message);  // owned by the window, but it went with the card
  EXPECT_EQ(FormChildren(), before);
  EXPECT_EQ(CurrentDialog(), nullptr);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(answers.Log.use_count(), 1);  // the dialog let go of the callable
  EXPECT_FALSE(ui::AnimationTimer().HasRunning());
  EXPECT_EQ(*answers, std::vector<TModalResult>{6});
}

TEST_F(DialogLifecycle, ReClickWhileClosingAnswersAgainAndRestartsBothFades) {
  Answers answers;
  auto dialog = Open(u"Pergunta", mtConfirmation, {mbYes, mbNo, mbCancel}, answers.Proc());
  Host.Advance(0.6);
  const TDialogElements e = dialog->Elements();
  TWeakRef<ui::TRectangle> backdrop(e.Fundo);
  const auto buttons = Buttons(dialog);  // Cancelar, Não, Sim

  ClickAt(buttons[2]);
  const double first = Host.Now();
  Host.Advance(0.3);  // 0.1 s into both fades
  const float backdropThen = e.Fundo->Opacity();
  const float layerThen = e.Layout->Opacity();
  EXPECT_LT(backdropThen, 0.7f);
  EXPECT_NEAR(layerThen, 2.0f / 3, 2e-3);

  ClickAt(buttons[1]);  // a further click, another button
  const double second = Host.Now();
  EXPECT_EQ(*answers, (std::vector<TModalResult>{6, 7}));

  // The restarted fades wait their delay, then begin again from 0.7 and 1.
  ExpectOpacities(e, {{0.1, backdropThen, layerThen}, {0.2, 0.7f, 1}, {0.35, 0.7f * std::sqrt(0.75f), 0.5f}},
                  second);
  Host.Advance(first + 0.5 - Host.Now());
  EXPECT_TRUE(backdrop);  // not disposed 0.5 s after the first click
  Host.Advance(second + 0.49 - Host.Now());
  EXPECT_TRUE(backdrop);
  Host.Advance(0.01);
  EXPECT_FALSE(backdrop);  // 0.5 s after the last one, once
  EXPECT_EQ(LiveDialogCount(), 0u);
  Host.Advance(1);
  EXPECT_EQ(*answers, (std::vector<TModalResult>{6, 7}));
}

// A click while both opening fades still run: at disposal the backdrop fade
// finishes first and destroys the layer fade, which is due in the same tick.
TEST_F(DialogLifecycle, ClickDuringTheOpeningDisposesOnceWhenBothFadesEndTogether) {
  Answers answers;
  auto dialog = Open(u"Rápido", mtInformation, {mbOK}, answers.Proc());
  Host.Advance(0.1);
  TWeakRef<ui::TRectangle> backdrop(dialog->Elements().Fundo);
  ClickAt(Buttons(dialog)[0]);
  const double clicked = Host.Now();
  Host.Advance(clicked + 0.49 - Host.Now());
  EXPECT_TRUE(backdrop);
  Host.Advance(0.01);
  EXPECT_FALSE(backdrop);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_FALSE(ui::AnimationTimer().HasRunning());
  EXPECT_EQ(*answers, std::vector<TModalResult>{1});
}

TEST_F(DialogLifecycle, PressedButtonIsDimmedUntilReleased) {
  Answers answers;
  auto dialog = Open(u"Pressione", mtCustom, {mbOK, mbCancel}, answers.Proc());
  Host.Advance(0.6);
  auto* ok = Buttons(dialog)[1];
  const ui::TPointF p = Centre(ok);

  Host.MouseDown(*Form, p.X, p.Y);
  EXPECT_FLOAT_EQ(ok->Opacity(), 0.8f);
  Host.Advance(2);  // held
  EXPECT_FLOAT_EQ(ok->Opacity(), 0.8f);
  // Released elsewhere: the look comes back, but it is no click.
  Host.MouseMove(*Form, 5, 5);
  Host.MouseUp(*Form, 5, 5);
  EXPECT_FLOAT_EQ(ok->Opacity(), 1);
  EXPECT_TRUE(answers->empty());

  // Any pointer button dims it; only the primary one clicks.
  Host.MouseDown(*Form, p.X, p.Y, ui::TMouseButton::Right);
  EXPECT_FLOAT_EQ(ok->Opacity(), 0.8f);
  Host.MouseUp(*Form, p.X, p.Y, ui::TMouseButton::Right);
  EXPECT_FLOAT_EQ(ok->Opacity(), 1);
  EXPECT_TRUE(answers->empty());

  // A press on the caption lands on the button.
  Host.Click(*Form, p.X, p.Y);
  EXPECT_EQ(*answers, std::vector<TModalResult>{1});
  EXPECT_FLOAT_EQ(ok->Opacity(), 1);
}

TEST_F(DialogLifecycle, ASecondPointerButtonDuringTheClickKeepsTheAnswer) {
  Answers answers;
  auto dialog = Open(u"Dois botões", mtCustom, {mbOK}, answers.Proc());
  Host.Advance(0.6);
  auto* ok = Buttons(dialog)[0];
  const ui::TPointF p = Centre(ok);
  Host.MouseDown(*Form, p.X, p.Y);
  Host.Click(*Form, p.X, p.Y, ui::TMouseButton::Right);
  EXPECT_TRUE(answers->empty());
  EXPECT_FLOAT_EQ(ok->Opacity(), 0.8f);  // still held
  Host.MouseUp(*Form, p.X, p.Y);
  EXPECT_EQ(*answers, std::vector<TModalResult>{1});
  EXPECT_FLOAT_EQ(ok->Opacity(), 1);
}

// A double click on "Sim": the second click lands on the follow-up's "OK",
// opening under the pointer and still fully transparent. By default it
// answers the follow-up, as every click counts; with the guard on, the
// follow-up takes presses only once its card has begun to show.
TEST_F(DialogLifecycle, TheClickGuardKeepsADoubleClickFromAnsweringTheFollowUp) {
  for (bool guard : {false, true}) {
    SCOPED_TRACE(guard ? "guard on" : "guard off");
    DialogOptions().IgnorePressesUntilShown = guard;
    Answers followAnswers;
    auto question = Open(u"Continuar?", mtConfirmation, {mbYes, mbNo}, [&](TModalResult r) {
      if (r == ButtonModalResult(mbYes)) TovikMessageDlg(u"Feito", mtInformation, {mbOK}, followAnswers.Proc());
    });
    Host.Advance(0.6);
    const ui::TPointF sim = Centre(Buttons(question)[1]);
    Host.Click(*Form, sim.X, sim.Y);
    const TDialogRef followUp = CurrentDialog();
    ui::TRectangle* ok = Buttons(followUp)[0];
    ASSERT_EQ(Form->ObjectAtPoint(sim), ok);
    Host.Advance(0.1);
    Host.MouseDown(*Form, sim.X, sim.Y);
    EXPECT_FLOAT_EQ(ok->Opacity(), guard ? 1 : 0.8f);
    Host.MouseUp(*Form, sim.X, sim.Y);
    EXPECT_EQ(followAnswers->size(), guard ? 0u : 1u);
    if (guard) {
      // Pressed unseen, released once it shows: still no click.
      Host.MouseDown(*Form, sim.X, sim.Y);
      Host.Advance(0.15);
      ASSERT_TRUE(followUp);
      ASSERT_GT(followUp->Elements().Layout->Opacity(), 0);
      Host.MouseUp(*Form, sim.X, sim.Y);
      EXPECT_TRUE(followAnswers->empty());
      // Once it shows, presses count.
      Host.Click(*Form, sim.X, sim.Y);
      EXPECT_EQ(*followAnswers, std::vector<TModalResult>{1});
    }
    Host.Advance(1);
    EXPECT_EQ(LiveDialogCount(), 0u);
  }
}

TEST_F(DialogLifecycle, PressesOnTheCardAndBackdropDoNothing) {
  Answers answers;
  auto dialog = Open(u"Só botões", mtCustom, {mbOK}, answers.Proc());
  Host.Advance(0.6);
  Host.Click(*Form, 5, 5);      // backdrop
  Host.Click(*Form, 171, 200);  // card, over the message
  Host.Advance(1);
  EXPECT_TRUE(answers->empty());
  EXPECT_EQ(CurrentDialog(), dialog);
  EXPECT_FLOAT_EQ(dialog->Elements().Fundo->Opacity(), 0.7f);
}

TEST_F(DialogLifecycle, WithoutACallableAClickJustCloses) {
  auto dialog = Open(u"Aviso", mtWarning, {mbOK});
  Host.Advance(0.6);
  ClickAt(Buttons(dialog)[0]);
  Host.Advance(0.5);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(CurrentDialog(), nullptr);
}

TEST_F(DialogLifecycle, FollowUpFromTheCallableOpensOnTopWhileTheFirstFades) {
  Answers followAnswers;
  TDialogRef followUp;
  auto first = Open(u"Continuar?", mtConfirmation, {mbYes, mbNo}, [&](TModalResult r) {
    if (r == ButtonModalResult(mbYes)) {
      TovikMessageDlg(u"Feito", mtInformation, {mbOK}, followAnswers.Proc());
      followUp = CurrentDialog();
    }
  });
  Host.Advance(0.6);
  const TDialogElements a = first->Elements();
  TWeakRef<ui::TRectangle> firstBackdrop(a.Fundo);
  ClickAt(Buttons(first)[1]);  // "Sim"
  ASSERT_NE(followUp, nullptr);
  ASSERT_NE(followUp, first);
  EXPECT_EQ(CurrentDialog(), followUp);
  EXPECT_EQ(LiveDialogCount(), 2u);
  const TDialogElements b = followUp->Elements();

  // The follow-up's backdrop and layer lie above the fading dialog.
  const auto& children = Form->Children();
  ASSERT_GE(children.size(), 4u);
  EXPECT_EQ(children.end()[-4], a.Fundo);
  EXPECT_EQ(children.end()[-3], a.Layout);
  EXPECT_EQ(children.end()[-2], b.Fundo);
  EXPECT_EQ(children.end()[-1], b.Layout);

  const double clicked = Host.Now();
  Host.Advance(0.45);
  EXPECT_NEAR(b.Fundo->Opacity(), 0.63f, 1e-3);  // opening on its own clock
  EXPECT_NEAR(b.Layout->Opacity(), 0.25f / 0.3f, 1e-3);
  EXPECT_NEAR(b.LabelIcon->Width(), 55, 1e-2);
  EXPECT_NEAR(a.Layout->Opacity(), 1 - 0.25f / 0.3f, 1e-3);
  Host.Advance(clicked + 0.5 - Host.Now());
  EXPECT_FALSE(firstBackdrop);
  EXPECT_EQ(CurrentDialog(), followUp);  // the old one's disposal leaves it
  EXPECT_EQ(LiveDialogCount(), 1u);

  Host.Advance(0.5);
  ClickAt(Buttons(followUp)[0]);
  EXPECT_EQ(*followAnswers, std::vector<TModalResult>{1});
  Host.Advance(0.5);
  EXPECT_EQ(CurrentDialog(), nullptr);
  EXPECT_EQ(LiveDialogCount(), 0u);
}

TEST_F(DialogLifecycle, CallableMayOpenSeveralDialogsAndEachStacksOnTop) {
  auto first = Open(u"Um", mtCustom, {mbOK}, [](TModalResult) {
    TovikMessageDlg(u"Dois", mtCustom, {mbOK});
    TovikMessageDlg(u"Três", mtCustom, {mbOK});
  });
  Host.Advance(0.6);
  ClickAt(Buttons(first)[0]);
  EXPECT_EQ(LiveDialogCount(), 3u);
  EXPECT_EQ(CurrentDialog()->Elements().LabelMensagem->Text(), u"Três");
  EXPECT_EQ(Form->Children().back(), CurrentDialog()->Elements().Layout);
  Host.Advance(0.5);
  EXPECT_EQ(LiveDialogCount(), 2u);
}

// Controls the program puts into the window while dialogs are shown go
// beneath them, whether added, re-added or brought to the front; the
// dialogs keep their own order, the newest on top.
TEST_F(DialogLifecycle, ControlsAddedLaterStayBeneathTheShownDialogs) {
  Answers answers;
  auto first = Open(u"Primeiro", mtCustom, {mbOK});
  auto second = Open(u"Segundo", mtCustom, {mbOK}, answers.Proc());
  Host.Advance(0.6);
  const TDialogElements a = first->Elements(), b = second->Elements();
  int clicks = 0;
  auto* late = new ui::TButton(Form);
  late->SetParent(Form);
  late->SetBounds(0, 0, 343, 552);
  late->OnClick = [&](TElement*) { ++clicks; };
  auto* raised = new ui::TRectangle(Form);
  raised->SetParent(Form);
  raised->BringToFront();
  late->SetParent(nullptr);
  late->SetParent(Form);

  const auto& children = Form->Children();
  ASSERT_GE(children.size(), 6u);
  EXPECT_EQ(children.end()[-4], a.Fundo);
  EXPECT_EQ(children.end()[-3], a.Layout);
  EXPECT_EQ(children.end()[-2], b.Fundo);
  EXPECT_EQ(children.end()[-1], b.Layout);
  ClickAt(Buttons(second)[0]);
  EXPECT_EQ(*answers, std::vector<TModalResult>{1});
  EXPECT_EQ(clicks, 0);

  // Disposed, the dialogs leave the window to the program's controls.
  Host.Advance(0.5);
  Host.Click(*Form, 5, 5);
  EXPECT_EQ(clicks, 0);  // the first dialog still covers it
  ClickAt(Buttons(first)[0]);
  Host.Advance(0.5);
  EXPECT_EQ(children.back(), late);
  Host.Click(*Form, 5, 5);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DialogLifecycle, WithoutAnActiveWindowNothingHappens) {
  auto earlier = Open(u"Antes", mtCustom, {});
  Host.SetActiveForm(nullptr);
  ASSERT_EQ(ui::Screen().ActiveForm(), nullptr);
  const std::size_t before = FormChildren();
  Answers answers;
  TovikMessageDlg(u"Nada", mtWarning, {mbOK}, answers.Proc());
  EXPECT_EQ(FormChildren(), before);
  EXPECT_EQ(CurrentDialog(), earlier);
  EXPECT_EQ(LiveDialogCount(), 1u);
  EXPECT_EQ(answers.Log.use_count(), 1);  // not even kept
  Host.Advance(1);
  EXPECT_TRUE(answers->empty());
}

TEST_F(DialogLifecycle, ShowAgainReplaysTheOpening) {
  auto dialog = Open(u"Primeira", mtInformation, {mbOK});
  Host.Advance(0.8);
  const TDialogElements e = dialog->Elements();
  dialog->Show(u"Segunda");
  EXPECT_EQ(e.Fundo->Opacity(), 0);
  EXPECT_EQ(e.Layout->Opacity(), 0);
  EXPECT_EQ(e.LabelIcon->Width(), 0);
  EXPECT_EQ(e.LabelMensagem->Text(), u"Segunda");
  Host.Advance(0.45);
  EXPECT_NEAR(e.Fundo->Opacity(), 0.63f, 1e-3);
  EXPECT_NEAR(e.Layout->Opacity(), 0.25f / 0.3f, 1e-3);
  EXPECT_NEAR(e.LabelIcon->Height(), 55, 1e-2);
  Host.Advance(0.05);
  EXPECT_NEAR(e.Fundo->Opacity(), 0.7f, 1e-6);
  EXPECT_EQ(e.Layout->Opacity(), 1);
  EXPECT_EQ(LiveDialogCount(), 1u);
}

// Show on a closing dialog replays the close its fades are set up for, not
// the opening: nothing shows for 0.2 s, then it fades out from 0.7 and 1
// and is freed 0.5 s after the Show, its callable not called again.
TEST_F(DialogLifecycle, ShowOnAClosingDialogReplaysTheClose) {
  Answers answers;
  auto dialog = Open(u"Primeira", mtInformation, {mbOK}, answers.Proc());
  Host.Advance(0.6);
  const TDialogElements e = dialog->Elements();
  ClickAt(Buttons(dialog)[0]);
  Host.Advance(0.1);
  dialog->Show(u"Segunda");
  const double shown = Host.Now();
  EXPECT_EQ(e.LabelMensagem->Text(), u"Segunda");
  ExpectOpacities(e,
                  {{0.0, 0, 0},
                   {0.19, 0, 0},
                   {0.35, 0.7f * std::sqrt(0.75f), 0.5f},
                   {0.49, 0.7f * std::sqrt(1 - (0.29f / 0.3f) * (0.29f / 0.3f)), 1 - 0.29f / 0.3f}},
                  shown);
  EXPECT_TRUE(dialog);
  Host.Advance(shown + 0.5 - Host.Now());
  EXPECT_FALSE(dialog);
  EXPECT_EQ(*answers, std::vector<TModalResult>{1});
}

TEST_F(DialogLifecycle, ThrowingCallableIsReportedAndTheDialogStaysAsItWas) {
  std::vector<std::string> reported;
  ui::Application().OnException = [&](const std::string& m) { reported.push_back(m); };
  int calls = 0;
  auto dialog = Open(u"Erro", mtError, {mbOK}, [&](TModalResult) {
    if (++calls == 1) throw std::runtime_error("callable failed");
  });
  Host.Advance(0.6);
  const TDialogElements e = dialog->Elements();
  ClickAt(Buttons(dialog)[0]);
  EXPECT_EQ(reported, std::vector<std::string>{"callable failed"});
  Host.Advance(1);
  EXPECT_FLOAT_EQ(e.Fundo->Opacity(), 0.7f);  // no close sequence began
  EXPECT_EQ(e.Layout->Opacity(), 1);
  EXPECT_EQ(CurrentDialog(), dialog);

  ClickAt(Buttons(dialog)[0]);  // answered again, this time it closes
  Host.Advance(0.5);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(LiveDialogCount(), 0u);
}

// A window that goes takes its dialogs with it, whatever state they are
// in: each is freed as its elements go, releasing its callable, and no
// reference to it or its elements is left pointing anywhere.
TEST_F(DialogLifecycle, ClosedWindowsTakeTheirDialogsAndCallablesWithThem) {
  Answers answers;
  std::vector<TDialogRef> dialogs;
  std::vector<TDialogElements> elements;
  int currentKept = 0;
  for (int i = 0; i < 1000; ++i) {
    auto* window = new ui::TForm(nullptr);
    window->SetClientSize(200 + static_cast<float>(i % 300), 300);
    window->Show();
    ASSERT_EQ(ui::Screen().ActiveForm(), window);
    // Without buttons, opening, open, closing: every state a window may
    // leave a dialog in.
    TovikMessageDlg(u"Janela", mtWarning, i % 4 == 0 ? TMsgDlgButtons{} : TMsgDlgButtons{mbOK},
                    answers.Proc());
    const TDialogRef dialog = CurrentDialog();
    Host.Advance(0.1 * (i % 4));
    if (i % 4 == 3) {
      const ui::TPointF p = Centre(dialog->Elements().RectBtn1);
      Host.Click(*window, p.X, p.Y);
    }
    dialogs.push_back(dialog);
    elements.push_back(dialog->Elements());
    if (i % 2) {
      window->OnClose = [](TElement*, ui::TCloseAction& AAction) { AAction = ui::TCloseAction::Free; };
      window->Close();
    } else {
      delete window;
    }
    if (CurrentDialog()) ++currentKept;
  }
  EXPECT_EQ(currentKept, 0);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(answers.Log.use_count(), 1);  // no callable is held
  EXPECT_EQ(answers->size(), 250u);       // the closing ones had answered
  // No way is left to reach a dialog's Elements(), and the elements read
  // earlier read as gone.
  std::size_t reachable = 0;
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    if (dialogs[i]) ++reachable;
    const TDialogElements& e = elements[i];
    for (ui::TElement* element : std::initializer_list<ui::TElement*>{
             e.Layout, e.LayoutBtn, e.LayoutIcone, e.Fundo, e.RectMsg, e.RectBtn1, e.LabelMensagem,
             e.LabelBtn1, e.LabelIcon, e.AnimIconeH, e.AnimIconeW, e.AnimacaoFundo, e.AnimacaoLayout})
      if (element) ++reachable;
  }
  EXPECT_EQ(reachable, 0u);
  Host.Advance(1);
  ShutdownDialogs();  // nothing left for it
}

// Whoever destroys the backdrop or the layer (here the callable, as a
// window freeing its contents would) ends the dialog there: the other half
// goes too, and the dialog is freed with its callable.
TEST_F(DialogLifecycle, DestroyingTheBackdropOrTheLayerFreesTheDialog) {
  enum TWhich { Backdrop, Layer, Both };
  for (TWhich which : {Backdrop, Layer, Both}) {
    SCOPED_TRACE(static_cast<int>(which));
    const std::size_t before = FormChildren();
    TDialogRef dialog;
    Answers released;
    dialog = Open(u"Some", mtWarning, {mbOK}, [&dialog, which, log = released.Log](TModalResult) {
      const TDialogElements e = dialog->Elements();
      if (which != Layer) delete e.Fundo;
      if (which != Backdrop) delete e.Layout;
    });
    Host.Advance(0.6);
    ClickAt(Buttons(dialog)[0]);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(LiveDialogCount(), 0u);
    EXPECT_EQ(released.Log.use_count(), 1);
    EXPECT_EQ(FormChildren(), before);
    // Nor is anything of it left for assistive technology to find.
    EXPECT_TRUE(ui::AccessibleChildren(*Form).empty());
    Host.Advance(1);
  }
}

TEST_F(DialogLifecycle, KeysDoNotReachWindowControlsUnderTheBackdrop) {
  auto* button = new ui::TButton(Form);
  button->SetParent(Form);
  button->SetBounds(20, 20, 100, 30);
  int clicks = 0;
  button->OnClick = [&](TElement*) { ++clicks; };
  auto* other = new ui::TButton(Form);
  other->SetParent(Form);
  other->SetBounds(20, 500, 100, 30);
  button->SetFocus();
  Host.PressKey(*Form, ui::vk::Space, u' ');
  ASSERT_EQ(clicks, 1);  // the button works before the dialog

  auto dialog = Open(u"Foco", mtInformation, {mbOK});
  EXPECT_EQ(Form->Focused(), dialog->Elements().LabelMensagem);
  for (double t : {0.0, 0.6}) {
    Host.Advance(t);
    Host.PressKey(*Form, ui::vk::Space, u' ');
    Host.PressKey(*Form, ui::vk::Return);
    Host.PressKey(*Form, ui::vk::Tab);
    Host.PressKey(*Form, ui::vk::Space, u' ');
    Host.PressKey(*Form, ui::vk::Tab, 0, ui::TShift::Shift);
    Host.PressKey(*Form, ui::vk::Return);
    Host.Click(*Form, 70, 35);  // the backdrop takes the press
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(Form->Focused(), button);
  EXPECT_NE(Form->Focused(), other);
}

namespace {
struct FakeKeyboard : ui::IFMXVirtualKeyboardService {
  int Hides = 0;
  bool ShowVirtualKeyboard(ui::TControl*) override { return true; }
  bool HideVirtualKeyboard() override {
    ++Hides;
    return true;
  }
  bool IsVirtualKeyboardVisible() const override { return false; }
};
}  // namespace

TEST_F(DialogLifecycle, ShowHidesTheOnScreenKeyboardWhereThereIsOne) {
  Open(u"Sem teclado", mtCustom, {mbOK});  // none registered: fine
  auto keyboard = std::make_shared<FakeKeyboard>();
  ui::TPlatformServices::Current().AddPlatformService<ui::IFMXVirtualKeyboardService>(keyboard);
  auto dialog = Open(u"Teclado", mtCustom, {mbOK});
  EXPECT_EQ(keyboard->Hides, 1);
  dialog->Show(u"De novo");
  EXPECT_EQ(keyboard->Hides, 2);
  ui::TPlatformServices::Current().RemovePlatformService<ui::IFMXVirtualKeyboardService>();
}

TEST_F(DialogLifecycle, ShutdownFreesEveryLiveDialogOnceAndLeavesTheirElementsInert) {
  Answers unanswered, open, closing;
  auto a = Open(u"Sem botões", mtCustom, {}, unanswered.Proc());
  auto b = Open(u"Aberto", mtCustom, {mbOK}, open.Proc());
  Host.Advance(0.6);
  auto c = Open(u"Fechando", mtCustom, {mbOK}, closing.Proc());
  Host.Advance(0.6);
  ClickAt(Buttons(c)[0]);
  Host.Advance(0.3);
  EXPECT_EQ(LiveDialogCount(), 3u);
  EXPECT_EQ(CurrentDialog(), c);
  TWeakRef<ui::TRectangle> backdropA(a->Elements().Fundo);
  TWeakRef<ui::TRectangle> backdropC(c->Elements().Fundo);
  ui::TRectangle* okOfB = Buttons(b)[0];

  ShutdownDialogs();
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(CurrentDialog(), nullptr);
  for (const Answers* answers : {&unanswered, &open, &closing}) EXPECT_EQ(answers->Log.use_count(), 1);
  EXPECT_TRUE(backdropA);  // the window's elements are left alone
  EXPECT_TRUE(backdropC);

  // Their handlers no longer reach a dialog: the fade-out finishing and
  // further clicks do nothing.
  Host.Advance(1);
  ClickAt(okOfB);
  Host.Advance(1);
  EXPECT_TRUE(backdropC);
  EXPECT_EQ(okOfB->Opacity(), 1);
  EXPECT_EQ(*closing, std::vector<TModalResult>{1});
  EXPECT_TRUE(open->empty());

  ShutdownDialogs();  // twice is harmless
  EXPECT_EQ(LiveDialogCount(), 0u);
}

// Program end as the demo reaches it: the loop ends, the application frees
// its windows and their dialogs go with them; then the module's shut-down
// frees what is left (a dialog in a window that stays), once each.
// Under the sanitizers a leak or a double free fails the exit code.
TEST(DialogProgramEnd, FreesDialogsLeftOpenAndClosing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct Noisy {
          explicit Noisy(const char* AName) : Name(AName) {}
          Noisy(const Noisy&) = delete;
          Noisy& operator=(const Noisy&) = delete;
          ~Noisy() { std::fprintf(stderr, "[freed %s]", Name); }
          const char* Name;
        };
        static THeadlessPlatform* host = new THeadlessPlatform;
        // A window the application does not own: it is still there when
        // the module shuts down.
        static ui::TForm* other = new ui::TForm(nullptr);
        other->Show();
        TovikMessageDlg(u"s", mtCustom, {}, [n = std::make_shared<Noisy>("stays")](TModalResult) {});
        ui::TForm* form = nullptr;
        ui::Application().CreateForm(form);
        form->SetClientSize(343, 552);
        auto unanswered = std::make_shared<Noisy>("unanswered");
        auto opening = std::make_shared<Noisy>("opening");
        auto closing = std::make_shared<Noisy>("closing");
        host->Queue([&] {
          TovikMessageDlg(u"a", mtCustom, {}, [n = std::move(unanswered)](TModalResult) {});
          TovikMessageDlg(u"b", mtCustom, {mbOK}, [n = std::move(closing)](TModalResult) {});
          host->Advance(0.6);
          const ui::TPointF p = CurrentDialog()->Elements().RectBtn1->LocalToAbsolute({10, 10});
          host->Click(*form, p.X, p.Y);
          host->Advance(0.1);
          TovikMessageDlg(u"c", mtCustom, {mbOK}, [n = std::move(opening)](TModalResult) {});
          host->Advance(0.1);
          ui::Application().Terminate();
        });
        ui::Application().Run();
        std::fprintf(stderr, "[windows gone, %zu alive]", LiveDialogCount());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "\\[freed opening\\]\\[freed closing\\]\\[freed unanswered\\]\\[windows gone, 1 alive\\]"
      "\\[freed stays\\]$");
}

namespace dialog_test {

// The callable may free the very window that delivers its click: the
// dialog goes with it, while its callable is still running.
TEST_F(DialogFixture, ACallableMayFreeTheHostWindow) {
  ui::TWeakRef<ui::TForm> window(Form);
  TDialogRef d = Open(u"x", mtWarning, {mbOK}, [this](TModalResult) { delete Form; });
  Host.Advance(0.5);
  ClickAt(d->Elements().RectBtn1);
  EXPECT_FALSE(window);
  EXPECT_FALSE(d);
  EXPECT_EQ(LiveDialogCount(), 0u);
  Host.Advance(1);
}

}  // namespace dialog_test
