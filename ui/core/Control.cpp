#include "ui/core/Control.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Canvas.h"
#include "ui/core/Form.h"

namespace ui {

TControl::TControl(TElement* AOwner) : TElement(AOwner) {}

TControl::~TControl() {
  // One repaint for the whole subtree; children dying with us skip theirs.
  TElement* parent = Parent();
  if (parent && !parent->IsDestroying() && FVisible) Repaint();
}

// ---------------------------------------------------------------- geometry

void TControl::SetBounds(float AX, float AY, float AWidth, float AHeight) {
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
  if (FScale == 1) return FBounds;
  return TRectF::FromSize(FBounds.Left, FBounds.Top, FBounds.Width() * FScale,
                          FBounds.Height() * FScale);
}

void TControl::SetScale(float AScale) {
  if (!(AScale > 0) || !std::isfinite(AScale) || AScale == FScale || AsForm()) return;
  Repaint();
  FScale = AScale;
  Repaint();
  // What it and its descendants cover has changed, though no bounds did.
  NotifyAccessible(*this, TAccessibleChange::Bounds);
  NotifyParentLayout(false);
}

void TControl::ApplyBounds(const TRectF& ARect, bool AFromLayout) {
  TRectF r = ARect;
  if (!(r.Right >= r.Left)) r.Right = r.Left;  // also catches NaN
  if (!(r.Bottom >= r.Top)) r.Bottom = r.Top;
  if (r == FBounds) return;
  const bool resized = r.Width() != FBounds.Width() || r.Height() != FBounds.Height();
  Repaint();
  FBounds = r;
  Repaint();
  NotifyAccessible(*this, TAccessibleChange::Bounds);
  if (resized) {
    Realign();
    Resized();
    SafeInvoke(OnResize, this);
  }
  if (!AFromLayout) NotifyParentLayout(FAlign != TAlignLayout::None);
}

void TControl::NotifyParentLayout(bool AWasAligned) {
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
  Realign();
}

// ---------------------------------------------------------------- appearance

void TControl::SetOpacity(float AOpacity) {
  float v = std::isnan(AOpacity) ? 0.0f : std::clamp(AOpacity, 0.0f, 1.0f);
  if (v == FOpacity) return;
  FOpacity = v;
  Repaint();
}

float TControl::AbsoluteOpacity() const {
  float o = FOpacity;
  for (TControl* p = ParentControl(); p; p = p->ParentControl()) o *= p->FOpacity;
  return o;
}

void TControl::SetVisible(bool AVisible) {
  if (AVisible == FVisible) return;
  if (!AVisible) Repaint();
  FVisible = AVisible;
  if (AVisible) Repaint();
  NotifyParentLayout(false);
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

bool TControl::IsVisibleInTree() const {
  if (!FVisible) return false;
  for (TControl* p = ParentControl(); p; p = p->ParentControl())
    if (!p->FVisible) return false;
  return true;
}

void TControl::SetClipChildren(bool AValue) {
  if (AValue == FClipChildren) return;
  FClipChildren = AValue;
  Repaint();
}

void TControl::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  FEnabled = AValue;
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
// lies at origin + P x AbsoluteScale(). Without scales these are plain sums.

TPointF TControl::LocalToAbsolute(TPointF P) const {
  for (const TControl* c = this; c; c = c->ParentControl()) {
    if (c->FScale != 1) {
      P.X *= c->FScale;
      P.Y *= c->FScale;
    }
    P.X += c->FBounds.Left;
    P.Y += c->FBounds.Top;
  }
  return P;
}

float TControl::AbsoluteScale() const {
  float s = FScale;
  for (TControl* p = ParentControl(); p; p = p->ParentControl()) s *= p->FScale;
  return s;
}

TPointF TControl::AbsoluteToLocal(TPointF P) const {
  const TPointF origin = LocalToAbsolute({0, 0});
  const float s = AbsoluteScale();
  if (s == 1) return {P.X - origin.X, P.Y - origin.Y};
  return {(P.X - origin.X) / s, (P.Y - origin.Y) / s};
}

TRectF TControl::AbsoluteRect() const {
  const TPointF origin = LocalToAbsolute({0, 0});
  const float s = AbsoluteScale();
  if (s == 1) return TRectF::FromSize(origin.X, origin.Y, Width(), Height());
  return TRectF::FromSize(origin.X, origin.Y, Width() * s, Height() * s);
}

TRectF TControl::AbsolutePaintBounds() const {
  TRectF r = AbsoluteRect();
  if (!FClipChildren)
    for (TElement* child : Children())
      if (TControl* c = child->AsControl(); c && c->FVisible) r = r.Union(c->AbsolutePaintBounds());
  return r;
}

// ---------------------------------------------------------------- layout

void TControl::Realign() {
  if (FUpdating > 0 || FRealigning) {
    // Inside an update, or a child asked for layout while we place
    // children: run (again) once the current pass is over.
    FNeedsRealign = true;
    return;
  }
  FRealigning = true;
  // A handler run during layout (OnResize) may disturb it; a few passes
  // settle it, and a bound keeps a handler that always disturbs from hanging.
  for (int pass = 0; pass < 4; ++pass) {
    FNeedsRealign = false;
    DoRealign();
    if (!FNeedsRealign) break;
  }
  FRealigning = false;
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
// lies nearest the edge.
void OrderDocked(std::vector<TControl*>& AGroup, TEdge AEdge) {
  auto key = [AEdge](const TControl* c) {
    const TRectF b = c->BoundsRect();
    switch (AEdge) {
      case TEdge::Top: return -b.Top;
      case TEdge::Bottom: return b.Bottom;
      case TEdge::Left: return -b.Left;
      case TEdge::Right: return b.Right;
    }
    return 0.0f;
  };
  std::vector<std::pair<TControl*, float>> ordered;
  ordered.reserve(AGroup.size());
  for (TControl* c : AGroup) {
    const float k = key(c);
    auto at = std::find_if(ordered.begin(), ordered.end(),
                           [k](const auto& placed) { return k >= placed.second; });
    ordered.insert(at, {c, k});
  }
  for (std::size_t i = 0; i < ordered.size(); ++i) AGroup[i] = ordered[i].first;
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

void TControl::ChildrenChanged() {
  Realign();
  Repaint();
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

void TControl::ParentChanging() {
  Repaint();
  if (TForm* form = Form()) form->ControlLeaving(this);
}

void TControl::ParentChanged() {
  Repaint();
  NotifyParentLayout(false);
}

// ---------------------------------------------------------------- properties

bool TControl::SetFloatProperty(std::string_view AName, float AValue) {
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
  TForm* form = Form();
  if (!form || form == this || !IsVisibleInTree()) return;
  static std::uint64_t clock = 0;
  const std::uint64_t revision = ++clock;
  for (TControl* c = this; c; c = c->ParentControl()) c->FPaintRevision = revision;
  form->InvalidateRect(AbsolutePaintBounds());
}

void TControl::Paint(TCanvas&, float) {}

void TControl::PaintTree(TCanvas& ACanvas, float AParentOpacity) {
  if (!FVisible) return;
  const float opacity = AParentOpacity * FOpacity;
  if (opacity <= 0) return;
  // Children may draw outside their parent unless it clips, so only a
  // clipping or childless control can be skipped by its own bounds.
  const bool clips = FClipChildren || Children().empty();
  if (clips && !ACanvas.IsVisible(BoundsRect())) return;
  // A scale cannot be undone exactly by its inverse: save and restore.
  const bool saves = FClipChildren || FScale != 1;
  if (saves) ACanvas.Save();
  ACanvas.Translate(X(), Y());
  if (FScale != 1) ACanvas.Scale(FScale);
  if (FClipChildren) ACanvas.IntersectClip(LocalRect());
  Paint(ACanvas, opacity);
  for (TElement* child : Children())
    if (TControl* c = child->AsControl()) c->PaintTree(ACanvas, opacity);
  if (saves) ACanvas.Restore();
  else ACanvas.Translate(-X(), -Y());
}

// ---------------------------------------------------------------- input

TControl* TControl::ObjectAtPoint(TPointF AAbsolute) {
  if (!FVisible) return nullptr;
  const auto& children = Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (TControl* c = (*it)->AsControl())
      if (TControl* hit = c->ObjectAtPoint(AAbsolute)) return hit;
  if (FHitTest && AbsoluteRect().Contains(AAbsolute)) return this;
  return nullptr;
}

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, TPointF ALocal) {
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
  if (!FEnabled) return;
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
  if (self && (AKey != 0 || AKeyChar != 0)) KeyAction(AKey, AKeyChar, AShift);
}

void TControl::KeyUp(TKey& AKey, char16_t& AKeyChar, TShiftState AShift) {
  SafeInvoke(OnKeyUp, this, AKey, AKeyChar, AShift);
}

}  // namespace ui
