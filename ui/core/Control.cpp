/*
 * Implements control geometry, appearance, focus, painting, hit testing and input on top of the
 * element tree. Each control caches two derived values: its placement (absolute origin, absolute
 * scale, form, the form's child that holds it, and whether it is shown through its chain) and its
 * extent (its own rect united with those of the children that count). Both are rebuilt lazily.
 * PlacementChanged clears placements down the subtree and ExtentChanged clears extents up the
 * parent chain. Setters that change bounds, scale or visibility call both and bracket the change
 * with Repaint, so the old area and the new one are both invalidated. Tree walks keep their own
 * stacks instead of recursing.
 */
#include "ui/core/Control.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Canvas.h"
#include "ui/core/Form.h"

namespace ui {

namespace {
// Paint serials come from one counter, so a serial is never seen twice.
std::uint64_t NextPaintSerial() {
  // A plain static counter, so serials start at 1 and rely on controls being made and repainted
  // only on the user-interface thread.
  static std::uint64_t counter = 0;
  return ++counter;
}
}  // namespace

// Defined with the layout (ControlLayout.cpp).
extern TLayoutCounters GLayoutCounters;

// Each control gets a fresh serial when it is made; Repaint later renews the serial of the form's
// child that holds a changed control.
TControl::TControl(TElement* AOwner) : TElement(AOwner), FPaintSerial(NextPaintSerial()) {}

TControl::~TControl() {
  if (FLayoutEntries > 0) LeaveLayoutRun();
  // One repaint for the whole subtree; children dying with us skip theirs.
  TElement* parent = Parent();
  if (parent && !parent->IsDestroying() && FVisible) Repaint();
}

// ---------------------------------------------------------------- geometry

void TControl::SetBounds(float AX, float AY, float AWidth, float AHeight) {
  // Negative sizes become zero: SetBounds(10, 20, -5, 30) gives the rect {10, 20, 10, 50}.
  ApplyBounds({AX, AY, AX + std::max(0.0f, AWidth), AY + std::max(0.0f, AHeight)}, false);
}

void TControl::SetBoundsFromLayout(const TRectF& ARect, TLayoutKeeps AKeeps) {
  if (FScale == 1) {
    ApplyBounds(ARect, true);
    return;
  }
  // A size the layout keeps is taken as it stands, not back from the
  // covered area, so that rounding never creeps into it.
  const float w = (AKeeps & kKeepWidth) ? Width() : ARect.Width() / FScale;
  const float h = (AKeeps & kKeepHeight) ? Height() : ARect.Height() / FScale;
  ApplyBounds({ARect.Left, ARect.Top, ARect.Left + w, ARect.Top + h}, true);
}

TRectF TControl::BoundsRect() const {
  // FBounds holds the unscaled size; the rect returned is what the control covers in its parent:
  // its top-left as stored, and its size times FScale.
  if (FScale == 1) return FBounds;
  return TRectF::FromSize(FBounds.Left, FBounds.Top, FBounds.Width() * FScale,
                          FBounds.Height() * FScale);
}

void TControl::SetScale(float AScale) {
  // Rejects zero, negative, NaN (which fails the comparison) and infinite scales, an unchanged
  // scale, and forms, which never take a scale.
  if (!(AScale > 0) || !std::isfinite(AScale) || AScale == FScale || AsForm()) return;
  // Repainting before and after the change invalidates both the area covered under the old scale
  // and the one under the new scale.
  Repaint();
  FScale = AScale;
  PlacementChanged();
  ExtentChanged(false);
  Repaint();
  // What it and its descendants cover has changed, though no bounds did.
  NotifyAccessible(*this, TAccessibleChange::Bounds);
  NotifyParentLayout(false);
}

void TControl::ApplyBounds(const TRectF& ARect, bool AFromLayout) {
  TRectF r = ARect;
  if (!(r.Right >= r.Left)) r.Right = r.Left;  // also catches NaN
  if (!(r.Bottom >= r.Top)) r.Bottom = r.Top;
  // Compared after the clamp, so a degenerate rect equal to the current bounds causes no
  // notification at all.
  if (r == FBounds) return;
  const bool resized = r.Width() != FBounds.Width() || r.Height() != FBounds.Height();
  const bool moved = r.Left != FBounds.Left || r.Top != FBounds.Top;
  Repaint();
  FBounds = r;
  if (moved) PlacementChanged();
  ExtentChanged(resized);
  Repaint();
  NotifyAccessible(*this, TAccessibleChange::Bounds);
  // Only a change of size lays out the children again; a move alone does not.
  if (resized) LayOutResized();
  // Bounds set by the layout itself never call back into the parent's layout. For other callers,
  // an aligned control makes its parent realign.
  if (!AFromLayout) NotifyParentLayout(FAlign != TAlignLayout::None);
}

void TControl::NotifyResized() {
  Resized();
  SafeInvoke(OnResize, this);
}

void TControl::NotifyParentLayout(bool AWasAligned) {
  // Realigns the parent only if the control was or is aligned; changing Align from Client to None
  // still realigns, so the space it held is given back.
  if (!AWasAligned && FAlign == TAlignLayout::None) return;
  if (TControl* parent = ParentControl()) parent->Realign();
}

void TControl::SetAlign(TAlignLayout AAlign) {
  if (AAlign == FAlign) return;
  const bool wasAligned = FAlign != TAlignLayout::None;
  FAlign = AAlign;
  NotifyParentLayout(wasAligned);
}

void TControl::SetMargins(const TBoundsF& AMargins) {
  if (AMargins == FMargins) return;
  FMargins = AMargins;
  NotifyParentLayout(false);
}

void TControl::SetPadding(const TBoundsF& APadding) {
  if (APadding == FPadding) return;
  FPadding = APadding;
  // Padding shapes the room for this control's own children, so it realigns itself rather than its
  // parent.
  Realign();
}

// ---------------------------------------------------------------- appearance

void TControl::SetOpacity(float AOpacity) {
  // NaN becomes fully transparent, and values outside 0..1 are clamped: 1.5 becomes 1.
  float v = std::isnan(AOpacity) ? 0.0f : std::clamp(AOpacity, 0.0f, 1.0f);
  if (v == FOpacity) return;
  FOpacity = v;
  Repaint();
}

float TControl::AbsoluteOpacity() const {
  float o = FOpacity;
  // Multiplies along the parent chain: 0.5 inside a 0.5 parent gives 0.25.
  for (TControl* p = ParentControl(); p; p = p->ParentControl()) o *= p->FOpacity;
  return o;
}

void TControl::SetVisible(bool AVisible) {
  if (AVisible == FVisible) return;
  // Hiding repaints while the control is still visible, since Repaint returns early for hidden
  // controls; showing repaints only after the flag is set.
  if (!AVisible) Repaint();
  FVisible = AVisible;
  PlacementChanged();
  ExtentChanged(false);
  if (AVisible) Repaint();
  NotifyParentLayout(false);
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

// Placement().Shown already folds in the visibility of every ancestor control.
bool TControl::IsVisibleInTree() const { return FVisible && Placement().Shown; }

void TControl::SetClipChildren(bool AValue) {
  if (AValue == FClipChildren) return;
  FClipChildren = AValue;
  // Clipping changes which children count toward this control's own extent, so its own extent is
  // cleared (AOwn is true).
  ExtentChanged(true);
  Repaint();
}

void TControl::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  // A control that becomes disabled gives up the focus.
  if (!AValue && IsFocused()) ResetFocus();
  Repaint();
  NotifyAccessible(*this, TAccessibleChange::State);
}

void TControl::SetCanFocus(bool AValue) {
  if (AValue == FCanFocus) return;
  FCanFocus = AValue;
  NotifyAccessible(*this, TAccessibleChange::State);
}

// ---------------------------------------------------------------- focus

void TControl::SetFocus() {
  // Focus goes only to a control that is on a form, shown through its whole chain and enabled
  // itself; otherwise the call is ignored.
  if (TForm* form = Form(); form && IsVisibleInTree() && FEnabled) form->SetFocused(this);
}

void TControl::ResetFocus() {
  if (TForm* form = Form(); form && form->Focused() == this) form->SetFocused(nullptr);
}

bool TControl::IsFocused() const {
  TForm* form = Form();
  return form && form->Focused() == this;
}

void TControl::SetMouseOver(bool AValue) {
  if (AValue == FIsMouseOver) return;
  FIsMouseOver = AValue;
  MouseOverChanged();
}

void TControl::SetPressed(bool AValue) {
  if (AValue == FIsPressed) return;
  FIsPressed = AValue;
  PressedChanged();
}

// ---------------------------------------------------------------- coordinates

// Every control maps its local units onto its parent's by a uniform scale
// and a shift, so the whole chain to the form is one such map: a point P
// lies at origin + P x AbsoluteScale(). The map is kept (see TPlacement).

TControl::TPlacement TControl::Placement() const {
  if (FPlacementValid) return FPlacement;
  // 1. Up past the stale ones, to one that is known or to the root.
  static thread_local std::vector<const TControl*> path;
  path.clear();
  bool keep = true;
  const TControl* c = this;
  for (;;) {
    path.push_back(c);
    const TControl* p = c->ParentControl();
    if (!p) {
      // Placements are cached only when the chain ends at a true root; under an element that is
      // not a control, nothing is stored and each call computes afresh.
      keep = c->Parent() == nullptr;  // beneath an element that is no control
      break;
    }
    // Stops below the first ancestor whose placement is valid; path then runs from this control up
    // to that ancestor's child.
    if (p->FPlacementValid) break;
    c = p;
  }
  // 2. Down again, each from its parent.
  TPlacement m;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const TControl* n = *it;
    ++GLayoutCounters.GeometrySteps;
    if (const TControl* p = n->ParentControl()) {
      // The first step down starts from the valid ancestor's cached placement, and each later step
      // from the placement just computed.
      const TPlacement& pm = it == path.rbegin() ? p->FPlacement : m;
      TPlacement next;
      // Parent at (100, 50) with scale 2 and child Left 10, Top 5 gives the child origin (120,
      // 60); a child FScale of 0.5 then gives an absolute scale of 1.
      next.X = pm.X + pm.Scale * n->FBounds.Left;
      next.Y = pm.Y + pm.Scale * n->FBounds.Top;
      next.Scale = pm.Scale * n->FScale;
      next.Form = pm.Form;
      // Top is the form's direct child that holds n: n itself when its parent is the form,
      // otherwise inherited from the parent.
      next.Top = p == pm.Form ? const_cast<TControl*>(n) : pm.Top;
      next.Shown = pm.Shown && n->FVisible;
      m = next;
    } else {
      m = TPlacement{n->FBounds.Left, n->FBounds.Top, n->FScale, n->Root(), nullptr, n->FVisible};
      // Under elements that are not controls, Top is found by climbing elements to the one
      // directly below the form.
      if (n->Parent()) {
        const TElement* top = n;
        while (top->Parent() && top->Parent() != m.Form) top = top->Parent();
        m.Top = const_cast<TElement*>(top);
      }
    }
    if (keep) {
      n->FPlacement = m;
      n->FPlacementValid = true;
    }
  }
  return m;
}

void TControl::PlacementChanged() {
  // Already stale: nothing to do. The walk below also enters only children whose placement is
  // still valid.
  if (!FPlacementValid) return;
  static thread_local std::vector<TControl*> stale;
  stale.assign(1, this);
  while (!stale.empty()) {
    TControl* c = stale.back();
    stale.pop_back();
    c->FPlacementValid = false;
    ++GLayoutCounters.GeometrySteps;
    for (TElement* e : c->Children())
      if (TControl* k = e->AsControl(); k && k->FPlacementValid) stale.push_back(k);
  }
}

TRectF TControl::Extent() const {
  // Local units: the control's own LocalRect joined with the extents of its visible children, each
  // mapped through that child's position and scale.
  if (FExtentValid) return FExtent;
  // Children first, depth first without recursion: only stale ones are
  // entered, and only those that count (visible, in a parent that does not
  // clip them).
  struct TFrame {
    const TControl* Control;
    std::size_t Next;
  };
  static thread_local std::vector<TFrame> frames;
  frames.assign(1, {this, 0});
  while (!frames.empty()) {
    TFrame& f = frames.back();
    const TControl* c = f.Control;
    const auto& children = c->Children();
    // A clipping control never counts its children, so they are not entered.
    if (!c->FClipChildren && f.Next < children.size()) {
      const TControl* k = children[f.Next++]->AsControl();
      // Valid child extents are reused as they stand; only stale, visible children get a frame of
      // their own.
      if (k && k->FVisible && !k->FExtentValid) frames.push_back({k, 0});
      continue;
    }
    // Every child that counts now has a valid extent, because its frame was finished before its
    // parent's.
    TRectF r = c->LocalRect();
    if (!c->FClipChildren)
      for (TElement* child : children)
        if (const TControl* k = child->AsControl(); k && k->FVisible) {
          const TRectF e = k->FExtent;
          const float s = k->FScale;
          const float x = k->FBounds.Left, y = k->FBounds.Top;
          // A child at (10, 10) with scale 2 and extent {0, 0, 20, 20} covers {10, 10, 50, 50} in
          // this control's space.
          r = r.Union(s == 1 ? e.Offset(x, y)
                             : TRectF{x + e.Left * s, y + e.Top * s, x + e.Right * s, y + e.Bottom * s});
        }
    c->FExtent = r;
    c->FExtentValid = true;
    ++GLayoutCounters.GeometrySteps;
    frames.pop_back();
  }
  return FExtent;
}

void TControl::ExtentChanged(bool AOwn) {
  // With AOwn false only the ancestors are cleared; the climb stops at the first control whose
  // extent is already stale.
  for (TControl* c = AOwn ? this : ParentControl(); c && c->FExtentValid; c = c->ParentControl()) {
    c->FExtentValid = false;
    ++GLayoutCounters.GeometrySteps;
  }
}

TPointF TControl::LocalToAbsolute(TPointF P) const {
  const TPlacement m = Placement();
  // With placement origin (120, 60) and scale 2, the local point (5, 5) maps to (130, 70).
  return {static_cast<float>(m.X + m.Scale * P.X), static_cast<float>(m.Y + m.Scale * P.Y)};
}

float TControl::AbsoluteScale() const { return static_cast<float>(Placement().Scale); }

TPointF TControl::AbsoluteToLocal(TPointF P) const {
  const TPlacement m = Placement();
  if (m.Scale == 1) return {static_cast<float>(P.X - m.X), static_cast<float>(P.Y - m.Y)};
  return {static_cast<float>((P.X - m.X) / m.Scale), static_cast<float>((P.Y - m.Y) / m.Scale)};
}

TRectF TControl::AbsoluteRect() const {
  const TPlacement m = Placement();
  return {static_cast<float>(m.X), static_cast<float>(m.Y),
          static_cast<float>(m.X + m.Scale * Width()), static_cast<float>(m.Y + m.Scale * Height())};
}

TRectF TControl::AbsolutePaintBounds() const {
  const TPlacement m = Placement();
  const TRectF e = Extent();
  // Uses the extent, so the area includes children drawn outside the control's own rect.
  return {static_cast<float>(m.X + m.Scale * e.Left), static_cast<float>(m.Y + m.Scale * e.Top),
          static_cast<float>(m.X + m.Scale * e.Right), static_cast<float>(m.Y + m.Scale * e.Bottom)};
}

TForm* TControl::Form() const { return Placement().Form; }

void TControl::ChildrenChanged() {
  // What was added, removed or moved among the children repaints its own
  // area (ParentChanged, ParentChanging, ZOrderChanged, its destructor).
  ExtentChanged(true);
  // The parent's own layout runs again because its set of children changed.
  Realign();
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

void TControl::ParentChanging() {
  // Runs before the move, while Form() still names the old form, so the old area is repainted and
  // that form is told the control is leaving.
  Repaint();
  if (TForm* form = Form()) form->ControlLeaving(this);
  PlacementChanged();
}

void TControl::ParentChanged() {
  // Repaints at the new place and lets an aligned control's new parent lay out again.
  Repaint();
  NotifyParentLayout(false);
}

// ---------------------------------------------------------------- properties

bool TControl::SetFloatProperty(std::string_view AName, float AValue) {
  // These are the float properties a float animation can drive; an unknown name returns false and
  // leaves the control unchanged.
  if (AName == "Opacity") SetOpacity(AValue);
  else if (AName == "Width") SetWidth(AValue);
  else if (AName == "Height") SetHeight(AValue);
  else if (AName == "Position.X") SetX(AValue);
  else if (AName == "Position.Y") SetY(AValue);
  else return false;
  return true;
}

std::optional<float> TControl::GetFloatProperty(std::string_view AName) const {
  if (AName == "Opacity") return FOpacity;
  if (AName == "Width") return Width();
  if (AName == "Height") return Height();
  if (AName == "Position.X") return X();
  if (AName == "Position.Y") return Y();
  return std::nullopt;
}

// ---------------------------------------------------------------- painting

void TControl::Repaint() {
  if (!FVisible || IsDestroying()) return;
  const TPlacement m = Placement();
  TForm* form = m.Form;
  // Nothing is invalidated without a form, on the form itself, or while any ancestor control is
  // hidden.
  if (!form || form == this || !m.Shown) return;
  // The subtree of the form's child that holds this control changed.
  if (TControl* child = m.Top ? m.Top->AsControl() : nullptr) {
    // A new serial marks that child's subtree as changed, and the form receives both the area and
    // the child.
    child->FPaintSerial = NextPaintSerial();
    form->Invalidate(AbsolutePaintBounds(), child);
  } else {
    form->InvalidateRect(AbsolutePaintBounds());
  }
}

void TControl::Paint(TCanvas&, float) {}

void TControl::PaintTree(TCanvas& ACanvas, float AParentOpacity) {
  // Depth first with a stack of our own, not a call per level.
  struct TFrame {
    TControl* Control;
    std::size_t Next;
    float Opacity;
    float X, Y;
    bool Saves;
  };
  std::vector<TFrame> frames;
  frames.reserve(16);
  // Skips hidden controls and controls whose combined opacity is zero or less; a child of opacity
  // 0 under a 0.5 parent is not painted at all, and neither are its children.
  auto enter = [&](TControl& c, float AOpacity) {
    if (!c.FVisible) return;
    const float opacity = AOpacity * c.FOpacity;
    if (opacity <= 0) return;
    // Children may draw outside their parent unless it clips, so only a
    // clipping or childless control can be skipped by its own bounds.
    const bool clips = c.FClipChildren || c.Children().empty();
    if (clips && !ACanvas.IsVisible(c.BoundsRect())) return;
    // A scale cannot be undone exactly by its inverse: save and restore.
    const bool saves = c.FClipChildren || c.FScale != 1;
    if (saves) ACanvas.Save();
    ACanvas.Translate(c.X(), c.Y());
    if (c.FScale != 1) ACanvas.Scale(c.FScale);
    if (c.FClipChildren) ACanvas.IntersectClip(c.LocalRect());
    c.Paint(ACanvas, opacity);
    // X and Y are recorded so that a frame that did not save can undo its translation by
    // translating back.
    frames.push_back({&c, 0, opacity, c.X(), c.Y(), saves});
  };
  enter(*this, AParentOpacity);
  while (!frames.empty()) {
    TFrame& f = frames.back();
    const auto& children = f.Control->Children();
    if (f.Next < children.size()) {
      TControl* c = children[f.Next++]->AsControl();
      if (c) enter(*c, f.Opacity);
      continue;
    }
    if (f.Saves) ACanvas.Restore();
    else ACanvas.Translate(-f.X, -f.Y);
    frames.pop_back();
  }
}

// ---------------------------------------------------------------- input

TControl* TControl::ObjectAtPoint(TPointF AAbsolute) {
  if (!FVisible) return nullptr;
  // Children first, the frontmost first, depth first without recursion.
  struct TFrame {
    TControl* Control;
    std::size_t Left;  // children not yet looked at, from the front
  };
  std::vector<TFrame> frames;
  frames.reserve(16);
  // Left counts down from the child count, so the last child, painted on top, is looked at first.
  frames.push_back({this, Children().size()});
  while (!frames.empty()) {
    TFrame& f = frames.back();
    if (f.Left > 0) {
      TControl* c = f.Control->Children()[--f.Left]->AsControl();
      if (c && c->FVisible) frames.push_back({c, c->Children().size()});
      continue;
    }
    TControl* c = f.Control;
    frames.pop_back();
    // Each control is tested only after all its children, so a child in front wins over its
    // parent; a control with FHitTest off is passed over, but its children are still tested.
    if (c->FHitTest && c->AbsoluteRect().Contains(AAbsolute)) return c;
  }
  return nullptr;
}

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, TPointF ALocal) {
  // Only the left button changes the pressed state; every button raises OnMouseDown.
  if (AButton == TMouseButton::Left) SetPressed(true);
  SafeInvoke(OnMouseDown, this, AButton, AShift, ALocal.X, ALocal.Y);
}

void TControl::MouseUp(TMouseButton AButton, TShiftState AShift, TPointF ALocal) {
  if (AButton == TMouseButton::Left) SetPressed(false);
  SafeInvoke(OnMouseUp, this, AButton, AShift, ALocal.X, ALocal.Y);
}

void TControl::MouseMove(TShiftState AShift, TPointF ALocal) {
  SafeInvoke(OnMouseMove, this, AShift, ALocal.X, ALocal.Y);
}

void TControl::Click() {
  // A disabled control ignores the click completely: neither DoClick nor OnClick runs.
  if (!FEnabled) return;
  // The weak reference detects a control freed by DoClick, so OnClick is raised only while the
  // control still exists.
  TWeakRef<TControl> self(this);
  try {
    DoClick();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
  if (self) SafeInvoke(OnClick, this);
}

void TControl::KeyDown(TKey& AKey, char16_t& AKeyChar, TShiftState AShift) {
  TWeakRef<TControl> self(this);
  SafeInvoke(OnKeyDown, this, AKey, AKeyChar, AShift);
  // KeyAction runs only if the handler left the control alive and did not consume the key by
  // zeroing both AKey and AKeyChar.
  if (self && (AKey != 0 || AKeyChar != 0)) KeyAction(AKey, AKeyChar, AShift);
}

void TControl::KeyUp(TKey& AKey, char16_t& AKeyChar, TShiftState AShift) {
  SafeInvoke(OnKeyUp, this, AKey, AKeyChar, AShift);
}

}  // namespace ui
