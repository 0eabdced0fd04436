// The demo as assistive technology sees it: the accessible tree of the main
// window and of every scenario's dialogs, and answers given through the
// "click" action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "tests/demo/ScenarioTrees.h"
#include "ui/core/Accessibility.h"
#include "ui/core/Application.h"
#include "ui/core/Utf.h"
#include "ui/headless/Headless.h"

using namespace ui;
using namespace Tovik::Fmx::Dialogs;
using View::Main::Form1;

namespace {

// Maps each role to the word the outlines in ScenarioTrees.h use. A role not listed falls through
// to "?", so an unexpected role shows up as a mismatch in the compared string.
const char* RoleName(TAccessibleRole ARole) {
  switch (ARole) {
    case TAccessibleRole::None: return "none";
    case TAccessibleRole::Frame: return "frame";
    case TAccessibleRole::PushButton: return "button";
    case TAccessibleRole::Label: return "label";
    case TAccessibleRole::Panel: return "panel";
    case TAccessibleRole::Dialog: return "dialog";
    case TAccessibleRole::Alert: return "alert";
    case TAccessibleRole::Image: return "image";
  }
  return "?";
}

// "role 'name'" with the children in brackets, the whole subtree.
std::string Outline(const TControl& AControl) {
  std::string s = std::string(RoleName(AControl.AccessibleRole())) + " '" +
                  Utf16ToUtf8(AControl.AccessibleName()) + "'";
  const std::vector<TControl*> children = AccessibleChildren(AControl);
  if (children.empty()) return s;
  s += " [";
  // The separator goes only before the second child onward. A dialog thus reads "alert 'Aviso'
  // [image 'Aviso', label '...', button 'OK']", and a leaf such as a button stays "button 'OK'"
  // with no brackets.
  for (std::size_t i = 0; i < children.size(); ++i) s += (i ? ", " : "") + Outline(*children[i]);
  return s + "]";
}

using demotest::kMainChildren;

class AccessibleDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().CreateForm(Form1);
    Form1->Show();
  }
  void TearDown() override {
    Application().DestroyForms();
    ShutdownDialogs();
  }

  // The exposed child of the frame that is a push button named ACaption,
  // searched through the dialogs too (the frontmost one last).
  TControl* ButtonNamed(const std::u16string& ACaption) {
    // Breadth-first walk from the frame's exposed children. Each later match overwrites found, so
    // the last button with that caption in breadth-first order wins.
    TControl* found = nullptr;
    std::vector<TControl*> todo = AccessibleChildren(*Form1);
    while (!todo.empty()) {
      TControl* c = todo.front();
      todo.erase(todo.begin());
      if (c->AccessibleRole() == TAccessibleRole::PushButton && c->AccessibleName() == ACaption)
        found = c;
      for (TControl* k : AccessibleChildren(*c)) todo.push_back(k);
    }
    return found;
  }
  bool Press(const std::u16string& ACaption) {
    TControl* button = ButtonNamed(ACaption);
    // Null when no exposed button carries the caption, so Press returns false without acting.
    // Action 0 is the click action.
    return button && DoAccessibleAction(*button, 0);
  }
  std::vector<TControl*> Dialogs() {
    std::vector<TControl*> dialogs;
    // Only the frame's direct children are checked, in the order AccessibleChildren gives them.
    // The tests below read index 0 as the older dialog and index 1 as the one on top.
    for (TControl* c : AccessibleChildren(*Form1))
      if (c->AccessibleRole() == TAccessibleRole::Dialog ||
          c->AccessibleRole() == TAccessibleRole::Alert)
        dialogs.push_back(c);
    return dialogs;
  }

  // A fixture member, so it exists before SetUp and outlives TearDown. Its Advance drives the
  // dialogs' opening and closing fades.
  headless::THeadlessPlatform Platform;
};

}  // namespace

TEST_F(AccessibleDemo, TheMainWindowIsAFrameOfThreeLabelsAndFiveButtons) {
  EXPECT_EQ(Outline(*Form1), "frame 'Form1' [" + kMainChildren + "]");
  using namespace TAccessibleState;
  EXPECT_EQ(Form1->AccessibleStates(), Showing | Visible | Enabled | Active);
  // Unlike the frame, a button reports Focusable rather than Active.
  EXPECT_EQ(Form1->Button4->AccessibleStates(), Showing | Visible | Enabled | Focusable);
  EXPECT_EQ(AccessibleActionCount(*Form1->Button4), 1);
  EXPECT_EQ(AccessibleParent(*Form1->Button4), Form1);
}

TEST_F(AccessibleDemo, EachScenarioDialogDescribesItselfAndFocusesItsMessage) {
  using namespace TAccessibleState;
  for (const demotest::TScenarioTree& row : demotest::kScenarioTrees) {
    SCOPED_TRACE(Utf16ToUtf8(row.Button));
    // Stops the whole test at the first missing button, since every later row expects a bare
    // window.
    ASSERT_TRUE(Press(row.Button));
    const std::vector<TControl*> dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(Outline(*dialogs[0]), row.Dialog);
    EXPECT_EQ(dialogs[0]->AccessibleDescription(), row.Message);
    EXPECT_EQ(dialogs[0]->AccessibleStates(), Showing | Visible | Enabled | Modal);
    EXPECT_EQ(Outline(*Form1), "frame 'Form1' [" + kMainChildren + ", " + row.Dialog + "]");
    const TDialogElements e = CurrentDialog()->Elements();
    EXPECT_EQ(Form1->Focused(), e.LabelMensagem);
    EXPECT_EQ(e.LabelMensagem->AccessibleStates(), Showing | Visible | Enabled | Focused);
    // Beneath the backdrop the window's own buttons cannot be pressed.
    EXPECT_FALSE(DoAccessibleAction(*Form1->Button1, 0));
    // Lets the opening fade finish before answering. The || stops at the first press that
    // succeeds, so each dialog is answered once: "OK" for notices, "Sim" for questions.
    Platform.Advance(0.5);
    ASSERT_TRUE(Press(u"OK") || Press(u"Sim"));
    Platform.Advance(0.5);
    // A follow-up notice, when the scenario has one.
    if (Press(u"OK")) Platform.Advance(0.5);
    EXPECT_EQ(Outline(*Form1), "frame 'Form1' [" + kMainChildren + "]");
  }
}

TEST_F(AccessibleDemo, StackedFollowUpsComeAndGoInTheFrame) {
  ASSERT_TRUE(Press(u"Confirmation"));
  Platform.Advance(0.5);
  // The warning opens at once on top of the question, which is still fading out.
  ASSERT_TRUE(Press(u"Sim"));
  // The question fades under the warning: both are there, the warning on top.
  std::vector<TControl*> dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]->AccessibleName(), u"Confirmação");
  EXPECT_EQ(dialogs[1]->AccessibleName(), u"Aviso");
  EXPECT_EQ(dialogs[1]->AccessibleDescription(),
            u"É mesmo uma pena você não ter esse dialog em seu sistema!!");
  EXPECT_EQ(Form1->Focused(), CurrentDialog()->Elements().LabelMensagem);
  EXPECT_FALSE(Press(u"Não"));  // the question's buttons are covered now
  // Half a second more ends the question's fade, and it leaves the frame.
  Platform.Advance(0.5);
  dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->AccessibleName(), u"Aviso");
  ASSERT_TRUE(Press(u"OK"));
  Platform.Advance(0.5);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(LiveDialogCount(), 0u);
}

TEST_F(AccessibleDemo, TheClickActionAnswersExactlyOnce) {
  ASSERT_TRUE(Press(u"Custom"));
  // No Advance happens before this press, so the question is still opening. The answer still takes
  // effect and opens its notice immediately, giving two live dialogs.
  ASSERT_TRUE(Press(u"Não"));  // during the opening, as a pointer may
  std::vector<TControl*> dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1]->AccessibleDescription(), u"Você clicou no Não!!");
  EXPECT_EQ(LiveDialogCount(), 2u);
  // After the question's fade only the notice remains. A second delivery of the same answer would
  // have left another notice behind.
  Platform.Advance(0.5);
  EXPECT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(LiveDialogCount(), 1u);
}
