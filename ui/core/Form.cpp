/*
 * Runs a top-level window: it registers with the screen, shows and hides itself through a host
 * made on first show, routes the host's pointer and key input to its controls, and collects the
 * area to repaint. Focus, hover and capture are weak references. Each input step re-checks them,
 * and a weak reference to the form itself, after any handler runs, because a handler may destroy
 * the target or the form. Invalidate merges requests into one dirty rectangle plus a short
 * per-child list, and TakeDirtyRect hands both to the painter and starts afresh.
 */
#include "ui/core/Form.h"

#include <algorithm>
#include <cstdio>

#include "ui/core/Application.h"
#include "ui/core/Canvas.h"
#include "ui/core/Style.h"

namespace ui {

// A new form is 640 by 480 units and registers with the screen at once.
TForm::TForm(TElement* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 640, 480);
  SetHitTest(false);
  Screen().AddForm(this);
}

// Deactivating before leaving the screen clears the screen's active form if it is this one.
TForm::~TForm() {
  if (FActive) Deactivate();
  Screen().RemoveForm(this);
  // The host goes first: it must not reach back into a half-destroyed form.
  FHost.reset();
}

void TForm::SetCaption(std::u16string ACaption) {
  if (ACaption == FCaption) return;
  FCaption = std::move(ACaption);
  if (FHost) FHost->CaptionChanged();
  NotifyAccessible(*this, TAccessibleChange::Name);
}

// InvalidateAll goes through InvalidateRect, so a size change also bumps BackgroundSerial.
void TForm::SetClientSize(float AWidth, float AHeight) {
  SetBounds(0, 0, AWidth, AHeight);
  InvalidateAll();
}

void TForm::Resized() {
  if (FHost) FHost->ClientSizeChanged();
  InvalidateAll();
}

void TForm::SetFill(TAlphaColor AColor) {
  if (AColor == FFill) return;
  FFill = AColor;
  InvalidateAll();
}

void TForm::SetHost(std::unique_ptr<IFormHost> AHost) { FHost = std::move(AHost); }

// With no platform no host is made, yet the form still counts as showing and is wholly marked
// dirty; the host's Show runs after that state is set, as IFormHost expects.
void TForm::Show() {
  if (!Application().CheckUserInterfaceThread("TForm::Show")) return;
  if (!FHost)
    if (IPlatform* platform = Application().Platform()) FHost = platform->CreateFormHost(*this);
  FShowing = true;
  InvalidateAll();
  if (FHost) FHost->Show();
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

// Deactivation comes before the host's Hide, so the host sees a form that is neither showing nor
// active.
void TForm::Hide() {
  if (!Application().CheckUserInterfaceThread("TForm::Hide")) return;
  if (!FShowing) return;
  FShowing = false;
  if (FActive) Deactivate();
  if (FHost) FHost->Hide();
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

// Both handlers may delete the form, so the weak self-reference is checked after each. Closing the
// main form ends the application and is never freed here, even with TCloseAction::Free; delete
// this comes last, with no member touched after it.
void TForm::Close() {
  if (!Application().CheckUserInterfaceThread("TForm::Close")) return;
  bool canClose = true;
  TWeakRef<TForm> self(this);
  SafeInvoke(OnCloseQuery, this, canClose);
  if (!self || !canClose) return;
  TCloseAction action = TCloseAction::Hide;
  SafeInvoke(OnClose, this, action);
  if (!self || action == TCloseAction::None) return;
  const bool isMain = Application().MainForm() == this;
  Hide();
  if (isMain) Application().Terminate();
  else if (action == TCloseAction::Free) delete this;
}

// The other active form is deactivated first, so at most one form holds FActive through these
// calls and the screen points at it.
void TForm::Activate() {
  if (FActive) return;
  if (TForm* other = Screen().ActiveForm(); other && other != this) other->Deactivate();
  FActive = true;
  Screen().SetActive(this);
  NotifyAccessible(*this, TAccessibleChange::State);
  SafeInvoke(OnActivate, this);
}

void TForm::Deactivate() {
  if (!FActive) return;
  FActive = false;
  if (Screen().ActiveForm() == this) Screen().SetActive(nullptr);
  NotifyAccessible(*this, TAccessibleChange::State);
  SafeInvoke(OnDeactivate, this);
}

// ---------------------------------------------------------------- focus

TControl* TForm::Focused() const {
  // A control that left the form or was hidden no longer takes keys.
  TControl* c = FFocused.Get();
  // The weak reference is kept even when this returns nullptr, so a control hidden and shown again
  // reads as focused once more.
  return c && c->Root() == this && c->IsVisibleInTree() ? c : nullptr;
}

// The comparison uses Focused(), not FFocused, so a stale or hidden focus is replaced. FFocused
// changes before the old control's OnExit runs, so that handler already sees it unfocused.
void TForm::SetFocused(TControl* AControl) {
  TControl* old = Focused();
  if (AControl == old) return;
  FFocused.Reset(AControl);
  NotifyAccessible(*this, TAccessibleChange::Focus);
  if (old) {
    old->FocusChanged();
    SafeInvoke(old->OnExit, old);
  }
  // Re-read because OnExit may have moved focus elsewhere, and a hidden control or one outside
  // this form is stored but gets no OnEnter.
  if (TControl* now = Focused(); now && now == AControl) {
    now->FocusChanged();
    SafeInvoke(now->OnEnter, now);
  }
}

// A disabled ancestor also makes the control unreachable.
bool TForm::IsReachable(TControl* AControl) {
  if (!AControl->IsVisibleInTree() || !AControl->Enabled()) return false;
  for (TControl* p = AControl->ParentControl(); p; p = p->ParentControl())
    if (!p->Enabled()) return false;
  // Covered by another element (a dialog's backdrop, say): not reachable.
  const TRectF r = AControl->AbsoluteRect();
  // Example: a control spanning (10,20) to (110,60) is tested at (60,40).
  TControl* top = ObjectAtPoint({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  return top == AControl || (top && top->IsChildOf(AControl));
}

void TForm::SelectNext(bool AForward) {
  // Depth-first, each parent's children ordered by TabOrder (stable, so
  // equal orders keep creation order); a stack of our own, not a call per
  // level.
  std::vector<TControl*> order;
  std::vector<TControl*> pending{this};
  while (!pending.empty()) {
    TControl* c = pending.back();
    pending.pop_back();
    // The form itself is never in the tab order, only its descendants.
    if (c != this && c->CanFocus() && c->TabStop()) order.push_back(c);
    std::vector<TControl*> kids;
    for (TElement* e : c->Children())
      if (TControl* k = e->AsControl()) kids.push_back(k);
    std::stable_sort(kids.begin(), kids.end(), [](TControl* a, TControl* b) {
      // A negative TabOrder sorts after every non-negative one: orders 2, -1, 0 visit as 0, 2, -1.
      const int ta = a->TabOrder() < 0 ? 1 << 30 : a->TabOrder();
      const int tb = b->TabOrder() < 0 ? 1 << 30 : b->TabOrder();
      return ta < tb;
    });
    // Pushed in reverse so the first sorted child is popped next, which gives a depth-first
    // pre-order.
    pending.insert(pending.end(), kids.rbegin(), kids.rend());
  }
  std::vector<TControl*> reachable;
  for (TControl* c : order)
    if (IsReachable(c) || c == Focused()) reachable.push_back(c);
  if (reachable.empty()) return;
  auto at = std::find(reachable.begin(), reachable.end(), Focused());
  const std::size_t n = reachable.size();
  // With nothing focused and n = 4, forward starts at 3, so step 1 lands on index 0; backward
  // starts at 0, so step 1 lands on 3.
  std::size_t start = at == reachable.end() ? (AForward ? n - 1 : 0) : at - reachable.begin();
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t i = AForward ? (start + step) % n : (start + n - step) % n;
    // The reachability check runs again because the focused control was let in unconditionally.
    if (reachable[i] != Focused() && IsReachable(reachable[i])) {
      SetFocused(reachable[i]);
      return;
    }
  }
}

// Everything inside the leaving subtree is forgotten. Focus goes through SetFocused, so OnExit
// fires, but the hovered control only loses its mouse-over state, with no OnMouseLeave.
void TForm::ControlLeaving(TControl* AControl) {
  auto inside = [AControl](TControl* c) { return c && (c == AControl || c->IsChildOf(AControl)); };
  if (inside(FFocused.Get())) SetFocused(nullptr);
  if (TControl* h = FHovered.Get(); inside(h)) {
    FHovered.Reset();
    h->SetMouseOver(false);
  }
  if (TControl* c = FCaptured.Get(); inside(c)) {
    FCaptured.Reset();
    c->SetPressed(false);
  }
}

TAccessibleStates TForm::AccessibleStates() const {
  // Showing is taken from the form's own state rather than from TControl's computation.
  TAccessibleStates s = TControl::AccessibleStates() & ~TAccessibleState::Showing;
  if (FShowing && Visible()) s |= TAccessibleState::Showing;
  if (FActive) s |= TAccessibleState::Active;
  return s;
}

// ---------------------------------------------------------------- input

void TForm::UpdateHover(TPointF APoint) {
  TControl* now = ObjectAtPoint(APoint);
  // While a control is captured, no other control hovers.
  if (TControl* captured = FCaptured.Get())  // while captured only the captor hovers
    now = (now == captured) ? captured : nullptr;
  TControl* old = FHovered.Get();
  if (now == old) return;
  FHovered.Reset(now);
  TWeakRef<TForm> self(this);
  if (old) {
    old->SetMouseOver(false);
    SafeInvoke(old->OnMouseLeave, old);
  }
  if (self && now && FHovered.Get() == now) {
    now->SetMouseOver(true);
    SafeInvoke(now->OnMouseEnter, now);
  }
}

// Handlers may destroy anything, the form included: each step re-checks
// through weak references before it touches the form or the target again.

namespace {
std::uint8_t ButtonBit(TMouseButton AButton) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AButton));
}
}  // namespace

void TForm::MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY) {
  const TPointF p{AX, AY};
  TWeakRef<TForm> self(this);
  // A press of a button already held means its release never reached us
  // (it happened outside, say): start afresh rather than stay captured.
  if (FButtonsDown & ButtonBit(AButton)) {
    FButtonsDown = 0;
    if (TControl* stale = FCaptured.Get()) stale->SetPressed(false);
    FCaptured.Reset();
  }
  // Capture is taken only by the first press; later buttons pressed while one is held go to the
  // same captor.
  FButtonsDown |= ButtonBit(AButton);
  UpdateHover(p);
  if (!self) return;
  TControl* target = FCaptured.Get();
  if (!target) {
    target = ObjectAtPoint(p);
    // A press on empty space or on the form's background captures nothing.
    if (!target || target == this) return;
    FCaptured.Reset(target);
  }
  // A disabled target stays captured but receives nothing.
  if (!target->Enabled()) return;
  TWeakRef<TControl> t(target);
  if (target->CanFocus() && AButton == TMouseButton::Left) target->SetFocus();
  // SetFocus can run OnEnter and OnExit handlers, so both references are re-checked first.
  if (self && t) target->MouseDown(AButton, AShift, target->AbsoluteToLocal(p));
}

void TForm::MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY) {
  const TPointF p{AX, AY};
  TWeakRef<TForm> self(this);
  // The capture lasts while any button is held: a second button pressed
  // and released during a click neither ends it nor takes the click away.
  TControl* target = FCaptured.Get();
  FButtonsDown &= static_cast<std::uint8_t>(~ButtonBit(AButton));
  // Capture ends only once every bit is clear, as in press Left, press Right, release Right,
  // release Left.
  if (FButtonsDown == 0) FCaptured.Reset();
  // The Root check skips a captor that has since left this form.
  if (target && target->Root() == this) {
    TWeakRef<TControl> t(target);
    target->MouseUp(AButton, AShift, target->AbsoluteToLocal(p));
    // A click is a press and release of the primary button on one element.
    if (self && t && AButton == TMouseButton::Left && ObjectAtPoint(p) == target) target->Click();
  }
  // Hover is updated after the release because capture may just have ended, which lets other
  // controls hover again.
  if (self) UpdateHover(p);
}

void TForm::MouseMove(TShiftState AShift, float AX, float AY) {
  const TPointF p{AX, AY};
  TWeakRef<TForm> self(this);
  UpdateHover(p);
  if (!self) return;
  TControl* target = FCaptured.Get();
  // Moves go to the captor if there is one, else to the hovered control.
  if (!target) target = FHovered.Get();
  if (target && target->Root() == this) target->MouseMove(AShift, target->AbsoluteToLocal(p));
}

void TForm::MouseLeave() {
  if (TControl* old = FHovered.Get()) {
    FHovered.Reset();
    old->SetMouseOver(false);
    SafeInvoke(old->OnMouseLeave, old);
  }
}

void TForm::KeyDown(TKey AKey, char16_t AKeyChar, TShiftState AShift) {
  if (AKey == vk::Tab) {
    // Tab is handled by the form and never reaches the control; with Shift held it moves backward.
    SelectNext((AShift & TShift::Shift) == 0);
    return;
  }
  // The qualified call runs TControl's own KeyDown and bypasses any override in the focused
  // control's class.
  if (TControl* c = Focused()) c->TControl::KeyDown(AKey, AKeyChar, AShift);
}

void TForm::KeyUp(TKey AKey, char16_t AKeyChar, TShiftState AShift) {
  if (TControl* c = Focused()) c->TControl::KeyUp(AKey, AKeyChar, AShift);
}

// ---------------------------------------------------------------- painting

void TForm::InvalidateRect(const TRectF& ARect) {
  ++FBackgroundSerial;
  Invalidate(ARect, nullptr);
}

// Clipped to the form first, so a request entirely outside it changes nothing. Each asker, and a
// null Child for the background, gets one merged part. Once a seventeenth distinct asker arrives,
// the list is dropped and marked incomplete until the next take.
void TForm::Invalidate(const TRectF& ARect, const TControl* AChild) {
  const TRectF r = ARect.Intersect(LocalRect());
  if (r.IsEmpty()) return;
  if (FDirtyParts.Complete) {
    std::vector<TDirtyPart>& parts = FDirtyParts.Parts;
    auto part = std::find_if(parts.begin(), parts.end(), [AChild](const TDirtyPart& P) { return P.Child == AChild; });
    if (part != parts.end()) {
      part->Rect = part->Rect.Union(r);
    } else if (parts.size() < kDirtyParts) {
      parts.push_back({AChild, r});
    } else {
      FDirtyParts.Complete = false;
      parts.clear();
    }
  }
  const bool wasClean = FDirty.IsEmpty();
  FDirty = FDirty.Union(r);
  // The host hears only of the change from clean to dirty, not of each later union.
  if (wasClean && FHost) FHost->Invalidate();
}

TRectF TForm::TakeDirtyRect() {
  TRectF r = FDirty;
  FDirty = {};
  // The parts change hands; the vectors keep their room.
  const std::uint64_t take = FTakenParts.Take + 1;
  std::swap(FTakenParts, FDirtyParts);
  FTakenParts.Take = take;
  // After the swap this holds the previously taken list; clearing it keeps its capacity.
  FDirtyParts.Parts.clear();
  FDirtyParts.Complete = true;
  return r;
}

TAlphaColor TForm::PaintedFill() const {
  // TAlphaColors::Null means the current style's form fill is used.
  return FFill == TAlphaColors::Null ? Style().FormFill : FFill;
}

void TForm::Paint(TCanvas& ACanvas, float AOpacity) {
  ACanvas.FillRect(LocalRect(), 0, 0, TCorner::All, PaintedFill(), AOpacity);
}

void TForm::PaintTo(TCanvas& ACanvas) { PaintLayers(ACanvas, 0, Children().size()); }

void TForm::PaintLayers(TCanvas& ACanvas, std::size_t AFirst, std::size_t AEnd) {
  // The background is painted only when painting starts at the bottom layer; AEnd is clamped to
  // the current child count.
  if (AFirst == 0) Paint(ACanvas, 1);
  const auto& children = Children();
  for (std::size_t i = AFirst; i < std::min(AEnd, children.size()); ++i)
    if (TControl* c = children[i]->AsControl()) c->PaintTree(ACanvas, 1);
}

}  // namespace ui
