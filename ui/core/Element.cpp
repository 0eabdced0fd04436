#include "ui/core/Element.h"

#include <algorithm>
#include <stdexcept>

#include "ui/core/Control.h"
#include "ui/core/Form.h"

namespace ui {

namespace {
void Erase(std::vector<TElement*>& AList, TElement* AItem) {
  auto it = std::find(AList.begin(), AList.end(), AItem);
  if (it != AList.end()) AList.erase(it);
}
}  // namespace

TElement::TElement(TElement* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TElement::~TElement() {
  FDestroying = true;
  if (FAlive) *FAlive = false;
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
  if (FOwner) {
    Erase(FOwner->FComponents, this);
    FOwner = nullptr;
  }
}

void TElement::DestroyContents() {
  // One at a time from the back: a child's destructor may destroy siblings,
  // and each destroyed element unlinks itself from both lists.
  while (!FChildren.empty()) delete FChildren.back();
  while (!FComponents.empty()) delete FComponents.back();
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
  if (AParent == this || (AParent && AParent->IsChildOf(this)))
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
  if (FParent && MoveAmongSiblings(true)) FParent->ChildrenChanged();
}

void TElement::SendToBack() {
  if (FParent && MoveAmongSiblings(false)) FParent->ChildrenChanged();
}

void TElement::SetStackLevel(int ALevel) {
  if (ALevel == FStackLevel) return;
  FStackLevel = ALevel;
  if (FParent && !FParent->FDestroying) {
    MoveAmongSiblings(true);
    FParent->ChildrenChanged();
  }
}

TControl* TElement::ParentControl() const { return FParent ? FParent->AsControl() : nullptr; }

TForm* TElement::Root() const {
  const TElement* e = this;
  while (e->FParent) e = e->FParent;
  return const_cast<TElement*>(e)->AsForm();
}

}  // namespace ui
