#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ui/core/Form.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"

using namespace ui;

namespace {

TRectF Rect(float l, float t, float r, float b) { return {l, t, r, b}; }

TRectangle* Child(TControl& AParent, TAlignLayout AAlign, float AW = 50, float AH = 50,
                  TBoundsF AMargins = {}) {
  auto* c = new TRectangle(&AParent);
  c->SetParent(&AParent);
  c->SetSize(AW, AH);
  c->SetMargins(AMargins);
  c->SetAlign(AAlign);
  return c;
}

}  // namespace

struct AlignCase {
  const char* Name;
  TAlignLayout Align;
  TRectF Expected;  // in a 200 x 100 parent, child 40 x 30, margins 1 2 3 4 (l t r b)
};

class AlignmentTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignmentTest, PlacesAloneInTheParentWithMargins) {
  TLayout parent(nullptr);
  parent.SetSize(200, 100);
  auto* c = new TRectangle(&parent);
  c->SetParent(&parent);
  c->SetBounds(7, 9, 40, 30);
  c->SetMargins({1, 2, 3, 4});
  c->SetAlign(GetParam().Align);
  EXPECT_EQ(c->BoundsRect(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, AlignmentTest,
    ::testing::Values(AlignCase{"None", TAlignLayout::None, Rect(7, 9, 47, 39)},
                      AlignCase{"Top", TAlignLayout::Top, Rect(1, 2, 197, 32)},
                      AlignCase{"MostTop", TAlignLayout::MostTop, Rect(1, 2, 197, 32)},
                      AlignCase{"Bottom", TAlignLayout::Bottom, Rect(1, 66, 197, 96)},
                      AlignCase{"MostBottom", TAlignLayout::MostBottom, Rect(1, 66, 197, 96)},
                      AlignCase{"Left", TAlignLayout::Left, Rect(1, 2, 41, 96)},
                      AlignCase{"MostLeft", TAlignLayout::MostLeft, Rect(1, 2, 41, 96)},
                      AlignCase{"Right", TAlignLayout::Right, Rect(157, 2, 197, 96)},
                      AlignCase{"MostRight", TAlignLayout::MostRight, Rect(157, 2, 197, 96)},
                      AlignCase{"Client", TAlignLayout::Client, Rect(1, 2, 197, 96)},
                      AlignCase{"Contents", TAlignLayout::Contents, Rect(1, 2, 197, 96)},
                      // centred in (1,2)-(197,96): 196 x 94 area
                      AlignCase{"Center", TAlignLayout::Center, Rect(79, 34, 119, 64)},
                      AlignCase{"VertCenter", TAlignLayout::VertCenter, Rect(1, 34, 197, 64)},
                      AlignCase{"HorzCenter", TAlignLayout::HorzCenter, Rect(79, 2, 119, 96)}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Layout, ProcessingOrderMostTopThenEdgesThenClientThenContentsAndCenter) {
  // Created in reverse of the processing order, so creation order cannot
  // explain the result.
  TLayout card(nullptr);
  card.SetSize(280, 400);
  auto* centre = Child(card, TAlignLayout::Center, 20, 20);
  auto* contents = Child(card, TAlignLayout::Contents);
  auto* client = Child(card, TAlignLayout::Client, 50, 50, {20, 20, 20, 0});
  auto* bottom = Child(card, TAlignLayout::Bottom, 50, 50, {10, 0, 10, 25});
  auto* top = Child(card, TAlignLayout::Top, 50, 10);
  auto* mostTop = Child(card, TAlignLayout::MostTop, 50, 110, {0, 40, 0, 0});

  EXPECT_EQ(mostTop->BoundsRect(), Rect(0, 40, 280, 150));
  EXPECT_EQ(top->BoundsRect(), Rect(0, 150, 280, 160));
  EXPECT_EQ(bottom->BoundsRect(), Rect(10, 325, 270, 375));
  EXPECT_EQ(client->BoundsRect(), Rect(20, 180, 260, 325));
  EXPECT_EQ(contents->BoundsRect(), Rect(0, 0, 280, 400));
  // Centred in what the docked siblings leave: y 160..325.
  EXPECT_EQ(centre->BoundsRect(), Rect(130, 232.5f, 150, 252.5f));
}

TEST(Layout, TopSiblingsStackInOrderOfTheirYPosition) {
  TLayout parent(nullptr);
  parent.SetSize(343, 552);
  parent.BeginUpdate();  // as a loader does: positions first, one layout at the end
  std::vector<TRectangle*> strips;
  const float ys[] = {80, 0, 50};
  const float hs[] = {50, 50, 30};
  for (int i = 0; i < 3; ++i) {
    auto* r = new TRectangle(&parent);
    r->SetParent(&parent);
    r->SetBounds(0, ys[i], 343, hs[i]);
    r->SetAlign(TAlignLayout::Top);
    strips.push_back(r);
  }
  parent.EndUpdate();
  EXPECT_EQ(strips[1]->Y(), 0);
  EXPECT_EQ(strips[2]->Y(), 50);
  EXPECT_EQ(strips[0]->Y(), 80);
}

TEST(Layout, RelaysOutOnChildChangesAndOnOwnResize) {
  TLayout parent(nullptr);
  parent.SetSize(200, 100);
  auto* top = Child(parent, TAlignLayout::Top, 10, 20);
  auto* client = Child(parent, TAlignLayout::Client);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 200, 100));
  top->SetHeight(30);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 200, 100));
  top->SetVisible(false);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 200, 100));
  top->SetVisible(true);
  top->SetMargins({0, 5, 0, 5});
  EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 200, 100));
  parent.SetSize(300, 200);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 300, 200));
  parent.SetPadding({10, 10, 10, 10});
  EXPECT_EQ(top->BoundsRect(), Rect(10, 15, 290, 45));
  delete top;
  EXPECT_EQ(client->BoundsRect(), Rect(10, 10, 290, 190));
}

// Buttons made as a message strip makes them: each enters at (0, 0) with the
// default 50 x 50 size, then gets Right alignment, its width, and a 5-unit
// right margin, one layout after each step.
struct PlacementCase {
  int Count;
  std::vector<int> LeftToRight;  // creation indices, leftmost first
};

class ButtonPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ButtonPlacementTest, RightAlignedButtonsFillTheStripInTheDocumentedOrder) {
  const int n = GetParam().Count;
  TLayout strip(nullptr);
  strip.SetSize(260, 50);
  const float w = strip.Width() / static_cast<float>(n) - 5;
  std::vector<TRectangle*> buttons;
  for (int i = 0; i < n; ++i) {
    auto* b = new TRectangle(&strip);
    b->SetParent(&strip);
    b->SetAlign(TAlignLayout::Right);
    b->SetWidth(w);
    b->SetHeight(50);
    b->SetMargins({0, 0, 5, 0});
    buttons.push_back(b);
  }
  std::vector<TRectangle*> byX = buttons;
  std::sort(byX.begin(), byX.end(), [](auto* a, auto* b) { return a->X() < b->X(); });
  std::vector<int> order;
  for (auto* b : byX)
    order.push_back(static_cast<int>(std::find(buttons.begin(), buttons.end(), b) - buttons.begin()));
  EXPECT_EQ(order, GetParam().LeftToRight);
  // Each keeps a 5-unit gap on its right and the row spans the strip.
  for (std::size_t i = 0; i < byX.size(); ++i) {
    EXPECT_NEAR(byX[i]->X(), static_cast<float>(i) * (w + 5), 1e-3) << "slot " << i;
    EXPECT_NEAR(byX[i]->Width(), w, 1e-4);
    EXPECT_EQ(byX[i]->Height(), 50);
  }
  EXPECT_NEAR(byX.back()->BoundsRect().Right, 255, 1e-3);
}

namespace {
std::vector<int> Descending(int n) {
  std::vector<int> v;
  for (int i = n - 1; i >= 0; --i) v.push_back(i);
  return v;
}
// With ten to twelve, the one made before the last is leftmost and the last
// one second from the left.
std::vector<int> LastTwoSwapped(int n) {
  std::vector<int> v{n - 2, n - 1};
  for (int i = n - 3; i >= 0; --i) v.push_back(i);
  return v;
}
std::vector<PlacementCase> PlacementCases() {
  std::vector<PlacementCase> cases;
  for (int n = 1; n <= 9; ++n) cases.push_back({n, Descending(n)});
  for (int n = 10; n <= 12; ++n) cases.push_back({n, LastTwoSwapped(n)});
  return cases;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Layout, ButtonPlacementTest, ::testing::ValuesIn(PlacementCases()),
                         [](const auto& p) { return std::to_string(p.param.Count) + "buttons"; });

TEST(Layout, MirroredDockingOrdersLeftAndBottomGroupsByTheirEdge) {
  TLayout parent(nullptr);
  parent.SetSize(300, 300);
  parent.BeginUpdate();
  auto* a = Child(parent, TAlignLayout::Left, 30, 10);
  a->SetX(100);
  auto* b = Child(parent, TAlignLayout::Left, 40, 10);
  b->SetX(20);
  auto* c = Child(parent, TAlignLayout::Bottom, 10, 30);
  c->SetY(100);
  auto* d = Child(parent, TAlignLayout::Bottom, 10, 40);
  d->SetY(200);
  parent.EndUpdate();
  EXPECT_EQ(b->X(), 0);   // leftmost left edge goes first
  EXPECT_EQ(a->X(), 40);
  EXPECT_EQ(d->BoundsRect().Bottom, 300);  // lowest bottom edge goes first
  EXPECT_EQ(c->BoundsRect().Bottom, 260);
}

// A scaled child is laid out by the area it covers: the same places as an
// unscaled child of the covered size, with its own size in its own units.
TEST(Layout, AScaledChildIsPlacedByTheAreaItCovers) {
  struct TRow {
    const char* Name;
    TAlignLayout Align;
    TRectF Covered;    // in a 200 x 100 parent, child 80 x 60 at scale 0.5, margins 1 2 3 4
    TSizeF OwnSize;
  };
  const TRow rows[] = {
      {"None", TAlignLayout::None, Rect(7, 9, 47, 39), {80, 60}},
      {"Top", TAlignLayout::Top, Rect(1, 2, 197, 32), {392, 60}},
      {"Right", TAlignLayout::Right, Rect(157, 2, 197, 96), {80, 188}},
      {"Client", TAlignLayout::Client, Rect(1, 2, 197, 96), {392, 188}},
      {"Center", TAlignLayout::Center, Rect(79, 34, 119, 64), {80, 60}},
      {"VertCenter", TAlignLayout::VertCenter, Rect(1, 34, 197, 64), {392, 60}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TLayout parent(nullptr);
    parent.SetSize(200, 100);
    auto* c = new TRectangle(&parent);
    c->SetParent(&parent);
    c->SetBounds(7, 9, 80, 60);
    c->SetMargins({1, 2, 3, 4});
    c->SetScale(0.5f);
    c->SetAlign(row.Align);
    EXPECT_EQ(c->BoundsRect(), row.Covered);
    EXPECT_EQ((TSizeF{c->Width(), c->Height()}), row.OwnSize);
  }
}

// Scales multiply down the tree: coordinates, hit-testing and the area a
// control covers on the form all follow, and back again.
TEST(Layout, ScalesMapPointsBothWaysAndPressesLandWhereTheControlIsDrawn) {
  TForm form(nullptr);
  form.SetClientSize(300, 200);
  auto* outer = new TLayout(&form);
  outer->SetParent(&form);
  outer->SetBounds(10, 20, 200, 100);
  outer->SetScale(0.5f);
  auto* inner = new TRectangle(&form);
  inner->SetParent(outer);
  inner->SetBounds(40, 60, 100, 80);
  inner->SetScale(2);
  EXPECT_FLOAT_EQ(inner->AbsoluteScale(), 1);
  EXPECT_EQ(inner->AbsoluteRect(), (TRectF{30, 50, 130, 130}));
  inner->SetScale(0.25f);
  EXPECT_EQ(inner->AbsoluteRect(), (TRectF{30, 50, 42.5f, 60}));
  EXPECT_EQ(inner->LocalToAbsolute({8, 4}), (TPointF{31, 50.5f}));
  EXPECT_EQ(inner->AbsoluteToLocal({31, 50.5f}), (TPointF{8, 4}));
  EXPECT_EQ(form.ObjectAtPoint({42, 59}), inner);
  EXPECT_EQ(form.ObjectAtPoint({43, 59}), nullptr);  // where the unscaled size would reach
  // Not a scale: ignored.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    inner->SetScale(bad);
    EXPECT_EQ(inner->Scale(), 0.25f);
  }
}
