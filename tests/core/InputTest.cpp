/*
 * Drives pointer and keyboard input through the headless platform and checks what elements see. It
 * covers hit testing, clicks as a primary press and release on one element, capture by the pressed
 * element, and hover. It also covers handlers that delete their own element or window, exceptions
 * from handlers, Tab order and key clicks, and which form is active. InputFixture gives each test
 * a shown 300 by 200 form handed to Application(). Add places a control whose press, release and
 * click handlers log lines such as "a down 10,20", with coordinates relative to the element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"

using namespace ui;
using ui::headless::THeadlessPlatform;

namespace {

struct InputFixture : ::testing::Test {
  // A member, so the platform exists before SetUp shows the form and lasts for the whole test.
  THeadlessPlatform Host;
  TForm* Form = nullptr;
  std::vector<std::string> Log;

  void SetUp() override {
    Form = new TForm(nullptr);
    Application().AdoptForm(Form);
    Form->SetClientSize(300, 200);
    Form->Show();
  }

  // Every control is owned by Form whatever AParent is. x and y are logged truncated to int, and
  // any button but the left is marked "(other)".
  template <class T>
  T* Add(TControl* AParent, const char* AName, TRectF ABounds) {
    auto* c = new T(Form);
    c->SetParent(AParent);
    c->SetName(AName);
    c->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    c->OnMouseDown = [this](TElement* s, TMouseButton b, TShiftState, float x, float y) {
      Log.push_back(s->Name() + " down" + (b == TMouseButton::Left ? "" : "(other)") + " " +
                    std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    };
    c->OnMouseUp = [this](TElement* s, TMouseButton, TShiftState, float, float) {
      Log.push_back(s->Name() + " up");
    };
    c->OnClick = [this](TElement* s) { Log.push_back(s->Name() + " click"); };
    return c;
  }
};

}  // namespace

// layout is in front of both rectangles but has hit testing off, so (250, 100), over layout alone,
// finds nothing, and points elsewhere fall through to what lies beneath. A control at opacity 0
// still takes presses. Hidden elements, those with hit testing off and children of a hidden layout
// do not.
TEST_F(InputFixture, HitTestingPicksTheFrontmostVisibleHitTestingElement) {
  auto* back = Add<TRectangle>(Form, "back", TRectF::FromSize(0, 0, 200, 200));
  auto* front = Add<TRectangle>(Form, "front", TRectF::FromSize(50, 50, 100, 100));
  auto* layout = Add<TLayout>(Form, "layout", TRectF::FromSize(0, 0, 300, 200));  // no hit-test
  auto* inner = Add<TRectangle>(layout, "inner", TRectF::FromSize(10, 10, 20, 20));
  struct Probe { float X, Y; TControl* Expected; };
  const Probe probes[] = {{60, 60, front}, {20, 100, back}, {15, 15, inner}, {250, 100, nullptr}};
  for (const Probe& p : probes) EXPECT_EQ(Form->ObjectAtPoint({p.X, p.Y}), p.Expected) << p.X << "," << p.Y;

  front->SetOpacity(0);  // transparent still takes presses
  EXPECT_EQ(Form->ObjectAtPoint({60, 60}), front);
  front->SetVisible(false);
  EXPECT_EQ(Form->ObjectAtPoint({60, 60}), back);
  front->SetVisible(true);
  front->SetHitTest(false);
  EXPECT_EQ(Form->ObjectAtPoint({60, 60}), back);
  layout->SetVisible(false);
  EXPECT_EQ(Form->ObjectAtPoint({15, 15}), back);
}

// The right-button press at (160, 10) reaches b as "down(other) 10,10", in b's own coordinates,
// and gives no click, since only the left button clicks. The press at (10, 10) released over b
// gives a its up but no click.
TEST_F(InputFixture, AClickIsPressAndReleaseOfThePrimaryButtonOnOneElement) {
  Add<TRectangle>(Form, "a", TRectF::FromSize(0, 0, 100, 100));
  Add<TRectangle>(Form, "b", TRectF::FromSize(150, 0, 100, 100));
  Host.Click(*Form, 10, 20);
  Host.MouseDown(*Form, 10, 10);
  Host.MouseUp(*Form, 160, 10);  // released over b: the press's element gets the up, no click
  Host.Click(*Form, 160, 10, TMouseButton::Right);
  EXPECT_EQ(Log, (std::vector<std::string>{"a down 10,20", "a up", "a click", "a down 10,10", "a up",
                                           "b down(other) 10,10", "b up"}));
}

// Moves while a holds the pointer still reach a, at x 200 outside it, though a no longer counts as
// hovered. A release back over a is a click.
TEST_F(InputFixture, ThePressedElementCapturesThePointerUntilRelease) {
  auto* a = Add<TRectangle>(Form, "a", TRectF::FromSize(0, 0, 100, 100));
  Add<TRectangle>(Form, "b", TRectF::FromSize(150, 0, 100, 100));
  std::vector<std::string> moves;
  a->OnMouseMove = [&](TElement*, TShiftState, float x, float) { moves.push_back("a " + std::to_string(static_cast<int>(x))); };
  Host.MouseDown(*Form, 50, 50);
  EXPECT_TRUE(a->IsPressed());
  Host.MouseMove(*Form, 200, 50);
  EXPECT_FALSE(a->IsMouseOver());
  Host.MouseMove(*Form, 60, 50);  // back over it before release: a click
  Host.MouseUp(*Form, 60, 50);
  EXPECT_FALSE(a->IsPressed());
  EXPECT_EQ(moves, (std::vector<std::string>{"a 200", "a 60"}));
  EXPECT_EQ(Log.back(), "a click");
}

// Enter comes on the first move onto a and leave on the move off it; the move within a logs
// neither.
TEST_F(InputFixture, HoverFollowsThePointerWithEnterAndLeave) {
  auto* a = Add<TRectangle>(Form, "a", TRectF::FromSize(0, 0, 100, 100));
  a->OnMouseEnter = [&](TElement*) { Log.push_back("enter"); };
  a->OnMouseLeave = [&](TElement*) { Log.push_back("leave"); };
  Host.MouseMove(*Form, 10, 10);
  EXPECT_TRUE(a->IsMouseOver());
  Host.MouseMove(*Form, 20, 10);
  Host.MouseMove(*Form, 200, 10);
  EXPECT_FALSE(a->IsMouseOver());
  EXPECT_EQ(Log, (std::vector<std::string>{"enter", "leave"}));
}

// Once the button deletes itself from OnMouseDown, the form's Focused, Hovered and Captured must
// all read null. The later move, release and Space must not reach it. b deleting itself from
// OnClick leaves the form with no children.
TEST_F(InputFixture, AnElementDestroyedFromItsOwnHandlersLeavesNoDanglingState) {
  auto* a = Add<TButton>(Form, "a", TRectF::FromSize(0, 0, 100, 100));
  a->OnMouseDown = [&](TElement* s, TMouseButton, TShiftState, float, float) { delete s; };
  Host.MouseMove(*Form, 10, 10);
  Host.MouseDown(*Form, 10, 10);  // focused, hovered and captured, then gone
  EXPECT_EQ(Form->Focused(), nullptr);
  EXPECT_EQ(Form->Hovered(), nullptr);
  EXPECT_EQ(Form->Captured(), nullptr);
  Host.MouseMove(*Form, 20, 20);
  Host.MouseUp(*Form, 20, 20);
  Host.PressKey(*Form, vk::Space);

  auto* b = Add<TButton>(Form, "b", TRectF::FromSize(0, 0, 100, 100));
  b->OnClick = [&](TElement* s) { delete s; };
  Host.Click(*Form, 10, 10);
  EXPECT_TRUE(Form->Children().empty());
}

// The exception's message reaches stderr, and the second click is handled in full, its "a up"
// logged like the first.
TEST_F(InputFixture, AnExceptionFromAHandlerIsReportedAndInputGoesOn) {
  auto* a = Add<TRectangle>(Form, "a", TRectF::FromSize(0, 0, 100, 100));
  a->OnClick = [](TElement*) { throw std::runtime_error("handler failed"); };
  testing::internal::CaptureStderr();
  Host.Click(*Form, 10, 10);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("handler failed"), std::string::npos);
  Host.Click(*Form, 10, 10);
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "a up"), 2);
}

// Tab order is b2 (0), b3 (1), b1 (2), and Shift+Tab goes back. The covers, added later and so in
// front, sit over b1 and b3, so Tab from b2 leaves focus on b2.
TEST_F(InputFixture, TabMovesFocusByTabOrderAndSkipsCoveredControls) {
  auto* b1 = Add<TButton>(Form, "b1", TRectF::FromSize(0, 0, 50, 20));
  auto* b2 = Add<TButton>(Form, "b2", TRectF::FromSize(0, 30, 50, 20));
  auto* b3 = Add<TButton>(Form, "b3", TRectF::FromSize(0, 60, 50, 20));
  b1->SetTabOrder(2);
  b2->SetTabOrder(0);
  b3->SetTabOrder(1);
  Host.PressKey(*Form, vk::Tab);
  EXPECT_EQ(Form->Focused(), b2);
  Host.PressKey(*Form, vk::Tab);
  EXPECT_EQ(Form->Focused(), b3);
  Host.PressKey(*Form, vk::Tab, 0, TShift::Shift);
  EXPECT_EQ(Form->Focused(), b2);

  // Space and Enter click the focused button.
  Log.clear();
  Host.PressKey(*Form, vk::Space, u' ');
  Host.PressKey(*Form, vk::Return);
  EXPECT_EQ(Log, (std::vector<std::string>{"b2 click", "b2 click"}));

  // A cover over b1 and b3 (as a dialog's backdrop is) keeps Tab away from them.
  auto* cover = Add<TRectangle>(Form, "cover", TRectF::FromSize(0, 0, 300, 20));
  auto* cover2 = Add<TRectangle>(Form, "cover2", TRectF::FromSize(0, 60, 300, 20));
  (void)cover;
  (void)cover2;
  Host.PressKey(*Form, vk::Tab);
  EXPECT_EQ(Form->Focused(), b2);
}

// A label may take focus from a button, and then Space and Return click nothing.
TEST_F(InputFixture, FocusOnALabelKeepsKeysFromButtons) {
  auto* b = Add<TButton>(Form, "b", TRectF::FromSize(0, 0, 50, 20));
  auto* label = Add<TLabel>(Form, "label", TRectF::FromSize(0, 100, 50, 20));
  b->SetFocus();
  label->SetFocus();
  EXPECT_TRUE(label->IsFocused());
  Log.clear();
  Host.PressKey(*Form, vk::Space, u' ');
  Host.PressKey(*Form, vk::Return);
  EXPECT_TRUE(Log.empty());
}

// With AutoActivate off, Show alone makes no form active. The active form follows only
// SetActiveForm, and deleting the active form clears it.
TEST(Screen, ActiveFormFollowsTheHostsWindowFocus) {
  THeadlessPlatform host;
  host.AutoActivate = false;
  auto* a = new TForm(nullptr);
  auto* b = new TForm(nullptr);
  Application().AdoptForm(a);
  Application().AdoptForm(b);
  a->Show();
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
  host.SetActiveForm(a);
  EXPECT_EQ(Screen().ActiveForm(), a);
  host.SetActiveForm(b);
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(Screen().ActiveForm(), b);
  host.SetActiveForm(nullptr);
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
  host.SetActiveForm(b);
  delete b;
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
}

// Queued tasks run in order inside Run. The first sees the main form shown and active, and the
// second's exception goes to OnException while the loop goes on. The third closes the main form,
// which ends Run before the fourth can run.
TEST(Application, RunShowsTheMainFormAndEndsWhenItCloses) {
  THeadlessPlatform host;
  TForm* main = nullptr;
  Application().CreateForm(main);
  EXPECT_EQ(Application().MainForm(), main);
  bool shownDuringRun = false;
  std::vector<std::string> reported;
  Application().OnException = [&](const std::string& m) { reported.push_back(m); };
  host.Queue([&] { shownDuringRun = main->Showing() && Screen().ActiveForm() == main; });
  host.Queue([] { throw std::runtime_error("from the loop"); });
  host.Queue([&] { main->Close(); });
  host.Queue([&] { ADD_FAILURE() << "ran after the main form closed"; });
  Application().Run();
  EXPECT_TRUE(shownDuringRun);
  EXPECT_TRUE(Application().Terminated());
  EXPECT_EQ(reported, (std::vector<std::string>{"from the loop"}));
  EXPECT_EQ(Screen().FormCount(), 0);  // Run frees the application's forms
}

// The click handler deletes the very form dispatching the click; the weak reference then reads
// false and no form is active.
TEST(FormInput, AClickHandlerMayDestroyTheWindowItself) {
  THeadlessPlatform host;
  auto* form = new TForm(nullptr);
  form->SetClientSize(100, 100);
  form->Show();
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(0, 0, 100, 100);
  TWeakRef<TForm> alive(form);
  button->OnMouseEnter = [](TElement*) {};
  button->OnClick = [form](TElement*) { delete form; };
  host.Click(*form, 10, 10);
  EXPECT_FALSE(alive);
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
}

// The primary button's press keeps the pointer until the primary button is
// released, whatever other buttons do meanwhile: the click still happens
// and the pressed look clears.
TEST_F(InputFixture, OtherButtonsDuringAPressNeitherEndTheCaptureNorLoseTheClick) {
  // Rows share one form and its two buttons. Each row starts from a cleared log and ends with a
  // move to (290, 190), over neither button, so no hover carries over. After every row a must be
  // unpressed and nothing captured.
  struct TStep {
    enum { Down, Up, Move } What;
    TMouseButton Button;
    float X;
  };
  constexpr auto L = TMouseButton::Left, R = TMouseButton::Right, M = TMouseButton::Middle;
  struct TRow {
    const char* Why;
    std::vector<TStep> Steps;
    std::vector<std::string> Expected;
  };
  // In the last row a second left press, over b, arrives without a release for a. It starts a new
  // press on b, logged in b's own coordinates as 50,10.
  const TRow rows[] = {
      {"a right click inside a left click",
       {{TStep::Down, L, 10}, {TStep::Down, R, 10}, {TStep::Up, R, 10}, {TStep::Up, L, 10}},
       {"a down 10,10", "a down(other) 10,10", "a up", "a up", "a click"}},
      {"the left released before the right",
       {{TStep::Down, L, 10}, {TStep::Down, R, 10}, {TStep::Up, L, 10}, {TStep::Up, R, 10}},
       {"a down 10,10", "a down(other) 10,10", "a up", "a click", "a up"}},
      {"the right pressed first, released in between",
       {{TStep::Down, R, 10}, {TStep::Down, L, 10}, {TStep::Up, R, 10}, {TStep::Up, L, 10}},
       {"a down(other) 10,10", "a down 10,10", "a up", "a up", "a click"}},
      {"a middle click away from the element, back before the release",
       {{TStep::Down, L, 10}, {TStep::Move, L, 200}, {TStep::Down, M, 200}, {TStep::Up, M, 200},
        {TStep::Move, L, 20}, {TStep::Up, L, 20}},
       {"a down 10,10", "a down(other) 200,10", "a up", "a up", "a click"}},
      {"released over another element: no click, and b takes nothing",
       {{TStep::Down, L, 10}, {TStep::Down, R, 10}, {TStep::Up, R, 10}, {TStep::Move, L, 200},
        {TStep::Up, L, 200}},
       {"a down 10,10", "a down(other) 10,10", "a up", "a up"}},
      {"a release that never arrived: the next press starts afresh",
       {{TStep::Down, L, 10}, {TStep::Down, L, 200}, {TStep::Up, L, 200}},
       {"a down 10,10", "b down 50,10", "b up", "b click"}},
  };
  auto* a = Add<TButton>(Form, "a", TRectF::FromSize(0, 0, 100, 100));
  Add<TButton>(Form, "b", TRectF::FromSize(150, 0, 100, 100));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Why);
    Log.clear();
    for (const TStep& s : row.Steps) {
      if (s.What == TStep::Down) Host.MouseDown(*Form, s.X, 10, s.Button);
      else if (s.What == TStep::Up) Host.MouseUp(*Form, s.X, 10, s.Button);
      else Host.MouseMove(*Form, s.X, 10);
    }
    EXPECT_EQ(Log, row.Expected);
    EXPECT_FALSE(a->IsPressed());
    EXPECT_EQ(Form->Captured(), nullptr);
    Host.MouseMove(*Form, 290, 190);
  }
}
