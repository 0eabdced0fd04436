// A frozen copy of every shown form's accessible tree, made on the
// user-interface thread and read by a screen-reader bridge's own thread,
// and the events that turn one copy into the next. Plain data on the core
// alone, so every platform's bridge builds on it and tests it headless.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/core/Accessibility.h"
#include "ui/core/Element.h"
#include "ui/core/Geometry.h"

namespace ui::access {

// Node 0 is the application; every other id is the control's AccessibleId.
inline constexpr std::uint32_t kApplicationNode = 0;

struct TAccessibleNode {
  std::uint32_t Id = kApplicationNode;
  std::uint32_t Parent = kApplicationNode;  // the application's parent is the desktop
  int IndexInParent = -1;
  std::vector<std::uint32_t> Children;
  TAccessibleRole Role = TAccessibleRole::None;  // None for the application
  std::string Name;                              // UTF-8
  std::string Description;
  std::string Identity;  // the element's own name ("Button1"), for automation
  std::u16string Text;   // a label's text, for the Text interface
  std::string Locale;    // its texts' language ("pt_BR"); empty: not known
  TAccessibleStates States = 0;
  TRectF Bounds;         // in its window's client coordinates
  TPointF WindowOrigin;  // the window's client area on the screen
  float WindowScale = 1;  // its window's device pixels per unit
  int Actions = 0;
};

class TAccessibleSnapshot {
 public:
  const TAccessibleNode* Find(std::uint32_t AId) const;
  const std::vector<TAccessibleNode>& Nodes() const { return FNodes; }
  // The deepest node whose bounds hold the point (screen coordinates), or
  // nullptr.
  const TAccessibleNode* NodeAt(std::uint32_t AWithin, TPointF AScreen) const;

 private:
  friend TAccessibleSnapshot BuildSnapshot(const std::string&,
                                           std::unordered_map<std::uint32_t, TWeakRef<TControl>>&);
  std::vector<TAccessibleNode> FNodes;  // parents before their children
  std::unordered_map<std::uint32_t, std::size_t> FIndex;
};

// Describes the shown forms (their exposed descendants below them) under
// an application node named AApplicationName. AControls receives the
// control behind each id, for actions the bridge sends back to this thread.
TAccessibleSnapshot BuildSnapshot(const std::string& AApplicationName,
                                  std::unordered_map<std::uint32_t, TWeakRef<TControl>>& AControls);

struct TAccessibleEvent {
  enum class TKind : std::uint8_t {
    ChildAdded,    // Child at Index of Source
    ChildRemoved,  // Child that was at Index of Source
    NameChanged,
    DescriptionChanged,
    StateChanged,  // State turned On or off
    WindowActivated,
    WindowDeactivated,
  };
  TKind Kind;
  std::uint32_t Source = 0;
  std::uint32_t Child = 0;
  int Index = 0;
  TAccessibleStates State = 0;
  bool On = false;
  friend bool operator==(const TAccessibleEvent&, const TAccessibleEvent&) = default;
};

// What a client that knew AOld must hear to know ANew, in an order it can
// apply one by one: children removed and added (indices as they stand after
// the events before), then names and descriptions, then states (a window
// or dialog that appears or goes says it is showing or no longer), and the
// focus last (the old focus off before the new one on), so that a screen
// reader meets a new dialog before the focus lands inside it.
std::vector<TAccessibleEvent> DiffSnapshots(const TAccessibleSnapshot& AOld,
                                            const TAccessibleSnapshot& ANew);

}  // namespace ui::access
