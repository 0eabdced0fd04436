/*
 * Checks the element tree's rules. An element's owner (which lists it in Components) and its
 * parent (which lists it in Children) may differ, and deleting either one destroys it exactly once
 * and unlinks it from the other. Teardown must survive siblings deleted from destructors or from
 * OnDestroying. Children order is paint order, grouped by stack level, and cycles are refused. The
 * tests also pin down each kind's defaults, how opacity combines and the form's dirty areas.
 * TProbe appends its name to a shared log when destroyed, so each test compares that log with the
 * order it expects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/core/Element.h"
#include "ui/core/Form.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"

using namespace ui;

namespace {

// Records its own destruction, so a test can see each element die once.
class TProbe : public TControl {
 public:
  // A null AOwner leaves the probe to be freed by its parent or by an explicit delete.
  TProbe(TElement* AOwner, std::vector<std::string>& ALog, std::string AName)
      : TControl(AOwner), FLog(ALog) {
    SetName(std::move(AName));
  }
  // The name is logged in this body, before the base destructors take the contents, which is why
  // every expected log lists an element ahead of what it holds.
  ~TProbe() override { FLog.push_back(Name()); }

 private:
  // Held by reference, so the log must outlive every probe; each test declares it before the first
  // new.
  std::vector<std::string>& FLog;
};

}  // namespace

// Runs once for each deletion order. The survivor must drop its link to child without deleting it
// again, and a log of exactly three entries shows child died only once.
TEST(ElementTree, OwnerAndParentMayDifferAndEitherDestroysOnce) {
  for (bool ownerFirst : {true, false}) {
    SCOPED_TRACE(ownerFirst ? "owner first" : "parent first");
    std::vector<std::string> log;
    auto* owner = new TProbe(nullptr, log, "owner");
    auto* parent = new TProbe(nullptr, log, "parent");
    auto* child = new TProbe(owner, log, "child");
    child->SetParent(parent);
    ASSERT_EQ(owner->Components().size(), 1u);
    ASSERT_EQ(parent->Children().size(), 1u);

    delete (ownerFirst ? owner : parent);
    // An element's own destructor runs before its contents go.
    EXPECT_EQ(log, (std::vector<std::string>{ownerFirst ? "owner" : "parent", "child"}));
    TProbe* survivor = ownerFirst ? parent : owner;
    EXPECT_TRUE(survivor->Children().empty());
    EXPECT_TRUE(survivor->Components().empty());
    delete survivor;
    EXPECT_EQ(log.size(), 3u);
  }
}

// leaf is owned by root but parented to mid. Deleting mid destroys leaf through the parent link,
// and root must lose mid from Children and leaf from Components.
TEST(ElementTree, DestroyingAnElementDestroysItsWholeSubtreeAndUnlinksIt) {
  std::vector<std::string> log;
  auto* root = new TProbe(nullptr, log, "root");
  auto* mid = new TProbe(root, log, "mid");
  mid->SetParent(root);
  auto* leaf = new TProbe(root, log, "leaf");  // owned by root, parented to mid
  leaf->SetParent(mid);
  TWeakRef<TControl> weakLeaf(leaf);

  delete mid;
  EXPECT_EQ(log, (std::vector<std::string>{"mid", "leaf"}));
  EXPECT_FALSE(weakLeaf);
  EXPECT_TRUE(root->Children().empty());
  EXPECT_TRUE(root->Components().empty());
  delete root;
}

// killer, parented last, deletes a from its own destructor. The expected log, with a and b once
// each, means root's teardown copes with a child vanishing from the list it is walking.
TEST(ElementTree, ChildDestroyingASiblingDuringTeardownIsSafe) {
  std::vector<std::string> log;
  auto* root = new TProbe(nullptr, log, "root");
  auto* a = new TProbe(nullptr, log, "a");
  auto* b = new TProbe(nullptr, log, "b");
  a->SetParent(root);
  b->SetParent(root);
  // b's death takes a with it (a closure owning a).
  struct TKiller : TControl {
    TElement* Victim;
    TKiller(TElement* AVictim) : TControl(nullptr), Victim(AVictim) {}
    ~TKiller() override { delete Victim; }
  };
  auto* killer = new TKiller(a);
  killer->SetParent(root);
  delete root;
  EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "b"}));
}

TEST(ElementTree, OnDestroyingTellsOnceBeforeTheContentsGoAndMayTakeASibling) {
  std::vector<std::string> log;
  auto* root = new TProbe(nullptr, log, "root");
  auto* a = new TProbe(root, log, "a");
  auto* b = new TProbe(root, log, "b");
  auto* child = new TProbe(root, log, "child");
  for (TProbe* e : {a, b}) e->SetParent(root);
  child->SetParent(b);
  TWeakRef<TProbe> weakA(a), weakB(b), weakChild(child);
  int calls = 0;
  // The log puts "b" first, so b's probe destructor has run before this handler fires. child is
  // destroyed only after the handler, which puts a ahead of child.
  b->OnDestroying = [&](TElement* ASender) {
    ++calls;
    EXPECT_EQ(ASender, b);
    EXPECT_FALSE(weakB);     // already reads as gone
    EXPECT_TRUE(weakChild);  // its contents are still there
    delete weakA.Get();      // a sibling may go with it
  };
  delete b;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "child"}));
  EXPECT_TRUE(root->Children().empty());
  delete root;
}

// Children order is paint order, last in front: BringToFront moves an element to the end and
// SendToBack to the start.
TEST(ElementTree, ZOrderIsChildOrderAndBringToFrontMovesToTheEnd) {
  TLayout root(nullptr);
  auto* a = new TRectangle(&root);
  auto* b = new TRectangle(&root);
  auto* c = new TRectangle(&root);
  for (auto* e : {a, b, c}) e->SetParent(&root);
  a->BringToFront();
  EXPECT_EQ(root.Children(), (std::vector<TElement*>{b, c, a}));
  a->SendToBack();
  EXPECT_EQ(root.Children(), (std::vector<TElement*>{a, b, c}));
}

// Children are grouped by stack level, lower levels first. A newcomer, a re-parented element or
// one whose level changes goes to the front of its level. Rows run in sequence, each from the
// order the previous one left: from "abpo", a raised to 5 goes after o, giving "bpoa".
TEST(ElementTree, HigherStackLevelsStayInFrontWhateverIsAddedOrRaisedLater) {
  TLayout root(nullptr);
  auto make = [&root](const char* AName, int ALevel) {
    auto* e = new TRectangle(&root);
    e->SetName(AName);
    e->SetStackLevel(ALevel);
    e->SetParent(&root);
    return e;
  };
  auto order = [&root] {
    std::string names;
    for (TElement* e : root.Children()) names += e->Name();
    return names;
  };
  auto* a = make("a", 0);
  auto* o = make("o", 5);  // an overlay
  auto* b = make("b", 0);  // added later: beneath it
  EXPECT_EQ(order(), "abo");
  auto* p = make("p", 5);  // a newer overlay on top of the older
  EXPECT_EQ(order(), "abop");
  struct TRow {
    const char* Why;
    std::function<void()> Do;
    const char* Expected;
  };
  const TRow rows[] = {
      {"brought to the front within its level", [&] { a->BringToFront(); }, "baop"},
      {"sent to the back within its level", [&] { p->SendToBack(); }, "bapo"},
      {"re-parented", [&] { b->SetParent(nullptr); b->SetParent(&root); }, "abpo"},
      {"a raised level goes to the front of it", [&] { a->SetStackLevel(5); }, "bpoa"},
      {"a lowered one too", [&] { o->SetStackLevel(0); }, "bopa"},
      {"an overlay at the back of its level", [&] { a->SendToBack(); }, "boap"},
  };
  for (const TRow& row : rows) {
    row.Do();
    EXPECT_EQ(order(), row.Expected) << row.Why;
  }
}

// The refused call throws before changing anything, so child keeps root as its parent.
TEST(ElementTree, ReparentingIntoItselfOrADescendantIsRefused) {
  TLayout root(nullptr);
  auto* child = new TLayout(&root);
  child->SetParent(&root);
  EXPECT_THROW(root.SetParent(child), std::invalid_argument);
  EXPECT_THROW(root.SetParent(&root), std::invalid_argument);
  EXPECT_EQ(child->Parent(), &root);
}

// Rects are {Left, Top, Right, Bottom}: each kind starts 50 by 50 at the origin, and only layouts
// and labels have hit testing off.
TEST(ElementTree, DefaultsOfTheElementKinds) {
  TLayout layout(nullptr);
  TRectangle rect(nullptr);
  TLabel label(nullptr);
  TPath path(nullptr);
  EXPECT_EQ(rect.BoundsRect(), (TRectF{0, 0, 50, 50}));
  EXPECT_EQ(layout.BoundsRect(), (TRectF{0, 0, 50, 50}));
  EXPECT_FALSE(layout.HitTest());
  EXPECT_TRUE(rect.HitTest());
  EXPECT_TRUE(path.HitTest());
  EXPECT_FALSE(label.HitTest());
  EXPECT_TRUE(label.TextSettings().WordWrap);
  EXPECT_EQ(rect.Fill().Color, TAlphaColors::White);
  EXPECT_EQ(path.Stroke().Color, TAlphaColors::Black);
  EXPECT_EQ(path.Stroke().Thickness, 1.0f);
  EXPECT_EQ(path.WrapMode(), TPathWrapMode::Stretch);
}

// AbsoluteOpacity is the product along the parent chain: 0.5 × 0.5 × 0.8 = 0.2. Opacity is
// clamped, so 7 reads back as 1.
TEST(ElementTree, OpacityMultipliesDownTheTree) {
  TLayout root(nullptr);
  auto* mid = new TLayout(&root);
  auto* leaf = new TRectangle(&root);
  mid->SetParent(&root);
  leaf->SetParent(mid);
  root.SetOpacity(0.5f);
  mid->SetOpacity(0.5f);
  leaf->SetOpacity(0.8f);
  EXPECT_FLOAT_EQ(leaf->AbsoluteOpacity(), 0.2f);
  leaf->SetOpacity(7);
  EXPECT_EQ(leaf->Opacity(), 1.0f);
}

// The first TakeDirtyRect clears what building the tree dirtied and gives the Take count to
// compare against. Each later take adds one to that count. It lists dirty areas by the direct
// child of the form they fall under, with a null Child for the form's own invalidation, clipped to
// the client area: {0, 190, 300, 250} becomes {0, 190, 300, 200}.
TEST(ElementTree, ATakenDirtyAreaSaysWhichChildOfTheFormAskedForWhat) {
  auto* form = new TForm(nullptr);
  form->SetClientSize(300, 200);
  auto* panel = new TLayout(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 300, 200);
  auto* inner = new TRectangle(panel);
  inner->SetParent(panel);
  inner->SetBounds(10, 20, 30, 40);
  auto* other = new TRectangle(form);
  other->SetParent(form);
  other->SetBounds(200, 0, 50, 50);
  form->TakeDirtyRect();
  const std::uint64_t take = form->TakenDirtyParts().Take;

  inner->SetOpacity(0.5f);
  // Moving bounds (10, 20, 30, 40) to x = 40 dirties {10,20,40,60} and {40,20,70,60}. Both lie
  // under panel, so its one part must cover them and stay clear of other at x 200.
  inner->SetX(40);  // where it was and where it is, one part of its panel's
  form->InvalidateRect({0, 190, 300, 250});
  form->TakeDirtyRect();
  const TForm::TDirtyParts& taken = form->TakenDirtyParts();
  EXPECT_EQ(taken.Take, take + 1);
  ASSERT_TRUE(taken.Complete);
  ASSERT_EQ(taken.Parts.size(), 2u);
  EXPECT_EQ(taken.Parts[0].Child, panel);
  const TRectF was{10, 20, 40, 60}, is{40, 20, 70, 60};
  EXPECT_EQ(taken.Parts[0].Rect.Union(was).Union(is), taken.Parts[0].Rect);
  EXPECT_FALSE(taken.Parts[0].Rect.IntersectsWith(other->AbsoluteRect()));
  EXPECT_EQ(taken.Parts[1].Child, nullptr) << "the form's own, within it";
  EXPECT_EQ(taken.Parts[1].Rect, (TRectF{0, 190, 300, 200}));

  form->TakeDirtyRect();
  EXPECT_EQ(form->TakenDirtyParts().Take, take + 2);
  EXPECT_TRUE(form->TakenDirtyParts().Parts.empty());
  EXPECT_TRUE(form->TakenDirtyParts().Complete);
  // More children asking than it lists: it lists none, and says so.
  for (std::size_t i = 0; i <= TForm::kDirtyParts; ++i) {
    auto* r = new TRectangle(form);
    r->SetParent(form);
    r->SetBounds(static_cast<float>(i) * 10, 100, 5, 5);
  }
  form->TakeDirtyRect();
  EXPECT_FALSE(form->TakenDirtyParts().Complete);
  EXPECT_TRUE(form->TakenDirtyParts().Parts.empty());
  delete form;
}
