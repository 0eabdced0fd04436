#include "ui/core/Element.h"

#include <algorithm>
#include <stdexcept>

#include "ui/core/Application.h"
#include "ui/core/Control.h"
#include "ui/core/Form.h"

namespace ui {

namespace {

// From the back: lists are emptied from the back, so the element looked for
// is usually the last.
void Erase(std::vector<TElement*>& AList, TElement* AItem) {
  for (auto it = AList.end(); it != AList.begin();) {
    if (*--it == AItem) {
      AList.erase(it);
      return;
    }
  }
}

// The destruction under way. The elements it destroys hand what they hold
// to it instead of destroying it inside their own destructors, and it
// destroys them in turn: a tree of any depth is destroyed with the stack
// of one level.
struct TTeardown {
  std::vector<TElement*> Pending;  // destroyed from the back
};
TTeardown* GTeardown = nullptr;

}  // namespace

TElement::TElement(TElement* AOwner) : FOwner(AOwner) {
  if (!FOwner) return;
  // Made on another thread, it stays out of its owner's list (which the
  // user-interface thread may be walking), and the caller's to free.
  if (!Application().CheckUserInterfaceThread("TElement(AOwner)")) {
    FOwner = nullptr;
    return;
  }
  FOwner->FComponents.push_back(this);
  if (FOwner->FDestroying) FOwnerSlot = FOwner->FComponents.size() - 1;
}

TElement::~TElement() {
  if (FHandedOver) {
    // Destroyed by someone else before the destruction under way got to it.
    Erase(GTeardown->Pending, this);
    FHandedOver = false;
  }
  MarkDestroying();
  if (OnDestroying) {
    const TNotifyEvent handler = std::move(OnDestroying);
    OnDestroying = nullptr;
    SafeInvoke(handler, this);
  }
  DestroyContents();
  if (FParent) {
    TElement* parent = FParent;
    Erase(parent->FChildren, this);
    FParent = nullptr;
    if (!parent->FDestroying) parent->ChildrenChanged();
  }
  LeaveOwner();
}

void TElement::MarkDestroying() {
  if (FDestroying) return;
  FDestroying = true;
  if (FAlive) *FAlive = false;
  for (std::size_t i = 0; i < FComponents.size(); ++i)
    if (FComponents[i]) FComponents[i]->FOwnerSlot = i;
}

void TElement::LeaveOwner() {
  if (!FOwner) return;
  auto& slots = FOwner->FComponents;
  if (!FOwner->FDestroying) Erase(slots, this);
  else if (FOwnerSlot < slots.size() && slots[FOwnerSlot] == this) slots[FOwnerSlot] = nullptr;
  FOwner = nullptr;
}

void TElement::DestroyContents() {
  if (GTeardown) {
    HandOverContents();
    return;
  }
  TTeardown teardown;
  GTeardown = &teardown;
  // Each one goes with all it held before the next: what it handed over is
  // destroyed from the back, the most recently handed over first, so the
  // order is that of a destruction nested level by level.
  auto drain = [&teardown] {
    while (!teardown.Pending.empty()) {
      TElement* e = teardown.Pending.back();
      teardown.Pending.pop_back();
      e->FHandedOver = false;
      delete e;
    }
  };
  // One at a time from the back: a child's destructor may destroy siblings,
  // and each destroyed element unlinks itself from both lists (a component
  // clears its slot).
  while (!FChildren.empty()) {
    delete FChildren.back();
    drain();
  }
  while (!FComponents.empty()) {
    if (TElement* e = FComponents.back()) delete e;
    else FComponents.pop_back();
    drain();
  }
  GTeardown = nullptr;
}

void TElement::HandOverContents() {
  // Handed over so that they go as they would here: the children from the
  // back, then the other components from the back.
  std::vector<TElement*> order;
  order.reserve(FComponents.size() + FChildren.size());
  for (TElement* e : FComponents)
    if (e && e->FParent != this) order.push_back(e);
  order.insert(order.end(), FChildren.begin(), FChildren.end());
  for (TElement* e : order) HandOver(e);
  FChildren.clear();
  FComponents.clear();
}

void TElement::HandOver(TElement* AElement) {
  TElement* e = AElement;
  if (e->FHandedOver) return;
  if (e->FDestroying) {
    // Already in its own destructor (it destroys this one): it must not
    // reach back into this element when it carries on.
    if (e->FParent == this) e->FParent = nullptr;
    if (e->FOwner == this) e->FOwner = nullptr;
    return;
  }
  // It leaves a tree that stays as it would by dying now: its area is
  // repainted and its former parent lays out again.
  TElement* parent = e->FParent;
  if (parent && parent != this && !parent->FDestroying)
    if (TControl* c = e->AsControl(); c && c->Visible()) c->Repaint();
  e->MarkDestroying();
  if (parent && parent != this) {
    Erase(parent->FChildren, e);
    if (!parent->FDestroying) parent->ChildrenChanged();
  }
  e->FParent = nullptr;
  // What it holds stays in place until it goes, but no longer on a form.
  if (TControl* c = e->AsControl()) c->PlacementChanged();
  if (e->FOwner != this) e->LeaveOwner();
  e->FOwner = nullptr;
  e->FHandedOver = true;
  GTeardown->Pending.push_back(e);
}

const std::shared_ptr<bool>& TElement::AliveFlag() {
  if (!FAlive) FAlive = std::make_shared<bool>(!FDestroying);
  return FAlive;
}

bool TElement::IsChildOf(const TElement* AAncestor) const {
  for (const TElement* p = FParent; p; p = p->FParent)
    if (p == AAncestor) return true;
  return false;
}

void TElement::SetParent(TElement* AParent) {
  if (AParent == FParent) return;
  if (!Application().CheckUserInterfaceThread("SetParent")) return;
  // Only an element with children can be above the new parent.
  if (AParent == this || (AParent && !FChildren.empty() && AParent->IsChildOf(this)))
    throw std::invalid_argument("SetParent: an element cannot be placed inside itself");
  if (FDestroying || (AParent && AParent->FDestroying)) return;
  ParentChanging();
  if (TElement* old = FParent) {
    Erase(old->FChildren, this);
    FParent = nullptr;
    old->ChildrenChanged();
  }
  FParent = AParent;
  if (AParent) {
    AParent->FChildren.insert(FrontOfLevel(AParent->FChildren), this);
    AParent->ChildrenChanged();
  }
  ParentChanged();
}

std::vector<TElement*>::iterator TElement::FrontOfLevel(std::vector<TElement*>& ASiblings) const {
  // Higher levels are few and at the end: look from there.
  auto it = ASiblings.end();
  while (it != ASiblings.begin() && (*(it - 1))->FStackLevel > FStackLevel) --it;
  return it;
}

std::vector<TElement*>::iterator TElement::BackOfLevel(std::vector<TElement*>& ASiblings) const {
  auto it = ASiblings.begin();
  while (it != ASiblings.end() && (*it)->FStackLevel < FStackLevel) ++it;
  return it;
}

bool TElement::MoveAmongSiblings(bool AToFront) {
  auto& siblings = FParent->FChildren;
  const auto was = std::find(siblings.begin(), siblings.end(), this) - siblings.begin();
  siblings.erase(siblings.begin() + was);
  const auto to = AToFront ? FrontOfLevel(siblings) : BackOfLevel(siblings);
  const bool moved = to - siblings.begin() != was;
  siblings.insert(to, this);
  return moved;
}

void TElement::BringToFront() {
  if (!FParent || !MoveAmongSiblings(true)) return;
  FParent->ChildrenChanged();
  ZOrderChanged();
}

void TElement::SendToBack() {
  if (!FParent || !MoveAmongSiblings(false)) return;
  FParent->ChildrenChanged();
  ZOrderChanged();
}

void TElement::SetStackLevel(int ALevel) {
  if (ALevel == FStackLevel) return;
  FStackLevel = ALevel;
  if (FParent && !FParent->FDestroying) {
    MoveAmongSiblings(true);
    FParent->ChildrenChanged();
    ZOrderChanged();
  }
}

TControl* TElement::ParentControl() const { return FParent ? FParent->AsControl() : nullptr; }

TForm* TElement::Root() const {
  const TElement* e = this;
  while (e->FParent) e = e->FParent;
  return const_cast<TElement*>(e)->AsForm();
}

}  // namespace ui
