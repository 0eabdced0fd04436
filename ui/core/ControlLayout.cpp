#include "ui/core/Control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The layout: the run that lays a tree out without a call per level, and
// the placement of aligned children.

namespace ui {

// What the layout and the geometry (Control.cpp) count, for tests.
TLayoutCounters GLayoutCounters;

namespace {
int GLayoutHolds = 0;
}  // namespace

const TLayoutCounters& LayoutCounters() { return GLayoutCounters; }

TLayoutHold::TLayoutHold() { ++GLayoutHolds; }
TLayoutHold::~TLayoutHold() { --GLayoutHolds; }

// The layout under way. Instead of laying a child out inside its parent's
// placement (one nested call per level of the tree), the placement leaves
// the child here and the run takes it up next: the stack stays as deep for
// a tree of any depth. Steps are taken from the back, so a child's whole
// subtree is laid out before its next sibling's, and a resized control's
// notifications wait beneath its children until they are done.
struct TLayoutRun {
  enum class TStep : std::uint8_t { LayOut, LayOutAndNotify, Notify };
  struct TEntry {
    TControl* Control;  // nullptr once the control is destroyed
    TStep Step;
  };
  // A handler that disturbs the layout every time it runs is not followed
  // further than this, per control and run.
  static constexpr std::uint8_t kMaxRuns = 4;

  static TLayoutRun& Current() {
    static TLayoutRun run;
    return run;
  }

  void Push(TControl* AControl, TStep AStep) {
    Entries.push_back({AControl, AStep});
    ++AControl->FLayoutEntries;
  }

  void Forget(const TControl* AControl) {
    for (TEntry& e : Entries)
      if (e.Control == AControl) e.Control = nullptr;
  }

  void Run(TControl* AControl, TStep AStep) {
    struct TRunning {
      TLayoutRun& R;
      explicit TRunning(TLayoutRun& ARun) : R(ARun) {
        R.Running = true;
        ++R.Serial;
      }
      ~TRunning() {
        for (TEntry& e : R.Entries)
          if (e.Control) --e.Control->FLayoutEntries;
        R.Entries.clear();
        R.Running = false;
      }
    } running(*this);
    Push(AControl, AStep);
    while (!Entries.empty()) {
      const TEntry e = Entries.back();
      Entries.pop_back();
      if (!e.Control) continue;
      --e.Control->FLayoutEntries;
      Take(*e.Control, e.Step);
    }
  }

  void Take(TControl& AControl, TStep AStep) {
    if (AStep == TStep::Notify) {
      AControl.NotifyResized();
      return;
    }
    if (AStep == TStep::LayOutAndNotify) Push(&AControl, TStep::Notify);
    const std::size_t mark = Entries.size();
    if (AControl.FLayoutRun != Serial) {
      AControl.FLayoutRun = Serial;
      AControl.FLayoutRuns = 0;
    }
    if (AControl.FNeedsRealign && AControl.FUpdating == 0 && GLayoutHolds == 0 &&
        AControl.FLayoutRuns < kMaxRuns) {
      ++AControl.FLayoutRuns;
      AControl.RealignNow();
    }
    // The children it placed, in the order it placed them.
    std::reverse(Entries.begin() + static_cast<std::ptrdiff_t>(mark), Entries.end());
  }

  std::vector<TEntry> Entries;
  std::uint32_t Serial = 0;
  bool Running = false;
};

void TControl::LeaveLayoutRun() { TLayoutRun::Current().Forget(this); }

void TControl::LayOutResized() {
  FNeedsRealign = true;
  TLayoutRun& run = TLayoutRun::Current();
  if (run.Running) {
    run.Push(this, TLayoutRun::TStep::LayOutAndNotify);
  } else if (FUpdating > 0 || GLayoutHolds > 0) {
    NotifyResized();  // the layout waits for the update or the hold
  } else {
    run.Run(this, TLayoutRun::TStep::LayOutAndNotify);
  }
}

// ---------------------------------------------------------------- layout

void TControl::Realign() {
  FNeedsRealign = true;
  // Inside an update or a hold: run once it is over.
  if (FUpdating > 0 || GLayoutHolds > 0) return;
  TLayoutRun& run = TLayoutRun::Current();
  if (run.Running) run.Push(this, TLayoutRun::TStep::LayOut);
  else run.Run(this, TLayoutRun::TStep::LayOut);
}

void TControl::RealignNow() {
  // One pass: placing the children runs no handler (a resized child's layout
  // and notifications wait in the run), and a handler that asks for this
  // layout again later in the run has it queued there, within its bound.
  FNeedsRealign = false;
  DoRealign();
}

void TControl::BeginUpdate() { ++FUpdating; }

void TControl::EndUpdate() {
  if (FUpdating == 0) return;
  if (--FUpdating > 0) return;
  UpdateEnded();
  if (FNeedsRealign) Realign();
}

namespace {

enum class TEdge { Top, Bottom, Left, Right };

// Orders one docked group. Walking in creation order, each control goes in
// before the first already-ordered one whose docked edge it reaches or
// passes, as the controls stand before this layout. The first in the result
// lies nearest the edge. The ordered ones stay sorted by their edge, so this
// is a stable sort of the group taken last-made first.
void OrderDocked(std::vector<TControl*>& AGroup, TEdge AEdge) {
  auto key = [AEdge](const TControl* c) {
    const TRectF b = c->BoundsRect();
    float k = 0;
    switch (AEdge) {
      case TEdge::Top: k = -b.Top; break;
      case TEdge::Bottom: k = b.Bottom; break;
      case TEdge::Left: k = -b.Left; break;
      case TEdge::Right: k = b.Right; break;
    }
    // An edge that is no number goes last, and the sort stays well defined.
    return std::isnan(k) ? -std::numeric_limits<float>::infinity() : k;
  };
  std::vector<std::pair<float, TControl*>> ordered;
  ordered.reserve(AGroup.size());
  for (auto it = AGroup.rbegin(); it != AGroup.rend(); ++it) ordered.emplace_back(key(*it), *it);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < ordered.size(); ++i) AGroup[i] = ordered[i].second;
}

void PlaceDocked(const std::vector<TControl*>& AGroup, TEdge AEdge, TRectF& AArea,
                 void (*ASet)(TControl*, const TRectF&)) {
  for (TControl* c : AGroup) {
    const TBoundsF m = c->Margins();
    const TRectF covered = c->BoundsRect();
    const float w = covered.Width(), h = covered.Height();
    TRectF r;
    switch (AEdge) {
      case TEdge::Top:
        r = {AArea.Left + m.Left, AArea.Top + m.Top, AArea.Right - m.Right, AArea.Top + m.Top + h};
        AArea.Top = r.Bottom + m.Bottom;
        break;
      case TEdge::Bottom:
        r = {AArea.Left + m.Left, AArea.Bottom - m.Bottom - h, AArea.Right - m.Right,
             AArea.Bottom - m.Bottom};
        AArea.Bottom = r.Top - m.Top;
        break;
      case TEdge::Left:
        r = {AArea.Left + m.Left, AArea.Top + m.Top, AArea.Left + m.Left + w,
             AArea.Bottom - m.Bottom};
        AArea.Left = r.Right + m.Right;
        break;
      case TEdge::Right:
        r = {AArea.Right - m.Right - w, AArea.Top + m.Top, AArea.Right - m.Right,
             AArea.Bottom - m.Bottom};
        AArea.Right = r.Left - m.Left;
        break;
    }
    ASet(c, r);
  }
}

}  // namespace

void TControl::DoRealign() {
  ++GLayoutCounters.Realigns;
  // 1. Collect the visible aligned children by alignment.
  constexpr int kAlignCount = static_cast<int>(TAlignLayout::HorzCenter) + 1;
  std::vector<TControl*> groups[kAlignCount];
  bool any = false;
  for (TElement* child : Children()) {
    TControl* c = child->AsControl();
    if (!c || !c->FVisible || c->FAlign == TAlignLayout::None) continue;
    groups[static_cast<int>(c->FAlign)].push_back(c);
    any = true;
  }
  if (!any) return;

  auto set = [](TControl* c, const TRectF& r) { c->SetBoundsFromLayout(r, kKeepNone); };
  auto group = [&groups](TAlignLayout a) -> std::vector<TControl*>& {
    return groups[static_cast<int>(a)];
  };
  TRectF area{FPadding.Left, FPadding.Top, Width() - FPadding.Right, Height() - FPadding.Bottom};

  // 2. Docked groups, outermost first; each one shrinks the free area.
  const std::pair<TAlignLayout, TEdge> docking[] = {
      {TAlignLayout::MostTop, TEdge::Top},   {TAlignLayout::MostBottom, TEdge::Bottom},
      {TAlignLayout::MostLeft, TEdge::Left}, {TAlignLayout::MostRight, TEdge::Right},
      {TAlignLayout::Top, TEdge::Top},       {TAlignLayout::Bottom, TEdge::Bottom},
      {TAlignLayout::Left, TEdge::Left},     {TAlignLayout::Right, TEdge::Right},
  };
  for (const auto& [align, edge] : docking) {
    auto& g = group(align);
    if (g.empty()) continue;
    OrderDocked(g, edge);
    PlaceDocked(g, edge, area, set);
  }

  // 3. Client fills what the docked controls leave.
  for (TControl* c : group(TAlignLayout::Client)) {
    const TBoundsF m = c->FMargins;
    set(c, {area.Left + m.Left, area.Top + m.Top, area.Right - m.Right, area.Bottom - m.Bottom});
  }

  // 4. Contents fills the whole control regardless of siblings; the centred
  // kinds keep their size (or one of it) within the free area.
  for (TControl* c : group(TAlignLayout::Contents)) {
    const TBoundsF m = c->FMargins;
    set(c, {m.Left, m.Top, Width() - m.Right, Height() - m.Bottom});
  }
  auto inner = [&area](const TBoundsF& m) {
    return TRectF{area.Left + m.Left, area.Top + m.Top, area.Right - m.Right, area.Bottom - m.Bottom};
  };
  for (TControl* c : group(TAlignLayout::Center)) {
    const TRectF a = inner(c->FMargins);
    const TRectF b = c->BoundsRect();
    const float x = a.Left + (a.Width() - b.Width()) / 2, y = a.Top + (a.Height() - b.Height()) / 2;
    c->SetBoundsFromLayout({x, y, x + b.Width(), y + b.Height()}, kKeepWidth | kKeepHeight);
  }
  for (TControl* c : group(TAlignLayout::VertCenter)) {
    const TRectF a = inner(c->FMargins);
    const float h = c->BoundsRect().Height();
    const float y = a.Top + (a.Height() - h) / 2;
    c->SetBoundsFromLayout({a.Left, y, a.Right, y + h}, kKeepHeight);
  }
  for (TControl* c : group(TAlignLayout::HorzCenter)) {
    const TRectF a = inner(c->FMargins);
    const float w = c->BoundsRect().Width();
    const float x = a.Left + (a.Width() - w) / 2;
    c->SetBoundsFromLayout({x, a.Top, x + w, a.Bottom}, kKeepWidth);
  }
}

}  // namespace ui
