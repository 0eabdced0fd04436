/*
 * Exercises the core accessibility layer on a headless host: the role and name each control kind
 * reports, which controls a screen reader sees as children and in what order, state flags taken
 * from a control and its ancestors, change notices sent to one global listener, the click action,
 * bounds in window and screen coordinates, ids, and the application's work queue filled from
 * another thread. Every test starts from a shown 300 by 200 form named "form". Controls are added
 * through Add, so the form owns them whatever their parent. A test that installs a listener relies
 * on TearDown to remove it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/core/Accessibility.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"

using namespace ui;
using ui::headless::THeadlessPlatform;

namespace {

// Logs each notice as "name kind". The kind's enum value indexes the array, so the array must
// follow TAccessibleChange's order. Bounds notices are dropped, so the log holds only tree, name,
// state and focus.
struct Recorder : IAccessibilityListener {
  std::vector<std::string> Log;
  void AccessibleChanged(TControl& ASource, TAccessibleChange AChange) override {
    static const char* const kinds[] = {"tree", "name", "state", "focus", "bounds"};
    if (AChange != TAccessibleChange::Bounds)
      Log.push_back(ASource.Name() + " " + kinds[static_cast<int>(AChange)]);
  }
};

struct AccessibilityFixture : ::testing::Test {
  THeadlessPlatform Host;
  TForm* Form = nullptr;

  void SetUp() override {
    Form = new TForm(nullptr);
    Form->SetName("form");
    Application().AdoptForm(Form);
    Form->SetClientSize(300, 200);
    Form->Show();
  }
  // Runs even when a test fails before its own reset, so the global listener never keeps pointing
  // at a listener that lived on a finished test's stack.
  void TearDown() override { SetAccessibilityListener(nullptr); }

  // Form owns the control for every parent, including a null one (the "extra" label), so deleting
  // the form frees it. The bounds come from a TRectF given as left, top, width and height.
  template <class T>
  T* Add(TControl* AParent, const char* AName, TRectF ABounds) {
    auto* c = new T(Form);
    c->SetParent(AParent);
    c->SetName(AName);
    c->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    return c;
  }
  static std::vector<std::string> Names(const std::vector<TControl*>& AControls) {
    std::vector<std::string> names;
    for (TControl* c : AControls) names.push_back(c->Name());
    return names;
  }
};

}  // namespace

// Label and button take their names from their text, and the form from its caption. Layout,
// rectangle and path report role None with an empty name until an owner sets a role, name or
// description, which then wins.
TEST_F(AccessibilityFixture, EachKindHasItsRoleAndName) {
  auto* label = Add<TLabel>(Form, "label", TRectF::FromSize(0, 0, 50, 20));
  label->SetText(u"Olá");
  auto* button = Add<TButton>(Form, "button", TRectF::FromSize(0, 30, 50, 20));
  button->SetText(u"OK");
  Form->SetCaption(u"Janela");
  struct Row {
    TControl* Control;
    TAccessibleRole Role;
    std::u16string Name;
  };
  const Row rows[] = {
      {Form, TAccessibleRole::Frame, u"Janela"},
      {label, TAccessibleRole::Label, u"Olá"},
      {button, TAccessibleRole::PushButton, u"OK"},
      {Add<TLayout>(Form, "layout", {}), TAccessibleRole::None, u""},
      {Add<TRectangle>(Form, "rectangle", {}), TAccessibleRole::None, u""},
      {Add<TPath>(Form, "path", {}), TAccessibleRole::None, u""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Control->Name());
    EXPECT_EQ(r.Control->AccessibleRole(), r.Role);
    EXPECT_EQ(r.Control->AccessibleName(), r.Name);
  }
  // An owner's description wins over the kind's.
  auto* card = Add<TRectangle>(Form, "card", {});
  card->SetAccessibleRole(TAccessibleRole::Dialog);
  card->SetAccessibleName(u"Aviso");
  card->SetAccessibleDescription(u"Atenção");
  label->SetAccessibleName(u"outro");
  EXPECT_EQ(card->AccessibleRole(), TAccessibleRole::Dialog);
  EXPECT_EQ(card->AccessibleName(), u"Aviso");
  EXPECT_EQ(card->AccessibleDescription(), u"Atenção");
  EXPECT_EQ(label->AccessibleName(), u"outro");
}

TEST_F(AccessibilityFixture, ChildrenSkipDecorationAndHiddenElementsInReadingOrder) {
  // A strip (decorative rectangle) with a label, a layout with two buttons
  // side by side made right to left, a hidden label, a push button's caption.
  auto* strip = Add<TRectangle>(Form, "strip", TRectF::FromSize(0, 0, 300, 30));
  Add<TLabel>(strip, "title", TRectF::FromSize(10, 5, 100, 20));
  auto* row = Add<TLayout>(Form, "row", TRectF::FromSize(0, 100, 300, 50));
  Add<TButton>(row, "right", TRectF::FromSize(200, 0, 80, 30));
  auto* left = Add<TButton>(row, "left", TRectF::FromSize(20, 0, 80, 30));
  Add<TLabel>(left, "caption", TRectF::FromSize(0, 0, 80, 30));
  Add<TLabel>(Form, "hidden", TRectF::FromSize(0, 40, 50, 20))->SetVisible(false);
  auto* panel = Add<TRectangle>(Form, "panel", TRectF::FromSize(0, 60, 300, 30));
  panel->SetAccessibleRole(TAccessibleRole::Panel);
  Add<TLabel>(panel, "inside", TRectF::FromSize(0, 0, 50, 20));

  EXPECT_EQ(Names(AccessibleChildren(*Form)),
            (std::vector<std::string>{"title", "panel", "left", "right"}));
  EXPECT_EQ(Names(AccessibleChildren(*panel)), (std::vector<std::string>{"inside"}));
  EXPECT_TRUE(AccessibleChildren(*left).empty());  // a button's caption is its name
  EXPECT_EQ(AccessibleParent(*left), Form);
  EXPECT_EQ(AccessibleParent(*Form), nullptr);

  row->SetVisible(false);
  EXPECT_EQ(Names(AccessibleChildren(*Form)), (std::vector<std::string>{"title", "panel"}));
}

// Only the button adds Focusable, and only the form adds Active. A disabled ancestor clears
// Enabled. A hidden ancestor clears Showing but keeps the control's own Visible. Of the owner
// states only Modal and Default survive: Focused and Active are ignored. A hidden form keeps
// Visible and Enabled but loses Showing and Active.
TEST_F(AccessibilityFixture, StatesFollowTheControlAndItsAncestors) {
  using namespace TAccessibleState;
  auto* group = Add<TLayout>(Form, "group", TRectF::FromSize(0, 0, 300, 200));
  auto* button = Add<TButton>(group, "button", TRectF::FromSize(0, 0, 80, 30));
  auto* label = Add<TLabel>(group, "label", TRectF::FromSize(0, 40, 80, 30));
  EXPECT_EQ(button->AccessibleStates(), Showing | Visible | Enabled | Focusable);
  EXPECT_EQ(label->AccessibleStates(), Showing | Visible | Enabled);
  EXPECT_EQ(Form->AccessibleStates(), Showing | Visible | Enabled | Active);

  button->SetFocus();
  EXPECT_EQ(button->AccessibleStates(), Showing | Visible | Enabled | Focusable | Focused);
  group->SetEnabled(false);
  EXPECT_EQ(label->AccessibleStates(), Showing | Visible);
  group->SetEnabled(true);
  group->SetVisible(false);
  EXPECT_EQ(label->AccessibleStates(), Visible | Enabled);  // its own flag, but not shown
  group->SetVisible(true);
  // Owners give only the states the control cannot know itself.
  label->SetAccessibleOwnerStates(Modal | Default | Focused | Active);
  EXPECT_EQ(label->AccessibleStates(), Showing | Visible | Enabled | Modal | Default);
  Form->Hide();
  EXPECT_EQ(label->AccessibleStates() & Showing, 0);
  EXPECT_EQ(Form->AccessibleStates(), Visible | Enabled);
}

// Setting the same text twice gives one name notice, and each enable toggle gives one state
// notice. Focus is reported with the form as source. Hiding the label is a tree change of the
// label. Parenting and then deleting "extra" gives two tree changes of the form. The caption is a
// name change, and deactivation a state change.
TEST_F(AccessibilityFixture, TheListenerHearsTreeNameStateAndFocusChanges) {
  auto* label = Add<TLabel>(Form, "label", TRectF::FromSize(0, 0, 50, 20));
  auto* button = Add<TButton>(Form, "button", TRectF::FromSize(0, 30, 50, 20));
  Recorder recorder;
  SetAccessibilityListener(&recorder);
  label->SetText(u"um");
  label->SetText(u"um");  // unchanged: nothing to hear
  button->SetEnabled(false);
  button->SetEnabled(true);
  button->SetFocus();
  label->SetVisible(false);
  auto* extra = Add<TLabel>(nullptr, "extra", {});
  extra->SetParent(Form);
  delete extra;
  Form->SetCaption(u"Janela");
  Form->Deactivate();
  EXPECT_EQ(recorder.Log, (std::vector<std::string>{"label name", "button state", "button state",
                                                    "form focus", "label tree", "form tree",
                                                    "form tree", "form name", "form state"}));
  SetAccessibilityListener(nullptr);
}

// Only the button has an action, at index 0. Doing it sends down at the button's local centre (80
// by 30 gives 40,15), then up, then click, and leaves the button focused but not pressed. When the
// button is covered by a later full-size rectangle or is disabled, the action returns false and
// sends nothing. When the up handler deletes the button, the action still returns true but no
// click follows.
TEST_F(AccessibilityFixture, ClickActionPressesLikeThePointerExactlyOnce) {
  std::vector<std::string> log;
  auto* button = Add<TButton>(Form, "button", TRectF::FromSize(10, 10, 80, 30));
  button->OnMouseDown = [&log](TElement*, TMouseButton, TShiftState, float x, float y) {
    log.push_back("down " + std::to_string(static_cast<int>(x)) + "," +
                  std::to_string(static_cast<int>(y)));
  };
  button->OnMouseUp = [&log](TElement*, TMouseButton, TShiftState, float, float) {
    log.push_back("up");
  };
  button->OnClick = [&log](TElement*) { log.push_back("click"); };
  auto* label = Add<TLabel>(Form, "label", TRectF::FromSize(10, 50, 80, 30));

  EXPECT_EQ(AccessibleActionCount(*button), 1);
  EXPECT_EQ(AccessibleActionCount(*label), 0);
  EXPECT_FALSE(DoAccessibleAction(*label, 0));
  EXPECT_FALSE(DoAccessibleAction(*button, 1));
  EXPECT_TRUE(DoAccessibleAction(*button, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"down 40,15", "up", "click"}));
  EXPECT_TRUE(button->IsFocused());  // as a press of a focusable control
  EXPECT_FALSE(button->IsPressed());

  // What a pointer cannot reach is not pressed: covered, or disabled.
  log.clear();
  auto* cover = Add<TRectangle>(Form, "cover", TRectF::FromSize(0, 0, 300, 200));
  EXPECT_FALSE(DoAccessibleAction(*button, 0));
  cover->SetVisible(false);
  button->SetEnabled(false);
  EXPECT_FALSE(DoAccessibleAction(*button, 0));
  EXPECT_TRUE(log.empty());

  // A handler that frees the button ends the press there.
  button->SetEnabled(true);
  button->OnMouseUp = [](TElement* ASender, TMouseButton, TShiftState, float, float) {
    delete ASender;
  };
  EXPECT_TRUE(DoAccessibleAction(*button, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"down 40,15"}));
}

namespace {
// A host that says where the window's client area is on the screen.
struct PlacedHost : headless::THeadlessFormHost {
  using THeadlessFormHost::THeadlessFormHost;
  // The client area is placed at 100,40 on the screen, so screen bounds are window bounds shifted
  // by that.
  TPointF ClientOrigin() const override { return {100, 40}; }
};
}  // namespace

// Window bounds add up the offsets of the ancestors: group 20,30 plus label 5,6 gives 25,36. The
// headless host puts the client area at the screen origin. With PlacedHost, 100,40 is added,
// giving 125,76.
TEST_F(AccessibilityFixture, BoundsAreGivenInTheWindowAndOnTheScreen) {
  auto* group = Add<TLayout>(Form, "group", TRectF::FromSize(20, 30, 200, 100));
  auto* label = Add<TLabel>(group, "label", TRectF::FromSize(5, 6, 50, 20));
  EXPECT_EQ(AccessibleBounds(*label), TRectF::FromSize(25, 36, 50, 20));
  EXPECT_EQ(AccessibleBounds(*Form), TRectF::FromSize(0, 0, 300, 200));
  EXPECT_EQ(AccessibleScreenBounds(*label),
            TRectF::FromSize(25, 36, 50, 20));  // the headless host: at 0, 0
  Form->SetHost(std::make_unique<PlacedHost>(*Form));
  EXPECT_EQ(AccessibleScreenBounds(*label), TRectF::FromSize(125, 76, 50, 20));
  EXPECT_EQ(AccessibleScreenBounds(*Form), TRectF::FromSize(100, 40, 300, 200));
}

// A scaled group (a dialog's card in a small window) is told, with all it
// holds, where it is drawn; the scale alone is a change of bounds.
TEST_F(AccessibilityFixture, AScaledGroupIsToldWhereItIsDrawn) {
  // Scale 0.5 keeps the group's top-left at 20,30 and halves its 200 by 100 to 100 by 50. The
  // button at 100,50 of size 80 by 40 is drawn at 20+50 = 70 and 30+25 = 55, with size 40 by 20.
  // Only the group gets a bounds notice.
  auto* group = Add<TLayout>(Form, "group", TRectF::FromSize(20, 30, 200, 100));
  auto* button = Add<TButton>(group, "button", TRectF::FromSize(100, 50, 80, 40));
  int clicks = 0;
  button->OnClick = [&clicks](TElement*) { ++clicks; };
  struct BoundsHeard : IAccessibilityListener {
    std::vector<std::string> Log;
    void AccessibleChanged(TControl& ASource, TAccessibleChange AChange) override {
      if (AChange == TAccessibleChange::Bounds) Log.push_back(ASource.Name());
    }
  } heard;
  SetAccessibilityListener(&heard);
  group->SetScale(0.5f);
  EXPECT_EQ(heard.Log, std::vector<std::string>{"group"});
  EXPECT_EQ(AccessibleBounds(*group), TRectF::FromSize(20, 30, 100, 50));
  EXPECT_EQ(AccessibleBounds(*button), TRectF::FromSize(70, 55, 40, 20));
  // Pressed where it is drawn, not where its unscaled centre would be.
  EXPECT_TRUE(DoAccessibleAction(*button, 0));
  EXPECT_EQ(clicks, 1);
}

// An id is nonzero, differs between controls and stays the same across calls. After "a" is
// deleted, the new label gets an id above b's, not a's freed one.
TEST_F(AccessibilityFixture, IdsAreUniqueAndStay) {
  auto* a = Add<TLabel>(Form, "a", {});
  auto* b = Add<TLabel>(Form, "b", {});
  const std::uint32_t idA = AccessibleId(*a);
  EXPECT_NE(idA, 0u);
  EXPECT_NE(AccessibleId(*b), idA);
  EXPECT_EQ(AccessibleId(*a), idA);
  delete a;
  EXPECT_GT(AccessibleId(*Add<TLabel>(Form, "c", {})), AccessibleId(*b));  // never reused
}

// Queue from another thread runs nothing by itself. ProcessQueued runs the waiting work in queue
// order and returns true, or returns false when nothing waits.
TEST_F(AccessibilityFixture, WorkQueuedFromAnotherThreadRunsInOrderOnTheLoop) {
  std::vector<int> ran;
  std::thread other([&ran] {
    for (int i = 0; i < 3; ++i) Application().Queue([&ran, i] { ran.push_back(i); });
  });
  other.join();
  EXPECT_TRUE(ran.empty());  // nothing runs until the loop asks
  EXPECT_TRUE(Application().ProcessQueued());
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(Application().ProcessQueued());

  // Work queued by queued work waits for the next pass; an exception in one
  // does not stop the others.
  std::string errors;
  // A throwing item's message goes to OnException, and the remaining items of that pass still run.
  Application().OnException = [&errors](const std::string& AMessage) { errors += AMessage; };
  Application().Queue([] { throw std::runtime_error("boom"); });
  // The inner Queue lands during the first pass, so 9 is pushed only by the second pass. That is
  // why size 3 is checked after the first pass.
  Application().Queue([&ran] { Application().Queue([&ran] { ran.push_back(9); }); });
  EXPECT_TRUE(Application().ProcessQueued());
  EXPECT_EQ(errors, "boom");
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_TRUE(Application().ProcessQueued());
  EXPECT_EQ(ran.back(), 9);
}
