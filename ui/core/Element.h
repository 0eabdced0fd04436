// The element tree: every element has an owner (it dies with its owner) and a
// parent (it dies with its parent). The two may differ. Whichever goes first
// destroys the element, exactly once, and the element unlinks itself from
// both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/core/Types.h"

namespace ui {

class TControl;
class TForm;

/// A node of the element tree, with an owner and a parent (see the file's
/// description): destroyed exactly once, with whichever goes first.
class TElement {
 public:
  // Made on a thread other than the user-interface thread, an element is
  // reported (TApplication::CheckUserInterfaceThread) and made without its
  // owner.
  explicit TElement(TElement* AOwner);
  virtual ~TElement();
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;

  TElement* Owner() const { return FOwner; }
  // Elements this one owns, in creation order. (While the element is being
  // destroyed, a slot of one that went already reads as nullptr.)
  const std::vector<TElement*>& Components() const { return FComponents; }

  TElement* Parent() const { return FParent; }
  // Moves the element under a new parent (nullptr detaches it). It goes in
  // front of its new siblings, though never above one of a higher stack
  // level. Throws std::invalid_argument if the new parent is the element
  // itself or one of its descendants.
  void SetParent(TElement* AParent);
  // Children in z-order: the first is drawn first, the last is frontmost.
  // They stand in ascending stack level, each level in its own z-order.
  const std::vector<TElement*>& Children() const { return FChildren; }
  bool IsChildOf(const TElement* AAncestor) const;

  // To the front (back) of the siblings of its own stack level.
  void BringToFront();
  void SendToBack();
  // Siblings of a higher level always lie in front of those of a lower one,
  // whatever is added, brought to the front or sent back later: an overlay
  // (a shown dialog) stays above what the program puts into its window.
  // 0 by default; a change moves the element to the front of its new level.
  int StackLevel() const { return FStackLevel; }
  void SetStackLevel(int ALevel);

  int Tag() const { return FTag; }
  void SetTag(int ATag) { FTag = ATag; }
  const std::string& Name() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }

  // The element's parent if it is a control, else nullptr.
  TControl* ParentControl() const;
  // The form at the root of the parent chain, or nullptr.
  TForm* Root() const;

  bool IsDestroying() const { return FDestroying; }

  // Raised once when the element starts being destroyed, before what it
  // owns and holds goes: weak references to it are already empty and only
  // the sender's identity is left. The handler may destroy other elements
  // (siblings, or what it holds), but not this one. Code that keeps an
  // object alongside an element (a dialog with its elements) learns here
  // that the element is going.
  TNotifyEvent OnDestroying;

  // Shared liveness flag for weak references: becomes false as soon as the
  // element starts being destroyed.
  const std::shared_ptr<bool>& AliveFlag();

  virtual TControl* AsControl() { return nullptr; }
  virtual TForm* AsForm() { return nullptr; }

 protected:
  // Hooks for subclasses. They never run on an element that is being
  // destroyed.
  virtual void ChildrenChanged() {}
  virtual void ParentChanging() {}
  virtual void ParentChanged() {}
  // Moved among its siblings (BringToFront, SendToBack, a new stack level).
  virtual void ZOrderChanged() {}

 private:
  void DestroyContents();
  // Marks the element as going: weak references read empty, and its
  // components note their slots, which they clear as they go.
  void MarkDestroying();
  // Hands what this element holds to the destruction under way, which
  // destroys it after the element (see DestroyContents).
  void HandOverContents();
  void HandOver(TElement* AElement);
  // Leaves the owner's list: a slot cleared while the owner is going, else
  // erased.
  void LeaveOwner();
  // Where the element goes among its siblings (it is not among them): in
  // front of its level, or at its back.
  std::vector<TElement*>::iterator FrontOfLevel(std::vector<TElement*>& ASiblings) const;
  std::vector<TElement*>::iterator BackOfLevel(std::vector<TElement*>& ASiblings) const;
  // To the front or the back of its level; false if it stood there already.
  bool MoveAmongSiblings(bool AToFront);

  TElement* FOwner = nullptr;
  TElement* FParent = nullptr;
  // The slot in the owner's list, valid while the owner is going.
  std::size_t FOwnerSlot = 0;
  std::vector<TElement*> FComponents;
  std::vector<TElement*> FChildren;
  std::shared_ptr<bool> FAlive;
  std::string FName;
  int FTag = 0;
  int FStackLevel = 0;
  bool FDestroying = false;
  // Handed to the destruction under way, which has not reached it yet.
  bool FHandedOver = false;
};

/// A non-owning reference that notices when its element is destroyed: it
/// reads as nullptr from the moment the element starts being destroyed. It
/// converts to T* where a pointer is wanted for the moment; keep the
/// reference, not the pointer.
template <class T>
class TWeakRef {
 public:
  TWeakRef() = default;
  TWeakRef(T* AElement) { Reset(AElement); }  // NOLINT: implicit by design
  void Reset(T* AElement = nullptr) {
    FElement = AElement;
    FAlive = AElement ? static_cast<TElement*>(AElement)->AliveFlag() : nullptr;
  }
  T* Get() const { return FAlive && *FAlive ? FElement : nullptr; }
  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }  // NOLINT: implicit by design
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const T* AOther) const { return Get() == AOther; }

 private:
  T* FElement = nullptr;
  std::shared_ptr<bool> FAlive;
};

}  // namespace ui
