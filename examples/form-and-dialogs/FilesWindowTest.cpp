// How a program tests its dialogs: the headless host stands in for the
// desktop, with a virtual clock (nothing waits on real time) and synthetic
// clicks, and the dialog module tells which dialog is up and what it says.
#include <gtest/gtest.h>

#include <string>

#include "FilesWindow.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"

using namespace Tovik::Fmx::Dialogs;

namespace {

class FilesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application().CreateForm(Window);
    Window->Show();  // on the headless host a shown window becomes the active one
  }
  void TearDown() override {
    ui::Application().DestroyForms();
    ShutdownDialogs();  // dialogs left unanswered
  }

  void Click(const ui::TControl* AControl) {
    const ui::TRectF r = AControl->AbsoluteRect();
    Host.Click(*Window, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Clicks the newest dialog's button of the given kind: each button
  // carries its modal result as its tag.
  void Answer(TMsgDlgBtn AKind) {
    ASSERT_NE(CurrentDialog(), nullptr);
    for (ui::TElement* button : CurrentDialog()->Elements().LayoutBtn->Children())
      if (button->Tag() == ButtonModalResult(AKind)) return Click(button->AsControl());
    FAIL() << "the dialog has no button of kind " << int{AKind};
  }
  static std::u16string Message() { return CurrentDialog()->Elements().LabelMensagem->Text(); }

  ui::headless::THeadlessPlatform Host;  // first: it must outlive the window
  TFilesWindow* Window = nullptr;
};

TEST_F(FilesWindowTest, DeletingAsksFirstAndTheDialogCoversTheWindow) {
  Click(Window->DeleteButton);

  ASSERT_NE(CurrentDialog(), nullptr);
  EXPECT_EQ(CurrentDialog()->DlgType(), mtConfirmation);
  EXPECT_EQ(Message(), u"Excluir os 3 arquivos?");
  EXPECT_EQ(Window->FileCount(), 3);

  // The backdrop takes the pointer: a second click on the window's button
  // does not ask again.
  Host.Advance(0.5);
  Click(Window->DeleteButton);
  EXPECT_EQ(LiveDialogCount(), 1u);
}

TEST_F(FilesWindowTest, SimDeletesAndTheFollowUpOpensOnTopOfTheFadingQuestion) {
  Click(Window->DeleteButton);
  Host.Advance(0.5);  // fully open; buttons take clicks while opening too
  Answer(mbYes);

  EXPECT_EQ(Window->FileCount(), 0);
  EXPECT_EQ(Window->Status->Text(), u"Nenhum arquivo na pasta");
  ASSERT_NE(CurrentDialog(), nullptr);
  EXPECT_EQ(CurrentDialog()->DlgType(), mtInformation);
  EXPECT_EQ(Message(), u"3 arquivos excluídos.");
  EXPECT_EQ(LiveDialogCount(), 2u);  // the question is still fading out

  Host.Advance(0.5);  // the question has gone; the follow-up stays
  EXPECT_EQ(LiveDialogCount(), 1u);
  Answer(mbOK);
  Host.Advance(0.5);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(CurrentDialog(), nullptr);
}

TEST_F(FilesWindowTest, NaoKeepsTheFilesAndOpensNothingElse) {
  Click(Window->DeleteButton);
  Answer(mbNo);
  Host.Advance(0.5);

  EXPECT_EQ(Window->FileCount(), 3);
  EXPECT_EQ(Window->Status->Text(), u"3 arquivos na pasta");
  EXPECT_EQ(LiveDialogCount(), 0u);
}

}  // namespace
