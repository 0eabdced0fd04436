/*
 * Builds a flat copy of the accessible tree of every showing, exposed form and turns two such
 * copies into change events. BuildSnapshot puts a node for the application first, then Describe
 * walks each form depth first, appending nodes in pre-order and recording each control's weak
 * reference by id in the caller's map; the id index is filled once every node is in. NodeAt
 * hit-tests within one snapshot, and DiffSnapshots matches old and new nodes by id to emit tree,
 * name, state and focus events in that order.
 */
#include "ui/access/AccessibleSnapshot.h"

#include <algorithm>

#include "ui/core/Application.h"
#include "ui/core/Control.h"
#include "ui/core/Form.h"
#include "ui/core/Utf.h"

namespace ui::access {

// The pointer points into FNodes, so it lives only as long as this snapshot.
const TAccessibleNode* TAccessibleSnapshot::Find(std::uint32_t AId) const {
  auto it = FIndex.find(AId);
  return it == FIndex.end() ? nullptr : &FNodes[it->second];
}

// Moves the screen point into each node's window by subtracting that node's WindowOrigin, then
// keeps stepping into the frontmost showing child that holds it until none does.
const TAccessibleNode* TAccessibleSnapshot::NodeAt(std::uint32_t AWithin, TPointF AScreen) const {
  const TAccessibleNode* node = Find(AWithin);
  if (!node) return nullptr;
  auto holds = [AScreen](const TAccessibleNode& n) {
    const TPointF p{AScreen.X - n.WindowOrigin.X, AScreen.Y - n.WindowOrigin.Y};
    return (n.States & TAccessibleState::Showing) && n.Bounds.Contains(p);
  };
  // The application node holds every point; any other start must hold it, or there is no hit.
  if (node->Id != kApplicationNode && !holds(*node)) return nullptr;
  // Frontmost first: later children are drawn above earlier ones.
  for (bool descended = true; descended;) {
    descended = false;
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
      if (const TAccessibleNode* child = Find(*it); child && holds(*child)) {
        node = child;
        descended = true;
        break;
      }
  }
  // Ending on the application node means the point lies in none of its windows.
  return node->Id == kApplicationNode ? nullptr : node;
}

namespace {

void Describe(TControl& AControl, std::uint32_t AParent, int AIndex, TPointF AOrigin,
              float AScale, std::vector<TAccessibleNode>& ANodes,
              std::unordered_map<std::uint32_t, TWeakRef<TControl>>& AControls) {
  const std::uint32_t id = AccessibleId(AControl);
  AControls[id].Reset(&AControl);
  const std::size_t at = ANodes.size();
  ANodes.emplace_back();
  {
    TAccessibleNode& n = ANodes.back();
    n.Id = id;
    n.Parent = AParent;
    n.IndexInParent = AIndex;
    n.Role = AControl.AccessibleRole();
    const std::u16string name = AControl.AccessibleName();
    n.Name = Utf16ToUtf8(name);
    n.Description = Utf16ToUtf8(AControl.AccessibleDescription());
    n.Identity = AControl.Name();
    n.Locale = AControl.AccessibleLocale();
    // A label's text is its name, kept in UTF-16.
    if (n.Role == TAccessibleRole::Label) n.Text = name;
    n.States = AControl.AccessibleStates();
    n.Bounds = AccessibleBounds(AControl);
    n.WindowOrigin = AOrigin;
    n.WindowScale = AScale;
    n.Actions = AccessibleActionCount(AControl);
  }
  const std::vector<TControl*> children = AccessibleChildren(AControl);
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Reached by index, not by reference, since the recursion that follows may reallocate ANodes.
    ANodes[at].Children.push_back(AccessibleId(*children[i]));
    Describe(*children[i], id, static_cast<int>(i), AOrigin, AScale, ANodes, AControls);
  }
}

}  // namespace

TAccessibleSnapshot BuildSnapshot(
    const std::string& AApplicationName,
    std::unordered_map<std::uint32_t, TWeakRef<TControl>>& AControls) {
  TAccessibleSnapshot s;
  // Only controls in this snapshot stay reachable by id.
  AControls.clear();
  s.FNodes.emplace_back();
  s.FNodes.front().Name = AApplicationName;
  s.FNodes.front().States =
      TAccessibleState::Enabled | TAccessibleState::Visible | TAccessibleState::Showing;
  for (TForm* form : Screen().Forms()) {
    if (!form->Showing() || !IsAccessibleExposed(*form)) continue;
    const int index = static_cast<int>(s.FNodes.front().Children.size());
    s.FNodes.front().Children.push_back(AccessibleId(*form));
    // A form without a host gets origin 0,0 and scale 1.
    const TPointF origin = form->Host() ? form->Host()->ClientOrigin() : TPointF{0, 0};
    const float scale = form->Host() ? form->Host()->Scale() : 1.0f;
    Describe(*form, kApplicationNode, index, origin, scale, s.FNodes, AControls);
  }
  // If an id appears twice, the later node wins.
  for (std::size_t i = 0; i < s.FNodes.size(); ++i) s.FIndex[s.FNodes[i].Id] = i;
  return s;
}

// ---------------------------------------------------------------- diff

namespace {

using TKind = TAccessibleEvent::TKind;

// The edit script from AOld to ANew as sequential removals and insertions.
void DiffChildren(std::uint32_t AParent, const std::vector<std::uint32_t>& AOld,
                  const std::vector<std::uint32_t>& ANew, std::vector<TAccessibleEvent>& AOut) {
  if (AOld == ANew) return;
  auto contains = [](const std::vector<std::uint32_t>& v, std::uint32_t id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  };
  // 1. Children gone, from the back so that each index is still valid.
  std::vector<std::uint32_t> current = AOld;
  // Example: old [A,B,C], new [C,A]: B is removed at 1, leaving [A,C]; at i=0, C is removed at 1
  // and added at 0, giving [C,A]; at i=1, A already matches.
  for (std::size_t i = current.size(); i-- > 0;)
    if (!contains(ANew, current[i])) {
      AOut.push_back({TKind::ChildRemoved, AParent, current[i], static_cast<int>(i)});
      current.erase(current.begin() + static_cast<std::ptrdiff_t>(i));
    }
  // 2. Walk the new order; a child out of place is taken out and put in.
  for (std::size_t i = 0; i < ANew.size(); ++i) {
    if (i < current.size() && current[i] == ANew[i]) continue;
    auto at = std::find(current.begin(), current.end(), ANew[i]);
    if (at != current.end()) {
      AOut.push_back(
          {TKind::ChildRemoved, AParent, ANew[i], static_cast<int>(at - current.begin())});
      current.erase(at);
    }
    AOut.push_back({TKind::ChildAdded, AParent, ANew[i], static_cast<int>(i)});
    current.insert(current.begin() + static_cast<std::ptrdiff_t>(i), ANew[i]);
  }
}

void StateEvents(std::uint32_t AId, TAccessibleStates AOld, TAccessibleStates ANew,
                 TAccessibleStates AMask, std::vector<TAccessibleEvent>& AOut) {
  const TAccessibleStates changed = (AOld ^ ANew) & AMask;
  // Emits one event per changed bit with its new value; the loop stops once bit passes the highest
  // changed bit or shifts out to 0.
  for (TAccessibleStates bit = 1; bit != 0 && bit <= changed;
       bit = static_cast<TAccessibleStates>(bit << 1))
    if (changed & bit) AOut.push_back({TKind::StateChanged, AId, 0, 0, bit, (ANew & bit) != 0});
}

}  // namespace

namespace {
// Windows and dialogs say when they start or stop showing: screen readers
// present an alert's contents when it does.
bool IsWindowLike(const TAccessibleNode& ANode) {
  return ANode.Role == TAccessibleRole::Frame || ANode.Role == TAccessibleRole::Dialog ||
         ANode.Role == TAccessibleRole::Alert;
}
}  // namespace

std::vector<TAccessibleEvent> DiffSnapshots(const TAccessibleSnapshot& AOld,
                                            const TAccessibleSnapshot& ANew) {
  std::vector<TAccessibleEvent> tree, names, states, focusOff, focusOn;
  // A window missing from the new snapshot reports that it stopped showing.
  for (const TAccessibleNode& o : AOld.Nodes())
    if (IsWindowLike(o) && (o.States & TAccessibleState::Showing) && !ANew.Find(o.Id))
      states.push_back({TKind::StateChanged, o.Id, 0, 0, TAccessibleState::Showing, false});
  for (const TAccessibleNode& n : ANew.Nodes()) {
    const TAccessibleNode* o = AOld.Find(n.Id);
    // A new node gets no child events of its own; its parent's child diff reports it if that
    // parent already existed.
    if (!o) {
      if (IsWindowLike(n) && (n.States & TAccessibleState::Showing))
        states.push_back({TKind::StateChanged, n.Id, 0, 0, TAccessibleState::Showing, true});
      if (n.States & TAccessibleState::Focused)
        focusOn.push_back({TKind::StateChanged, n.Id, 0, 0, TAccessibleState::Focused, true});
      continue;
    }
    DiffChildren(n.Id, o->Children, n.Children, tree);
    if (o->Name != n.Name) names.push_back({TKind::NameChanged, n.Id});
    if (o->Description != n.Description) names.push_back({TKind::DescriptionChanged, n.Id});
    // Focused is masked out here so it lands in the focus lists instead.
    StateEvents(n.Id, o->States, n.States,
                static_cast<TAccessibleStates>(~TAccessibleState::Focused), states);
    if ((o->States ^ n.States) & TAccessibleState::Active)
      states.push_back({(n.States & TAccessibleState::Active) ? TKind::WindowActivated
                                                              : TKind::WindowDeactivated,
                        n.Id});
    // A lost focus goes to focusOff and a gained one to focusOn.
    StateEvents(n.Id, o->States, n.States, TAccessibleState::Focused,
                (n.States & TAccessibleState::Focused) ? focusOn : focusOff);
  }
  // Tree changes come first, so every node an event names is already placed; focusOff precedes
  // focusOn, so the old focus is released before the new one is announced.
  std::vector<TAccessibleEvent> out = std::move(tree);
  for (auto* part : {&names, &states, &focusOff, &focusOn})
    out.insert(out.end(), part->begin(), part->end());
  return out;
}

}  // namespace ui::access
