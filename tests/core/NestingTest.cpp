// Forms nested as deeply as a description may nest them, trees built deeper
// by code, and containers with many children: reading refuses what nests
// too deeply, and layout, geometry, painting, hit-testing and freeing take
// the same stack at any depth and work in proportion to the elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/FormShapes.h"
#include "ui/core/Canvas.h"
#include "ui/core/FormLoader.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"

using namespace ui;

namespace {

class TDeepForm : public TForm {
 public:
  TDeepForm() : TForm(nullptr) {}
  void Read(std::string_view AText) { ReadForm(*this, AText, TFormBindings("TDeepForm"), "deep.fmx"); }
};

// ADepth layouts and a rectangle in the innermost, one level deeper.
std::string NestedLayouts(int ADepth) { return test::NestedLayouts("object Deep: TDeepForm", ADepth); }

// ACount rectangles stacked at the top of one layout.
std::string Siblings(int ACount) { return test::StackedSiblings("object Deep: TDeepForm", ACount); }

// A canvas that only checks that every Save is restored and every shift
// undone, and counts what is drawn.
class TBalanceCanvas : public TCanvas {
 public:
  void Save() override { ++FSaved; }
  void Restore() override { --FSaved; }
  void Translate(float ADx, float ADy) override {
    FX += ADx;
    FY += ADy;
  }
  void Scale(float) override {}
  void IntersectClip(const TRectF&) override {}
  bool IsVisible(const TRectF&) const override { return true; }
  void FillRect(const TRectF&, float, float, TCorners, TAlphaColor, float) override { ++Fills; }
  void DrawRect(const TRectF&, float, float, TCorners, const TStrokeBrush&, float) override {}
  void FillPath(const TPathData&, const TRectF&, TAlphaColor, float) override {}
  void DrawPath(const TPathData&, const TRectF&, const TStrokeBrush&, float) override {}
  void FillText(const TRectF&, std::u16string_view, const TTextSettings&, float) override {}

  bool Balanced() const { return FSaved == 0 && FX == 0 && FY == 0; }
  int Fills = 0;

 private:
  int FSaved = 0;
  double FX = 0, FY = 0;
};

// Counts its destruction.
class TCountedLayout : public TLayout {
 public:
  TCountedLayout(TElement* AOwner, int& ACount) : TLayout(AOwner), FCount(ACount) {}
  ~TCountedLayout() override { ++FCount; }

 private:
  int& FCount;
};

}  // namespace

TEST(FormNesting, NestingDeeperThanTheLimitIsAReadErrorAtTheFirstObjectTooDeep) {
  // 20,000 levels (about 700 KB): refused where level 257 begins, not by
  // the stack running out.
  TDeepForm form;
  try {
    form.Read(NestedLayouts(20000));
    FAIL() << "read without an error";
  } catch (const EFormReadError& e) {
    EXPECT_EQ(e.Line(), 3 * (kMaxFormNesting + 1) + 1);
    EXPECT_EQ(e.Property(), "object");
    EXPECT_NE(std::string(e.what()).find("256 levels"), std::string::npos) << e.what();
  }
}

TEST(FormNesting, AFormAtTheLimitIsLaidOutOnceFromTheFormDown) {
  TDeepForm form;
  const TLayoutCounters before = LayoutCounters();
  form.Read(NestedLayouts(kMaxFormNesting - 1));
  const TLayoutCounters after = LayoutCounters();

  // Each level lies one unit below its parent's top; the leaf is at the
  // limit.
  auto* leaf = dynamic_cast<TRectangle*>(form.Components().back());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->AbsoluteRect(), (TRectF{0, 255, 343, 552}));
  // 257 controls: each is laid out once, and the geometry kept between
  // calls is worked out or marked stale a few times per control, not once
  // per level above or below it (which would be some 33,000 steps here).
  const std::uint64_t controls = kMaxFormNesting + 1;
  EXPECT_LE(after.Realigns - before.Realigns, controls);
  EXPECT_LE(after.GeometrySteps - before.GeometrySteps, 16 * controls);
}

TEST(FormNesting, ManySiblingsAreReadAndLaidOutInLinearWork) {
  const int n = 20000;
  TDeepForm form;
  const TLayoutCounters before = LayoutCounters();
  form.Read(Siblings(n));
  const TLayoutCounters after = LayoutCounters();
  // Stacked in order of their positions: the last made is at the top.
  auto* strip = dynamic_cast<TLayout*>(form.Components().front());
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->Children().size(), static_cast<std::size_t>(n));
  EXPECT_EQ(dynamic_cast<TControl*>(strip->Children().back())->Y(), 0);
  EXPECT_EQ(dynamic_cast<TControl*>(strip->Children().front())->Y(), 2.0f * (n - 1));
  // Each is laid out once (with nothing to place), the strip and the form
  // once.
  EXPECT_LE(after.Realigns - before.Realigns, n + 2u);
  EXPECT_LE(after.GeometrySteps - before.GeometrySteps, 16u * n);
}

TEST(DeepTree, TwentyThousandLevelsBuiltByCodeLayOutPaintHitTestAndFree) {
  const int depth = 20000;
  int freed = 0;
  auto* form = new TForm(nullptr);
  TControl* parent = form;
  for (int i = 0; i < depth; ++i) {
    auto* layout = new TCountedLayout(parent, freed);
    layout->SetParent(parent);
    layout->SetAlign(TAlignLayout::Client);
    parent = layout;
  }
  auto* leaf = new TRectangle(parent);
  leaf->SetParent(parent);
  leaf->SetAlign(TAlignLayout::Client);

  // Layout cascades down every level.
  form->SetClientSize(300, 200);
  EXPECT_EQ(leaf->AbsoluteRect(), (TRectF{0, 0, 300, 200}));
  // Geometry and repainting at the bottom.
  form->TakeDirtyRect();
  leaf->SetOpacity(0.5f);
  EXPECT_EQ(form->DirtyRect(), (TRectF{0, 0, 300, 200}));
  EXPECT_EQ(dynamic_cast<TControl*>(form->Children().front())->AbsolutePaintBounds(),
            (TRectF{0, 0, 300, 200}));
  // Painting, hit-testing and the tab order walk every level.
  TBalanceCanvas canvas;
  form->PaintTo(canvas);
  EXPECT_TRUE(canvas.Balanced());
  EXPECT_EQ(canvas.Fills, 2);  // the form's background and the leaf
  EXPECT_EQ(form->ObjectAtPoint({150, 100}), leaf);
  form->SelectNext(true);
  // Freeing takes every level with it.
  delete form;
  EXPECT_EQ(freed, depth);
}
