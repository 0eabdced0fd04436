// The screen-reader bridges' snapshot of the accessible tree and the
// events between two snapshots, headless: what a client that applies the events one by one
// ends up knowing must be the new snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/access/ChildArrangements.h"
#include "ui/access/AccessibleSnapshot.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"

using namespace ui;
using namespace ui::access;
using TKind = TAccessibleEvent::TKind;

namespace {

// A headless host with one shown form captioned "Janela", 300 by 200. Take hands the same Controls
// map to every BuildSnapshot call, and after a snapshot the first test finds a label's id mapped
// to a weak reference that yields the label.
struct SnapshotFixture : ::testing::Test {
  headless::THeadlessPlatform Host;
  TForm* Form = nullptr;
  std::unordered_map<std::uint32_t, TWeakRef<TControl>> Controls;

  void SetUp() override {
    Form = new TForm(nullptr);
    Application().AdoptForm(Form);
    Form->SetCaption(u"Janela");
    Form->SetClientSize(300, 200);
    Form->Show();
  }
  TAccessibleSnapshot Take() { return BuildSnapshot("Programa", Controls); }
  // The label is owned by and parented to the form, at x 10 with size 100 by 20. Only its y and
  // text vary.
  TLabel* AddLabel(const char16_t* AText, float AY) {
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    label->SetBounds(10, AY, 100, 20);
    label->SetText(AText);
    return label;
  }
  // The same id keys snapshot nodes and event sources, children and Controls.
  std::uint32_t Id(const TControl* AControl) { return AccessibleId(*AControl); }
};

// Plays the tree events onto the old snapshot's child lists.
std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> Apply(
    const TAccessibleSnapshot& AOld, const std::vector<TAccessibleEvent>& AEvents) {
  // Replay starts from every node's child list in the old snapshot, keyed by node id.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children;
  for (const TAccessibleNode& n : AOld.Nodes()) children[n.Id] = n.Children;
  for (const TAccessibleEvent& e : AEvents) {
    // operator[] gives a source absent from the old snapshot an empty list, so children added to a
    // new node start from nothing. Kinds other than child added or removed (name, state, window)
    // leave the lists as they are.
    auto& list = children[e.Source];
    if (e.Kind == TKind::ChildRemoved) {
      // A removal must name an index inside the list and the child found there. An out-of-range
      // index is reported and the event skipped, so the replay never erases past the end.
      EXPECT_LT(static_cast<std::size_t>(e.Index), list.size());
      if (static_cast<std::size_t>(e.Index) >= list.size()) continue;
      EXPECT_EQ(list[static_cast<std::size_t>(e.Index)], e.Child);
      list.erase(list.begin() + e.Index);
    } else if (e.Kind == TKind::ChildAdded) {
      // An insert index equal to the size appends, so a list {a, b} with index 2 becomes {a, b,
      // x}. A larger index is reported, then clamped to the end so the replay can go on.
      EXPECT_LE(static_cast<std::size_t>(e.Index), list.size());
      list.insert(list.begin() +
                      std::min<std::ptrdiff_t>(e.Index, static_cast<std::ptrdiff_t>(list.size())),
                  e.Child);
    }
  }
  return children;
}

}  // namespace

// Only the shown form becomes a child of the application node, and the adopted but never shown
// form gets no node.
TEST_F(SnapshotFixture, TheApplicationHoldsEachShownFormWithItsExposedTree) {
  auto* label = AddLabel(u"Olá", 50);
  auto* hidden = new TForm(nullptr);
  Application().AdoptForm(hidden);  // never shown: not described
  const TAccessibleSnapshot s = Take();
  const TAccessibleNode* app = s.Find(kApplicationNode);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Name, "Programa");
  EXPECT_EQ(app->Children, (std::vector<std::uint32_t>{Id(Form)}));
  const TAccessibleNode* frame = s.Find(Id(Form));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Role, TAccessibleRole::Frame);
  EXPECT_EQ(frame->Name, "Janela");
  EXPECT_EQ(frame->Parent, kApplicationNode);
  EXPECT_EQ(frame->Children, (std::vector<std::uint32_t>{Id(label)}));
  const TAccessibleNode* l = s.Find(Id(label));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Name, "Olá");
  EXPECT_EQ(l->Text, u"Olá");
  EXPECT_EQ(l->Parent, Id(Form));
  EXPECT_EQ(l->IndexInParent, 0);
  EXPECT_EQ(l->Bounds, TRectF::FromSize(10, 50, 100, 20));
  // Hit testing from the root: 15,55 lies inside the label (x 10..110, y 50..70); 200,150 lies
  // only inside the 300 by 200 frame; 400,150 lies outside everything.
  EXPECT_EQ(s.NodeAt(kApplicationNode, {15, 55}), l);
  EXPECT_EQ(s.NodeAt(kApplicationNode, {200, 150}), frame);
  EXPECT_EQ(s.NodeAt(kApplicationNode, {400, 150}), nullptr);
  EXPECT_EQ(Controls.at(Id(label)).Get(), label);
  EXPECT_EQ(s.Find(Id(hidden)), nullptr);
}

TEST_F(SnapshotFixture, ChildEventsReplayedInOrderGiveTheNewChildren) {
  // Children as lists of label positions: each row moves from one
  // arrangement of labels a..e to another.
  for (const accesstest::TChildArrangement& row : accesstest::kChildArrangements) {
    SCOPED_TRACE(row.Name);
    std::unordered_map<char, TLabel*> labels;
    for (char c : std::string("abcde")) {
      labels[c] = AddLabel(u"x", 0);
      labels[c]->SetVisible(false);
    }
    // Hides all five labels, then shows only the letters in AOrder, each 20 below the last. For
    // example "cab" puts c at 0, a at 20 and b at 40, so the string's order is also their
    // top-to-bottom order.
    auto arrange = [&labels](const std::string& AOrder) {
      for (auto& [c, l] : labels) l->SetVisible(false);
      for (std::size_t i = 0; i < AOrder.size(); ++i) {
        TLabel* l = labels[AOrder[i]];
        l->SetVisible(true);
        l->SetY(static_cast<float>(i) * 20);
      }
    };
    arrange(row.Before);
    const TAccessibleSnapshot before = Take();
    arrange(row.After);
    const TAccessibleSnapshot after = Take();
    const auto events = DiffSnapshots(before, after);
    // Only the form's list is compared. Applying the events in order to the before lists must give
    // exactly the after children.
    EXPECT_EQ(Apply(before, events).at(Id(Form)), after.Find(Id(Form))->Children);
    if (row.Before == row.After) {
      EXPECT_TRUE(events.empty());
    }
    // The labels are deleted at the end of each row, so rows do not pile labels onto the form.
    for (auto& [c, l] : labels) delete l;
  }
}

TEST_F(SnapshotFixture, NamesAndStatesComeAfterTheTreeAndTheFocusLast) {
  auto* button = new TButton(Form);
  button->SetParent(Form);
  button->SetBounds(10, 10, 80, 30);
  button->SetText(u"Um");
  auto* other = new TButton(Form);
  other->SetParent(Form);
  other->SetBounds(10, 50, 80, 30);
  button->SetFocus();
  const TAccessibleSnapshot before = Take();

  // A new label takes the focus, the button is renamed, the other disabled.
  auto* label = AddLabel(u"Mensagem", 100);
  button->SetText(u"Dois");
  other->SetEnabled(false);
  label->SetFocus();
  const TAccessibleSnapshot after = Take();
  // The event fields are kind, source, child, index, state and new value. The label is added at
  // index 2, after both buttons. Its name change is not listed, as a new node. The focus changes
  // come last, with the loss on the button before the gain on the label.
  const std::vector<TAccessibleEvent> expected{
      {TKind::ChildAdded, Id(Form), Id(label), 2},
      {TKind::NameChanged, Id(button)},
      {TKind::StateChanged, Id(other), 0, 0, TAccessibleState::Enabled, false},
      {TKind::StateChanged, Id(button), 0, 0, TAccessibleState::Focused, false},
      {TKind::StateChanged, Id(label), 0, 0, TAccessibleState::Focused, true},
  };
  EXPECT_EQ(DiffSnapshots(before, after), expected);

  // The window losing and regaining the desktop's focus.
  Form->Deactivate();
  const TAccessibleSnapshot inactive = Take();
  EXPECT_EQ(DiffSnapshots(after, inactive),
            (std::vector<TAccessibleEvent>{
                {TKind::StateChanged, Id(Form), 0, 0, TAccessibleState::Active, false},
                {TKind::WindowDeactivated, Id(Form)}}));
  Form->Activate();
  EXPECT_EQ(DiffSnapshots(inactive, Take()),
            (std::vector<TAccessibleEvent>{
                {TKind::StateChanged, Id(Form), 0, 0, TAccessibleState::Active, true},
                {TKind::WindowActivated, Id(Form)}}));
}

// The card arrives as one child of the form, with no separate event for the label inside it.
TEST_F(SnapshotFixture, ADialogSaysWhenItStartsAndStopsShowing) {
  const TAccessibleSnapshot before = Take();
  auto* card = new TRectangle(Form);
  card->SetParent(Form);
  card->SetBounds(20, 20, 200, 100);
  card->SetAccessibleRole(TAccessibleRole::Alert);
  auto* message = AddLabel(u"Atenção", 30);
  message->SetParent(card);
  message->SetFocus();
  const TAccessibleSnapshot open = Take();
  EXPECT_EQ(DiffSnapshots(before, open),
            (std::vector<TAccessibleEvent>{
                {TKind::ChildAdded, Id(Form), Id(card), 0},
                {TKind::StateChanged, Id(card), 0, 0, TAccessibleState::Showing, true},
                {TKind::StateChanged, Id(message), 0, 0, TAccessibleState::Focused, true}}));
  // The id is read before delete, because Id dereferences the control.
  const std::uint32_t cardId = Id(card);
  delete card;
  EXPECT_EQ(DiffSnapshots(open, Take()),
            (std::vector<TAccessibleEvent>{
                {TKind::ChildRemoved, Id(Form), cardId, 0},
                {TKind::StateChanged, cardId, 0, 0, TAccessibleState::Showing, false}}));
}
