// The accessibility model: what each element tells assistive technology
// (screen readers, switch access) about itself, and the one listener that
// hears about changes. A platform bridge (AT-SPI on Linux, UI Automation on
// Windows) turns this into its protocol; nothing here knows any of them.
//
// Which elements are seen: every visible control whose role is not None.
// Decorative elements (a backdrop, a layout container that only arranges)
// have the role None; their visible children take their place, so the
// accessible tree skips them. A push button is a leaf: its caption is its
// name, not a child.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/Geometry.h"

namespace ui {

class TControl;
class TForm;

enum class TAccessibleRole : std::uint8_t {
  None,  // not exposed; its children are hoisted to its nearest exposed ancestor
  Frame,
  PushButton,
  Label,
  Panel,
  Dialog,
  Alert,
  Image,
};

using TAccessibleStates = std::uint16_t;
namespace TAccessibleState {
// Showing: visible with every ancestor, in a shown form.
inline constexpr TAccessibleStates Showing = 1 << 0;
inline constexpr TAccessibleStates Visible = 1 << 1;    // its own Visible
inline constexpr TAccessibleStates Enabled = 1 << 2;    // enabled with every ancestor
inline constexpr TAccessibleStates Focusable = 1 << 3;  // Tab navigation may visit it
inline constexpr TAccessibleStates Focused = 1 << 4;
inline constexpr TAccessibleStates Modal = 1 << 5;      // set by the element's owner
inline constexpr TAccessibleStates Default = 1 << 6;    // set by the element's owner
inline constexpr TAccessibleStates Active = 1 << 7;     // a form that is the active window
}  // namespace TAccessibleState

// What changed, for a listener that wants to be precise; a bridge that
// compares whole snapshots may ignore it.
enum class TAccessibleChange : std::uint8_t { Tree, Name, State, Focus, Bounds };

/// Hears every change of any form's accessible tree, on the user-interface
/// thread, while the change is being made: it must not touch the tree from
/// inside the call (note the change, act on it later).
class IAccessibilityListener {
 public:
  virtual ~IAccessibilityListener() = default;
  virtual void AccessibleChanged(TControl& ASource, TAccessibleChange AChange) = 0;
};

// One listener for the whole process (a bridge), or none: then every
// notification costs one test of a pointer.
void SetAccessibilityListener(IAccessibilityListener* AListener);
IAccessibilityListener* AccessibilityListener();
void NotifyAccessible(TControl& ASource, TAccessibleChange AChange);

/// What an element's owner sets beyond the element's own defaults.
struct TAccessibleOverrides {
  TAccessibleRole Role = TAccessibleRole::None;
  bool HasRole = false;
  bool HasName = false;
  std::u16string Name;
  std::u16string Description;
  // The language its texts are in, as a POSIX locale name ("pt_BR", "ar");
  // empty: its parent's.
  std::string Locale;
  TAccessibleStates States = 0;  // only Modal and Default are taken from here
};

// The element's description, read through its role, name and states.
// Children are the exposed descendants of AControl in reading order:
// siblings by their top edge, then left edge (stable, so elements that
// overlap keep their z-order).
std::vector<TControl*> AccessibleChildren(const TControl& AControl);
// The nearest exposed ancestor, or nullptr for a form (or a detached control).
TControl* AccessibleParent(const TControl& AControl);
bool IsAccessibleExposed(const TControl& AControl);

// Where the element is: in its window's client coordinates (a form covers
// its whole client area), and on the screen, by where the form's host says
// the client area lies.
TRectF AccessibleBounds(const TControl& AControl);
TRectF AccessibleScreenBounds(const TControl& AControl);

// The element's one action, if it has one: push buttons have "click".
inline constexpr const char* kAccessibleClick = "click";
int AccessibleActionCount(const TControl& AControl);
// Presses the element exactly as a pointer click on its centre does (the
// press, the release and the click, with their handlers), provided a pointer
// could reach it there: an element covered by another (a dialog's backdrop)
// is not pressed. Returns whether it was pressed.
bool DoAccessibleAction(TControl& AControl, int AIndex);

// Every control's identity for bridges: unique for the process, never
// reused, 0 for none. Given on first use.
std::uint32_t AccessibleId(const TControl& AControl);

}  // namespace ui
