/*
 * Implements the accessibility model on top of TControl. Per-control overrides are allocated only
 * when needed, and getters fall back to the control's own defaults. Setters notify the one
 * process-wide listener only when a value really changes. The exposed tree is not stored: it is
 * worked out on each request by walking children and skipping role-None controls. Actions replay a
 * pointer press at the control's centre, with a weak reference guarding each step.
 */
#include "ui/core/Accessibility.h"

#include <algorithm>

#include "ui/core/Control.h"
#include "ui/core/Form.h"

namespace ui {

namespace {
// Null means every notification is dropped after one pointer test.
IAccessibilityListener* GListener = nullptr;
// Pre-incremented in AccessibleId, so the first id given is 1 and 0 stays free to mean none.
std::uint32_t GLastAccessibleId = 0;
}  // namespace

void SetAccessibilityListener(IAccessibilityListener* AListener) { GListener = AListener; }

IAccessibilityListener* AccessibilityListener() { return GListener; }

void NotifyAccessible(TControl& ASource, TAccessibleChange AChange) {
  if (GListener) GListener->AccessibleChanged(ASource, AChange);
}

std::uint32_t AccessibleId(const TControl& AControl) {
  // Written through a const reference, so the field must be mutable. The first call numbers the
  // control, and later calls return that same id.
  if (AControl.FAccessibleId == 0) AControl.FAccessibleId = ++GLastAccessibleId;
  return AControl.FAccessibleId;
}

// ---------------------------------------------------------------- per control

TAccessibleOverrides& TControl::AccessibleOverrides() {
  // Allocated on first write only, so a control without overrides carries just a null pointer.
  if (!FAccessible) FAccessible = std::make_unique<TAccessibleOverrides>();
  return *FAccessible;
}

TAccessibleRole TControl::AccessibleRole() const {
  // HasRole tells an explicit override apart from the Role field's default of None.
  return FAccessible && FAccessible->HasRole ? FAccessible->Role : DefaultAccessibleRole();
}

void TControl::SetAccessibleRole(TAccessibleRole ARole) {
  // Returns early only when an explicit override already equals ARole. A default that merely
  // matches still gets recorded as an override.
  if (AccessibleRole() == ARole && FAccessible && FAccessible->HasRole) return;
  TAccessibleOverrides& o = AccessibleOverrides();
  o.Role = ARole;
  o.HasRole = true;
  // Whether the control is exposed at all may have changed.
  NotifyAccessible(*this, TAccessibleChange::Tree);
}

std::u16string TControl::AccessibleName() const {
  return FAccessible && FAccessible->HasName ? FAccessible->Name : DefaultAccessibleName();
}

void TControl::SetAccessibleName(std::u16string AName) {
  TAccessibleOverrides& o = AccessibleOverrides();
  if (o.HasName && o.Name == AName) return;
  o.Name = std::move(AName);
  o.HasName = true;
  NotifyAccessible(*this, TAccessibleChange::Name);
}

std::u16string TControl::AccessibleDescription() const {
  return FAccessible ? FAccessible->Description : std::u16string();
}

void TControl::SetAccessibleDescription(std::u16string ADescription) {
  // Compares through the getter, so clearing an absent description allocates nothing and notifies
  // no one.
  if (AccessibleDescription() == ADescription) return;
  AccessibleOverrides().Description = std::move(ADescription);
  // A description change is reported as a Name change, since there is no separate kind for it.
  NotifyAccessible(*this, TAccessibleChange::Name);
}

std::string TControl::AccessibleLocale() const {
  // Walks every element up to the root, including non-controls, and the nearest control with a
  // non-empty Locale wins. For example, a label inside a panel set to "ar" reports "ar".
  for (const TElement* e = this; e; e = e->Parent())
    if (const TControl* c = const_cast<TElement*>(e)->AsControl();
        c && c->FAccessible && !c->FAccessible->Locale.empty())
      return c->FAccessible->Locale;
  return {};
}

void TControl::SetAccessibleLocale(std::string ALocale) {
  if ((FAccessible ? FAccessible->Locale : std::string()) == ALocale) return;
  AccessibleOverrides().Locale = std::move(ALocale);
  NotifyAccessible(*this, TAccessibleChange::Name);
}

void TControl::SetAccessibleOwnerStates(TAccessibleStates AStates) {
  // Keeps only the Modal and Default bits, so an owner cannot claim Focused or Showing.
  AStates &= TAccessibleState::Modal | TAccessibleState::Default;
  if ((FAccessible ? FAccessible->States : 0) == AStates) return;
  AccessibleOverrides().States = AStates;
  NotifyAccessible(*this, TAccessibleChange::State);
}

TAccessibleStates TControl::AccessibleStates() const {
  TAccessibleStates s = FAccessible ? FAccessible->States : 0;
  if (FVisible) s |= TAccessibleState::Visible;
  const TForm* form = Form();
  if (form && form->Showing() && IsVisibleInTree()) s |= TAccessibleState::Showing;
  bool enabled = FEnabled;
  // Stops at the first disabled ancestor control, so a disabled panel disables everything beneath
  // it.
  for (const TControl* p = ParentControl(); p && enabled; p = p->ParentControl())
    enabled = p->Enabled();
  if (enabled) s |= TAccessibleState::Enabled;
  if (FCanFocus) s |= TAccessibleState::Focusable;
  if (IsFocused()) s |= TAccessibleState::Focused;
  return s;
}

// ---------------------------------------------------------------- the tree

bool IsAccessibleExposed(const TControl& AControl) {
  return AControl.Visible() && AControl.AccessibleRole() != TAccessibleRole::None;
}

namespace {

void CollectExposed(const TControl& AControl, std::vector<TControl*>& AOut) {
  std::vector<TControl*> kids;
  for (TElement* e : AControl.Children())
    if (TControl* c = e->AsControl(); c && c->Visible()) kids.push_back(c);
  // A stable sort, so siblings with the same top-left corner keep their child order.
  std::stable_sort(kids.begin(), kids.end(), [](const TControl* a, const TControl* b) {
    const TRectF ra = a->BoundsRect(), rb = b->BoundsRect();
    return ra.Top != rb.Top ? ra.Top < rb.Top : ra.Left < rb.Left;
  });
  for (TControl* c : kids) {
    // A role-None child is replaced by its own exposed descendants, recursively. A hidden child
    // was filtered out above, so its whole subtree is skipped.
    if (c->AccessibleRole() != TAccessibleRole::None) AOut.push_back(c);
    else CollectExposed(*c, AOut);
  }
}

}  // namespace

std::vector<TControl*> AccessibleChildren(const TControl& AControl) {
  std::vector<TControl*> children;
  // A push button is a leaf and reports no children.
  if (AControl.AccessibleRole() != TAccessibleRole::PushButton) CollectExposed(AControl, children);
  return children;
}

TControl* AccessibleParent(const TControl& AControl) {
  for (TControl* p = AControl.ParentControl(); p; p = p->ParentControl())
    if (p->AccessibleRole() != TAccessibleRole::None) return p;
  return nullptr;
}

TRectF AccessibleBounds(const TControl& AControl) {
  const TForm* form = AControl.Form();
  // A form's bounds start at its client origin, while any other control's are its absolute rect
  // within the form.
  return form == &AControl ? AControl.LocalRect() : AControl.AbsoluteRect();
}

TRectF AccessibleScreenBounds(const TControl& AControl) {
  const TRectF r = AccessibleBounds(AControl);
  const TForm* form = AControl.Form();
  // Without a host the offset is zero, so screen bounds equal client bounds.
  const TPointF o = form && form->Host() ? form->Host()->ClientOrigin() : TPointF{0, 0};
  return {r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y};
}

// ---------------------------------------------------------------- actions

int AccessibleActionCount(const TControl& AControl) {
  return AControl.AccessibleRole() == TAccessibleRole::PushButton ? 1 : 0;
}

bool DoAccessibleAction(TControl& AControl, int AIndex) {
  // Only index 0 on a push button passes, because every other role has a count of 0.
  if (AIndex < 0 || AIndex >= AccessibleActionCount(AControl)) return false;
  // 1. Only what a pointer could press: not covered by another element.
  TForm* form = AControl.Form();
  if (!form || !form->Showing() || !form->IsReachable(&AControl)) return false;
  // 2. Press, release and click at the centre, each handler free to destroy
  //    the element.
  const TRectF r = AControl.LocalRect();
  // Local coordinates: an 80 by 24 button is pressed at (40, 12).
  const TPointF centre{r.Width() / 2, r.Height() / 2};
  // Becomes null if a handler destroys the control, so each later step is skipped. The call still
  // returns true.
  TWeakRef<TControl> self(&AControl);
  if (AControl.CanFocus()) AControl.SetFocus();
  if (self) AControl.MouseDown(TMouseButton::Left, 0, centre);
  if (self) AControl.MouseUp(TMouseButton::Left, 0, centre);
  if (self) AControl.Click();
  return true;
}

}  // namespace ui
