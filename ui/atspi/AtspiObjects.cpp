// The AT-SPI objects: every answer is read from the latest snapshot on the
// bridge thread; actions are sent to the user-interface thread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui/atspi/AtspiImpl.h"
#include "ui/core/Application.h"
#include "ui/core/Control.h"
#include "ui/core/Utf.h"

namespace ui::atspi {

namespace {

// The interfaces as the protocol defines them, limited to what is served.
constexpr const char* kIntrospection = R"xml(<node>
 <interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="Locale" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetApplication"><arg direction="out" type="(so)"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
 </interface>
 <interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  <method name="GetApplicationBusAddress"><arg direction="out" type="s"/></method>
 </interface>
 <interface name="org.a11y.atspi.Component">
  <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetLayer"><arg direction="out" type="u"/></method>
  <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
  <method name="GetAlpha"><arg direction="out" type="d"/></method>
 </interface>
 <interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
 </interface>
 <interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetAttributeValue"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="out" type="s"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="AddSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="RemoveSelection"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
 </interface>
 <interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
 </interface>
</node>)xml";

// Interface names used to route method calls and property reads. They also fill GetInterfaces
// answers and are looked up in the parsed introspection data; each must match an interface name in
// kIntrospection exactly.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";

// ---------------------------------------------------------------- vocabulary

struct TRoleWords {
  // The AT-SPI role number that GetRole returns. Name is the text GetRoleName and
  // GetLocalizedRoleName both return, so the two names are the same in every locale.
  std::uint32_t Code;  // AtspiRole
  const char* Name;
};

// Maps a node to its role number and name. The application node is recognised by its id before its
// role is looked at. A role without a case here, or TAccessibleRole::None, falls through to the
// "unknown" pair.
TRoleWords RoleWords(const TAccessibleNode& ANode) {
  if (ANode.Id == kApplicationNode) return {75, "application"};
  switch (ANode.Role) {
    case TAccessibleRole::Frame: return {23, "frame"};
    case TAccessibleRole::PushButton: return {43, "push button"};
    case TAccessibleRole::Label: return {29, "label"};
    case TAccessibleRole::Panel: return {39, "panel"};
    case TAccessibleRole::Dialog: return {16, "dialog"};
    case TAccessibleRole::Alert: return {2, "alert"};
    case TAccessibleRole::Image: return {27, "image"};
    case TAccessibleRole::None: break;
  }
  return {67, "unknown"};
}

// AtspiStateType numbers of each state.
GVariant* StateSet(const TAccessibleNode& ANode) {
  // Two 32-bit words hold states 0 to 63. A state number s sets bit s % 32 of word s / 32. For
  // example, 39 sets bit 7 of words[1]. The "au" reply always has exactly these two words, even
  // when no state is set.
  std::uint32_t words[2] = {0, 0};
  auto set = [&words](unsigned AState) { words[AState / 32] |= 1u << (AState % 32); };
  const TAccessibleStates s = ANode.States;
  if (s & TAccessibleState::Active) set(1);
  // One node flag sets two protocol states, so enabled and sensitive are always reported together.
  if (s & TAccessibleState::Enabled) {
    set(8);   // enabled
    set(24);  // sensitive
  }
  if (s & TAccessibleState::Focusable) set(11);
  if (s & TAccessibleState::Focused) set(12);
  if (s & TAccessibleState::Modal) set(16);
  if (s & TAccessibleState::Showing) set(25);
  if (s & TAccessibleState::Visible) set(30);
  if (s & TAccessibleState::Default) set(39);
  // Only labels get text states: multi-line if their text holds a line break, single-line
  // otherwise, and always read-only, since nothing here edits a label.
  if (ANode.Role == TAccessibleRole::Label) {
    set(ANode.Text.find(u'\n') != std::u16string::npos ? 17 : 26);  // multi- or single-line
    set(43);                                                        // read-only
  }
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("au"));
  g_variant_builder_add(&b, "u", words[0]);
  g_variant_builder_add(&b, "u", words[1]);
  return g_variant_builder_end(&b);
}

// Lists the interfaces a node answers on. GetInterfaces and SubtreeIntrospect both use it, so what
// a client is told and what GDBus lets through stay the same.
std::vector<const char*> InterfacesOf(const TAccessibleNode& ANode) {
  std::vector<const char*> names{kAccessible};
  // The application node serves only Accessible and Application. It has no Component, so it gives
  // no extents or hit testing.
  if (ANode.Id == kApplicationNode) {
    names.push_back(kApplication);
    return names;
  }
  names.push_back(kComponent);
  // Action and Text are added only when they mean something: Action when the node has at least one
  // action, and Text only for labels, the one role whose text TextCall reads.
  if (ANode.Actions > 0) names.push_back(kAction);
  if (ANode.Role == TAccessibleRole::Label) names.push_back(kText);
  return names;
}

// Turns an interface name into its parsed description, or nullptr for any name not served.
// SubtreeDispatch relies on that nullptr to refuse interfaces it does not know.
GDBusInterfaceInfo* InfoOf(const TInterfaces& AInterfaces, const char* AName) {
  if (std::strcmp(AName, kAccessible) == 0) return AInterfaces.Accessible;
  if (std::strcmp(AName, kApplication) == 0) return AInterfaces.Application;
  if (std::strcmp(AName, kComponent) == 0) return AInterfaces.Component;
  if (std::strcmp(AName, kAction) == 0) return AInterfaces.Action;
  if (std::strcmp(AName, kText) == 0) return AInterfaces.Text;
  return nullptr;
}

// ---------------------------------------------------------------- geometry

enum TCoordType : std::uint32_t { kScreen = 0, kWindow = 1, kParent = 2 };

// Where a node lies in ACoordType, in its window's units.
TRectF UnitExtents(const TAccessibleSnapshot& ASnapshot, const TAccessibleNode& ANode,
                   std::uint32_t ACoordType) {
  // ANode.Bounds are taken to be relative to the node's window. Only the origin added to them
  // depends on the coordinate type.
  TRectF r = ANode.Bounds;
  TPointF origin{0, 0};
  // Screen coordinates shift by the window's origin. A frame is the window itself, so it always
  // gets the window origin whatever type is asked. For example, a frame asked for window
  // coordinates still reports where it sits on the screen.
  if (ACoordType == kScreen || ANode.Role == TAccessibleRole::Frame) origin = ANode.WindowOrigin;
  else if (ACoordType == kParent)
    if (const TAccessibleNode* parent = ASnapshot.Find(ANode.Parent)) {
      // Parent coordinates subtract the parent's top-left corner. With parent Bounds starting at
      // (5, 8), a child at {10, 20, 50, 40} becomes {5, 12, 45, 32}.
      origin = {-parent->Bounds.Left, -parent->Bounds.Top};
      // A child of a frame keeps its own window-relative bounds. That is because the frame's own
      // origin in the window counts as (0, 0).
      if (parent->Role == TAccessibleRole::Frame) origin = {0, 0};
    }
  // If the type is window, is not one of the three known values, or asks for a parent that is
  // missing from the snapshot, the origin stays (0, 0) and the window-relative bounds are returned
  // unchanged.
  return {r.Left + origin.X, r.Top + origin.Y, r.Right + origin.X, r.Bottom + origin.Y};
}

// The same in the device pixels AT-SPI speaks: a screen reader's pointer and
// a magnifier work on the screen's pixels, whatever the desktop's scale.
TRectF Extents(const TAccessibleSnapshot& ASnapshot, const TAccessibleNode& ANode,
               std::uint32_t ACoordType) {
  // The window scale multiplies every edge, origin included. At a scale of 1.5, a left edge at 10
  // units becomes 15 device pixels.
  const TRectF r = UnitExtents(ASnapshot, ANode, ACoordType);
  const float s = ANode.WindowScale;
  return {r.Left * s, r.Top * s, r.Right * s, r.Bottom * s};
}

// The point, given in device pixels of ACoordType relative to ANode, on the
// screen in units (as the snapshot's NodeAt takes it).
TPointF ToScreen(const TAccessibleSnapshot& ASnapshot, const TAccessibleNode& ANode,
                 std::uint32_t ACoordType, int AX, int AY) {
  // Screen coordinates need no shifting; they only need dividing by the scale below.
  TPointF p{static_cast<float>(AX), static_cast<float>(AY)};
  if (ACoordType != kScreen) {
    // The point is moved from the asked system into screen device pixels by the offset between the
    // node's extents in the two systems. For example, a node whose window left edge is 20 and
    // screen left edge is 220 turns a window x of 25 into 225.
    const TRectF here = Extents(ASnapshot, ANode, ACoordType);
    const TRectF screen = Extents(ASnapshot, ANode, kScreen);
    p = {p.X - here.Left + screen.Left, p.Y - here.Top + screen.Top};
  }
  // Dividing by the node's own window scale gives screen units. At scale 2, 225 device pixels
  // become 112.5 units. This matches UnitExtents(kScreen) and NodeAt, which both work unscaled.
  return {p.X / ANode.WindowScale, p.Y / ANode.WindowScale};
}

// Each edge is rounded first, and width and height are the differences of the rounded edges. Left
// 10.4 and Right 30.6 give x 10 and width 31 - 10 = 21, so adjacent rectangles neither overlap nor
// leave gaps.
GVariant* RectVariant(const TRectF& ARect) {
  const int x = static_cast<int>(std::lround(ARect.Left));
  const int y = static_cast<int>(std::lround(ARect.Top));
  return g_variant_new("((iiii))", x, y, static_cast<int>(std::lround(ARect.Right)) - x,
                       static_cast<int>(std::lround(ARect.Bottom)) - y);
}

// ---------------------------------------------------------------- text

// A label's text by character (code point), with each one's place in UTF-16.
struct TCharacters {
  // Records the UTF-16 index where each code point begins. A low surrogate that follows a high
  // surrogate continues the previous character, so "a", a surrogate pair, and "b" give Starts {0,
  // 1, 3} and Count 3. A lone surrogate of either kind counts as a character of its own.
  explicit TCharacters(const std::u16string& AText) : Text(AText) {
    for (std::size_t i = 0; i < AText.size(); ++i) {
      const bool trail = AText[i] >= 0xDC00 && AText[i] <= 0xDFFF && i > 0 &&
                         AText[i - 1] >= 0xD800 && AText[i - 1] <= 0xDBFF;
      if (!trail) Starts.push_back(i);
    }
  }
  int Count() const { return static_cast<int>(Starts.size()); }
  // AIndex must be in [0, Count()); callers check this. A high surrogate followed by any unit is
  // combined into one code point. At the very end of the text, a high surrogate is returned as it
  // is.
  char32_t At(int AIndex) const {
    const std::size_t i = Starts[static_cast<std::size_t>(AIndex)];
    const char16_t c = Text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size())
      return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
    return c;
  }
  // Takes character offsets, not UTF-16 indices. AStart is clamped to [0, Count()] and AEnd to
  // [AStart, Count()], so reversed or out-of-range bounds give an empty or shortened string and
  // never throw. The result is UTF-8, ready for D-Bus.
  std::string Slice(int AStart, int AEnd) const {
    AStart = std::clamp(AStart, 0, Count());
    AEnd = std::clamp(AEnd, AStart, Count());
    const std::size_t from =
        AStart < Count() ? Starts[static_cast<std::size_t>(AStart)] : Text.size();
    const std::size_t to = AEnd < Count() ? Starts[static_cast<std::size_t>(AEnd)] : Text.size();
    return Utf16ToUtf8(std::u16string_view(Text).substr(from, to - from));
  }
  // A reference only: a TCharacters must not outlive the string it was built from. In this file
  // each one lives within a single call on a snapshot node.
  const std::u16string& Text;
  std::vector<std::size_t> Starts;
};

// The whitespace that separates words and sentences. Besides space, tab, CR and LF it includes
// U+00A0, the no-break space.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0; }

enum class TUnit { Character, Word, Sentence, Line };

// Where each unit of the text begins (always 0 first); a unit runs to the
// next start, its trailing spaces and line break included.
std::vector<int> UnitStarts(const TCharacters& AText, TUnit AUnit) {
  // Start 0 is always present, even for empty text. UnitAt relies on this so that upper_bound
  // never yields an index below the first unit.
  std::vector<int> starts{0};
  const int n = AText.Count();
  for (int i = 1; i < n; ++i) {
    const char32_t prev = AText.At(i - 1), c = AText.At(i);
    bool start = false;
    switch (AUnit) {
      case TUnit::Character: start = true; break;
      // A word starts where whitespace ends. For "hi there", starts are {0, 3}, so the first word
      // is "hi " with its space.
      case TUnit::Word: start = IsSpace(prev) && !IsSpace(c); break;
      case TUnit::Sentence:
        // A sentence starts after whitespace when the last non-space character before it is '.',
        // '!' or '?', or when the character just before it is a line break. For "Hi. Yo", i = 4
        // walks back from the space to '.', giving starts {0, 4}.
        start = IsSpace(prev) && !IsSpace(c) && i >= 2 && [&] {
          int j = i - 1;
          while (j > 0 && IsSpace(AText.At(j))) --j;
          const char32_t end = AText.At(j);
          return end == '.' || end == '!' || end == '?' || AText.At(i - 1) == '\n';
        }();
        break;
      // Each line starts right after a line break, so the break belongs to the line it ends.
      case TUnit::Line: start = prev == '\n'; break;
    }
    if (start) starts.push_back(i);
  }
  return starts;
}

// The unit holding AOffset, the one before it or the one after it
// (AStep -1, 0, 1): its text and its [start, end).
GVariant* UnitAt(const TCharacters& AText, TUnit AUnit, int AOffset, int AStep) {
  // Any AStep value is accepted; only -1, 0 and 1 are meant.
  const int n = AText.Count();
  const std::vector<int> starts = UnitStarts(AText, AUnit);
  // An offset past the end is clamped to n, so asking at the end of the text finds the last unit.
  const int offset = std::clamp(AOffset, 0, n);
  // upper_bound finds the first start beyond offset; the unit before it holds offset. With starts
  // {0, 3} and offset 5, upper_bound gives 2, so k is 1. A step of -1 then selects the unit at 0.
  int k =
      static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  k += AStep;
  // Empty text, or a step off either end, answers with an empty string whose start and end both
  // equal the clamped offset.
  if (n == 0 || k < 0 || k >= static_cast<int>(starts.size()))
    return g_variant_new("(sii)", "", offset, offset);
  const int start = starts[static_cast<std::size_t>(k)];
  // The last unit runs to n, so trailing text with no following start is still covered.
  const int end =
      k + 1 < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(k) + 1] : n;
  return g_variant_new("(sii)", AText.Slice(start, end).c_str(), start, end);
}

// AtspiTextBoundaryType (0 char, 1-2 word, 3-4 sentence, 5-6 line) and
// AtspiTextGranularity (0 char, 1 word, 2 sentence, 3 line, 4 paragraph).
TUnit UnitOfBoundary(std::uint32_t AType) {
  // Any boundary type above 4 is treated as a line, including values the table does not list.
  return AType == 0   ? TUnit::Character
         : AType <= 2 ? TUnit::Word
         : AType <= 4 ? TUnit::Sentence
                      : TUnit::Line;
}
// Granularity 3 and anything above it, paragraph included, map to a line. Paragraphs are therefore
// reported line by line.
TUnit UnitOfGranularity(std::uint32_t AGranularity) {
  return AGranularity == 0   ? TUnit::Character
         : AGranularity == 1 ? TUnit::Word
         : AGranularity == 2 ? TUnit::Sentence
                             : TUnit::Line;
}

// An empty string-to-string dictionary. TextCall uses it wherever it returns attributes.
GVariant* EmptyAttributes() { return g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0); }

// ---------------------------------------------------------------- dispatch

using TImpl = TAtspiBridge::TImpl;

// The reply for a path that names no node in the current snapshot, for example after the node was
// removed from the interface.
void ReplyUnknownObject(GDBusMethodInvocation* AInvocation) {
  g_dbus_method_invocation_return_dbus_error(
      AInvocation, "org.freedesktop.DBus.Error.UnknownObject", "the object is gone");
}

// Sends AWork to the user-interface thread with the control behind ANode;
// its result goes back to the bridge thread, which answers ANvocation.
void AskUserInterface(TImpl& AImpl, std::uint32_t ANode, GDBusMethodInvocation* AInvocation,
                      bool (*AWork)(TControl&, std::int32_t), std::int32_t AArgument) {
  // The extra reference keeps the invocation alive while the work crosses threads. The shared_ptr
  // drops it once the last lambda holding a copy is destroyed, after the answer has gone out from
  // the bridge thread.
  g_object_ref(AInvocation);
  auto release = [](GDBusMethodInvocation* AInv) { g_object_unref(AInv); };
  std::shared_ptr<GDBusMethodInvocation> invocation(AInvocation, release);
  // The control is found by node id on the user-interface thread, because Controls belongs to that
  // thread. A missing entry, or a handle whose Get() is null, answers false without calling AWork.
  AImpl.ToUserInterface([ANode, invocation, AWork, AArgument](TImpl& AUi) {
    bool done = false;
    if (auto it = AUi.Controls.find(ANode); it != AUi.Controls.end())
      if (TControl* c = it->second.Get()) done = AWork(*c, AArgument);
    // The answer is always sent from the bridge thread, never from the user-interface thread. The
    // D-Bus reply therefore leaves from the same thread that received the call.
    AUi.ToBridge([invocation, done] {
      g_dbus_method_invocation_return_value(invocation.get(), g_variant_new("(b)", done));
    });
  });
}

void AccessibleCall(TImpl& AImpl, const TAccessibleNode& ANode, const gchar* AMethod,
                    GVariant* AParameters, GDBusMethodInvocation* AInvocation) {
  auto reply = [AInvocation](GVariant* AValue) {
    g_dbus_method_invocation_return_value(AInvocation, AValue);
  };
  // Any index outside [0, child count), negative ones included, answers with the null reference
  // rather than an error.
  if (std::strcmp(AMethod, "GetChildAtIndex") == 0) {
    gint32 index = 0;
    g_variant_get(AParameters, "(i)", &index);
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < ANode.Children.size();
    GVariant* ref = valid ? AImpl.Reference(ANode.Children[static_cast<std::size_t>(index)])
                          : AImpl.NullReference();
    reply(g_variant_new_tuple(&ref, 1));
  } else if (std::strcmp(AMethod, "GetChildren") == 0) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
    for (std::uint32_t child : ANode.Children)
      g_variant_builder_add_value(&b, AImpl.Reference(child));
    reply(g_variant_new("(a(so))", &b));
  } else if (std::strcmp(AMethod, "GetIndexInParent") == 0) {
    reply(g_variant_new("(i)", ANode.IndexInParent));
  } else if (std::strcmp(AMethod, "GetRelationSet") == 0) {
    reply(
        g_variant_new("(@a(ua(so)))", g_variant_new_array(G_VARIANT_TYPE("(ua(so))"), nullptr, 0)));
  } else if (std::strcmp(AMethod, "GetRole") == 0) {
    reply(g_variant_new("(u)", RoleWords(ANode).Code));
  } else if (std::strcmp(AMethod, "GetRoleName") == 0 ||
             std::strcmp(AMethod, "GetLocalizedRoleName") == 0) {
    reply(g_variant_new("(s)", RoleWords(ANode).Name));
  } else if (std::strcmp(AMethod, "GetState") == 0) {
    GVariant* states = StateSet(ANode);
    reply(g_variant_new_tuple(&states, 1));
  } else if (std::strcmp(AMethod, "GetAttributes") == 0) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&b, "{ss}", "toolkit", "Lumora");
    reply(g_variant_new("(a{ss})", &b));
  } else if (std::strcmp(AMethod, "GetApplication") == 0) {
    GVariant* ref = AImpl.Reference(kApplicationNode);
    reply(g_variant_new_tuple(&ref, 1));
  } else if (std::strcmp(AMethod, "GetInterfaces") == 0) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    for (const char* name : InterfacesOf(ANode)) g_variant_builder_add(&b, "s", name);
    reply(g_variant_new("(as)", &b));
  } else {
    g_dbus_method_invocation_return_dbus_error(AInvocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", AMethod);
  }
}

void ComponentCall(TImpl& AImpl, const TAccessibleSnapshot& ASnapshot, const TAccessibleNode& ANode,
                   const gchar* AMethod, GVariant* AParameters,
                   GDBusMethodInvocation* AInvocation) {
  auto reply = [AInvocation](GVariant* AValue) {
    g_dbus_method_invocation_return_value(AInvocation, AValue);
  };
  // Both methods turn (x, y, coordinate type) into screen units first. Contains then compares the
  // point with the node's unscaled screen rectangle, so both sides of the test use the same units.
  if (std::strcmp(AMethod, "Contains") == 0 || std::strcmp(AMethod, "GetAccessibleAtPoint") == 0) {
    gint32 x = 0, y = 0;
    guint32 type = 0;
    g_variant_get(AParameters, "(iiu)", &x, &y, &type);
    const TPointF p = ToScreen(ASnapshot, ANode, type, x, y);
    // The method names differ in their first letter, so 'C' picks Contains.
    if (AMethod[0] == 'C') {
      reply(g_variant_new("(b)", UnitExtents(ASnapshot, ANode, kScreen).Contains(p)));
    } else {
      // NodeAt searches from this node. A hit that is the node itself means no child is under the
      // point, which is answered with the null reference.
      const TAccessibleNode* hit = ASnapshot.NodeAt(ANode.Id, p);
      GVariant* ref = hit && hit->Id != ANode.Id ? AImpl.Reference(hit->Id) : AImpl.NullReference();
      reply(g_variant_new_tuple(&ref, 1));
    }
  } else if (std::strcmp(AMethod, "GetExtents") == 0) {
    guint32 type = 0;
    g_variant_get(AParameters, "(u)", &type);
    reply(RectVariant(Extents(ASnapshot, ANode, type)));
  } else if (std::strcmp(AMethod, "GetPosition") == 0) {
    guint32 type = 0;
    g_variant_get(AParameters, "(u)", &type);
    const TRectF r = Extents(ASnapshot, ANode, type);
    reply(g_variant_new("(ii)", static_cast<int>(std::lround(r.Left)),
                        static_cast<int>(std::lround(r.Top))));
  } else if (std::strcmp(AMethod, "GetSize") == 0) {
    // Size does not depend on the coordinate type: each type only moves the origin, and the scale
    // is the same in all of them.
    const TRectF r = Extents(ASnapshot, ANode, kWindow);
    reply(g_variant_new("(ii)", static_cast<int>(std::lround(r.Width())),
                        static_cast<int>(std::lround(r.Height()))));
  } else if (std::strcmp(AMethod, "GetLayer") == 0) {
    // Frames report the window layer and every other node the widget layer.
    reply(g_variant_new("(u)", ANode.Role == TAccessibleRole::Frame ? 7u : 3u));  // window, widget
  } else if (std::strcmp(AMethod, "GetMDIZOrder") == 0) {
    reply(g_variant_new("(n)", static_cast<gint16>(0)));
  } else if (std::strcmp(AMethod, "GetAlpha") == 0) {
    reply(g_variant_new("(d)", 1.0));
  } else if (std::strcmp(AMethod, "GrabFocus") == 0) {
    // The focus change happens on the user-interface thread. It answers true only if the control
    // can take focus and reports being focused afterwards.
    AskUserInterface(
        AImpl, ANode.Id, AInvocation,
        [](TControl& AControl, std::int32_t) {
          if (!AControl.CanFocus()) return false;
          AControl.SetFocus();
          return AControl.IsFocused();
        },
        0);
  } else {
    g_dbus_method_invocation_return_dbus_error(AInvocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", AMethod);
  }
}

void ActionCall(TImpl& AImpl, const TAccessibleNode& ANode, const gchar* AMethod,
                GVariant* AParameters, GDBusMethodInvocation* AInvocation) {
  auto reply = [AInvocation](GVariant* AValue) {
    g_dbus_method_invocation_return_value(AInvocation, AValue);
  };
  // Every action is named kAccessibleClick, and descriptions and key bindings are empty.
  // GetActions lists one entry per action.
  if (std::strcmp(AMethod, "GetActions") == 0) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(sss)"));
    for (int i = 0; i < ANode.Actions; ++i)
      g_variant_builder_add(&b, "(sss)", kAccessibleClick, "", "");
    reply(g_variant_new("(a(sss))", &b));
    return;
  }
  // The index is read only if the parameters are a single int32. For any other signature it stays
  // -1 and so counts as invalid.
  gint32 index = -1;
  if (g_variant_is_of_type(AParameters, G_VARIANT_TYPE("(i)")))
    g_variant_get(AParameters, "(i)", &index);
  const bool valid = index >= 0 && index < ANode.Actions;
  if (std::strcmp(AMethod, "DoAction") == 0) {
    // An invalid index is refused at once, without a trip to the user-interface thread.
    if (!valid) {
      reply(g_variant_new("(b)", FALSE));
      return;
    }
    // The action runs on the user-interface thread, and DoAccessibleAction's result becomes the
    // boolean reply.
    AskUserInterface(
        AImpl, ANode.Id, AInvocation,
        [](TControl& AControl, std::int32_t AIndex) {
          return DoAccessibleAction(AControl, AIndex);
        },
        index);
  } else if (std::strcmp(AMethod, "GetName") == 0 ||
             std::strcmp(AMethod, "GetLocalizedName") == 0) {
    reply(g_variant_new("(s)", valid ? kAccessibleClick : ""));
  } else {  // GetDescription, GetKeyBinding
    reply(g_variant_new("(s)", ""));
  }
}

void TextCall(const TAccessibleSnapshot& ASnapshot, const TAccessibleNode& ANode,
              const gchar* AMethod, GVariant* AParameters, GDBusMethodInvocation* AInvocation) {
  auto reply = [AInvocation](GVariant* AValue) {
    g_dbus_method_invocation_return_value(AInvocation, AValue);
  };
  // The characters are rebuilt from the snapshot's text on every call, so offsets always count
  // code points of the current text.
  const TCharacters text(ANode.Text);
  const int n = text.Count();
  if (std::strcmp(AMethod, "GetText") == 0) {
    gint32 start = 0, end = 0;
    g_variant_get(AParameters, "(ii)", &start, &end);
    // An end of -1, or any end past the text, means up to the end; start is clamped inside Slice.
    // For example, (2, -1) on a five-character text returns characters 2 to 4.
    if (end < 0 || end > n) end = n;
    reply(g_variant_new("(s)", text.Slice(start, end).c_str()));
  } else if (std::strcmp(AMethod, "GetStringAtOffset") == 0) {
    gint32 offset = 0;
    guint32 granularity = 0;
    g_variant_get(AParameters, "(iu)", &offset, &granularity);
    reply(UnitAt(text, UnitOfGranularity(granularity), offset, 0));
  } else if (std::strcmp(AMethod, "GetTextAtOffset") == 0 ||
             std::strcmp(AMethod, "GetTextBeforeOffset") == 0 ||
             std::strcmp(AMethod, "GetTextAfterOffset") == 0) {
    gint32 offset = 0;
    guint32 type = 0;
    g_variant_get(AParameters, "(iu)", &offset, &type);
    // The three names differ at index 7: 'B' in Before gives -1, and "Af" in After gives 1. "At"
    // falls through to 0, the unit holding the offset.
    const int step = AMethod[7] == 'B' ? -1 : AMethod[7] == 'A' && AMethod[8] == 'f' ? 1 : 0;
    reply(UnitAt(text, UnitOfBoundary(type), offset, step));
  } else if (std::strcmp(AMethod, "GetCharacterAtOffset") == 0) {
    gint32 offset = 0;
    g_variant_get(AParameters, "(i)", &offset);
    // Offsets outside the text answer with 0 instead of an error.
    reply(
        g_variant_new("(i)", offset >= 0 && offset < n ? static_cast<gint32>(text.At(offset)) : 0));
  } else if (std::strcmp(AMethod, "GetAttributeValue") == 0) {
    reply(g_variant_new("(s)", ""));
  } else if (std::strcmp(AMethod, "GetAttributes") == 0 ||
             std::strcmp(AMethod, "GetAttributeRun") == 0) {
    // One run with no attributes covers the whole text, [0, n).
    reply(g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, n));
  } else if (std::strcmp(AMethod, "GetDefaultAttributes") == 0 ||
             std::strcmp(AMethod, "GetDefaultAttributeSet") == 0) {
    reply(g_variant_new("(@a{ss})", EmptyAttributes()));
  } else if (std::strcmp(AMethod, "GetCharacterExtents") == 0 ||
             std::strcmp(AMethod, "GetRangeExtents") == 0) {
    // Where each character falls is the painter's business; the label's
    // area is the honest answer this side can give.
    guint32 type = 0;
    // The fourth letter tells the two signatures apart: 'C' for a single offset, 'R' for a
    // start-to-end range. Only the coordinate type is used afterwards, because both answer with
    // the label's full extents.
    if (AMethod[3] == 'C') {
      gint32 offset = 0;
      g_variant_get(AParameters, "(iu)", &offset, &type);
    } else {
      gint32 start = 0, end = 0;
      g_variant_get(AParameters, "(iiu)", &start, &end, &type);
    }
    const TRectF r = Extents(ASnapshot, ANode, type);
    const int x = static_cast<int>(std::lround(r.Left)), y = static_cast<int>(std::lround(r.Top));
    reply(g_variant_new("(iiii)", x, y, static_cast<int>(std::lround(r.Width())),
                        static_cast<int>(std::lround(r.Height()))));
  } else if (std::strcmp(AMethod, "GetOffsetAtPoint") == 0) {
    // -1 means no character is found at the point, whatever point is given.
    reply(g_variant_new("(i)", -1));
  } else if (std::strcmp(AMethod, "GetNSelections") == 0) {
    // A label has no selection, so the count is zero and any requested selection is the empty
    // range (0, 0).
    reply(g_variant_new("(i)", 0));
  } else if (std::strcmp(AMethod, "GetSelection") == 0) {
    reply(g_variant_new("(ii)", 0, 0));
  } else {  // SetCaretOffset, AddSelection, RemoveSelection, SetSelection: a label has none
    reply(g_variant_new("(b)", FALSE));
  }
}

void ObjectMethodCall(GDBusConnection*, const gchar*, const gchar* APath, const gchar* AInterface,
                      const gchar* AMethod, GVariant* AParameters,
                      GDBusMethodInvocation* AInvocation, gpointer AData) {
  TImpl& impl = *static_cast<TImpl*>(AData);
  std::uint32_t id = 0;
  // The snapshot is taken once, and the shared_ptr keeps it alive for the whole call, even if the
  // bridge publishes a newer one meanwhile. Node references below point into it.
  const std::shared_ptr<const TAccessibleSnapshot> snapshot = impl.Current();
  // If there is no snapshot yet, the path does not parse, or the id is not found, the call is
  // answered with UnknownObject.
  const TAccessibleNode* node = snapshot && NodeOfPath(APath, id) ? snapshot->Find(id) : nullptr;
  if (!node) {
    ReplyUnknownObject(AInvocation);
    return;
  }
  if (std::strcmp(AInterface, kAccessible) == 0) {
    AccessibleCall(impl, *node, AMethod, AParameters, AInvocation);
  } else if (std::strcmp(AInterface, kComponent) == 0) {
    ComponentCall(impl, *snapshot, *node, AMethod, AParameters, AInvocation);
  } else if (std::strcmp(AInterface, kAction) == 0) {
    ActionCall(impl, *node, AMethod, AParameters, AInvocation);
  } else if (std::strcmp(AInterface, kText) == 0) {
    // Text calls are routed by interface name alone, even for nodes that InterfacesOf does not
    // list Text for. On such nodes they then read the node's text anyway.
    TextCall(*snapshot, *node, AMethod, AParameters, AInvocation);
  } else if (std::strcmp(AInterface, kApplication) == 0) {
    // Both Application methods return one string, so a single empty-string reply serves them both.
    g_dbus_method_invocation_return_value(
        AInvocation,
        g_variant_new("(s)", ""));  // GetLocale, GetApplicationBusAddress: none of our own
  } else {
    g_dbus_method_invocation_return_dbus_error(
        AInvocation, "org.freedesktop.DBus.Error.UnknownInterface", AInterface);
  }
}

GVariant* ObjectGetProperty(GDBusConnection*, const gchar*, const gchar* APath,
                            const gchar* AInterface, const gchar* AProperty, GError** AError,
                            gpointer AData) {
  TImpl& impl = *static_cast<TImpl*>(AData);
  std::uint32_t id = 0;
  const std::shared_ptr<const TAccessibleSnapshot> snapshot = impl.Current();
  // Same lookup as ObjectMethodCall: a node missing from the current snapshot becomes an
  // UnknownObject error.
  const TAccessibleNode* node = snapshot && NodeOfPath(APath, id) ? snapshot->Find(id) : nullptr;
  if (!node) {
    g_set_error_literal(AError, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "the object is gone");
    return nullptr;
  }
  const std::string_view interface = AInterface, property = AProperty;
  if (interface == kAccessible) {
    if (property == "Name") return g_variant_new_string(node->Name.c_str());
    if (property == "Description") return g_variant_new_string(node->Description.c_str());
    // The application's parent is the desktop object, once its name and path are known. Until
    // DesktopPath is set, the null reference is returned. Every other node's parent is a reference
    // to its own parent node.
    if (property == "Parent") {
      if (node->Id == kApplicationNode)
        return impl.DesktopPath.empty()
                   ? impl.NullReference()
                   : g_variant_new("(so)", impl.DesktopName.c_str(), impl.DesktopPath.c_str());
      return impl.Reference(node->Parent);
    }
    if (property == "ChildCount")
      return g_variant_new_int32(static_cast<gint32>(node->Children.size()));
    if (property == "Locale") return g_variant_new_string(node->Locale.c_str());
    if (property == "AccessibleId") return g_variant_new_string(node->Identity.c_str());
  } else if (interface == kApplication) {
    if (property == "ToolkitName") return g_variant_new_string("Lumora");
    if (property == "Version") return g_variant_new_string("1.0");
    if (property == "AtspiVersion") return g_variant_new_string("2.1");
    // The id is whatever ObjectSetProperty last stored.
    if (property == "Id") return g_variant_new_int32(impl.ApplicationId);
  } else if (interface == kAction) {
    if (property == "NActions") return g_variant_new_int32(node->Actions);
  } else if (interface == kText) {
    // The count is in code points, not UTF-16 units, so it agrees with the offsets TextCall uses.
    if (property == "CharacterCount") return g_variant_new_int32(TCharacters(node->Text).Count());
    if (property == "CaretOffset") return g_variant_new_int32(0);
  }
  // Reached for any property of the interfaces above that is not listed, and for Component, which
  // has no properties.
  g_set_error(AError, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", AProperty);
  return nullptr;
}

gboolean ObjectSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* AInterface,
                           const gchar* AProperty, GVariant* AValue, GError** AError,
                           gpointer AData) {
  // The registry numbers the applications it knows.
  if (std::strcmp(AInterface, kApplication) == 0 && std::strcmp(AProperty, "Id") == 0) {
    // Only Application.Id is writable. The value is stored as is, and GetProperty returns it
    // afterwards.
    static_cast<TImpl*>(AData)->ApplicationId = g_variant_get_int32(AValue);
    return TRUE;
  }
  // Every other property, including ones that do not exist, is refused as read-only.
  g_set_error(AError, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", AProperty);
  return FALSE;
}

// One vtable serves every interface of every node; AData is the bridge's TImpl, set by
// SubtreeDispatch.
const GDBusInterfaceVTable kObjectVTable = {
    &ObjectMethodCall, &ObjectGetProperty, &ObjectSetProperty, {}};

// ---------------------------------------------------------------- subtree

gchar** SubtreeEnumerate(GDBusConnection*, const gchar*, const gchar*, gpointer AData) {
  // Lists one child name per node in the current snapshot, and none if there is no snapshot yet.
  const auto snapshot = static_cast<TImpl*>(AData)->Current();
  GPtrArray* names = g_ptr_array_new();
  if (snapshot)
    for (const TAccessibleNode& n : snapshot->Nodes())
      g_ptr_array_add(names,
                      g_strdup(n.Id == kApplicationNode ? "root" : std::to_string(n.Id).c_str()));
  g_ptr_array_add(names, nullptr);
  // g_ptr_array_free with FALSE hands back the null-terminated array itself. The strings and the
  // array then belong to the caller.
  return reinterpret_cast<gchar**>(g_ptr_array_free(names, FALSE));
}

GDBusInterfaceInfo** SubtreeIntrospect(GDBusConnection*, const gchar*, const gchar*,
                                       const gchar* ANode, gpointer AData) {
  TImpl& impl = *static_cast<TImpl*>(AData);
  // The node's name is the last part of its path ("root", "17").
  const TAccessibleNode* node = nullptr;
  const auto snapshot = impl.Current();
  if (ANode) {
    // The full path is rebuilt from the prefix and the last segment, so that NodeOfPath parses it
    // exactly as it parses paths in method calls.
    const std::string path = std::string(kObjectPrefix) + "/" + ANode;
    std::uint32_t id = 0;
    if (snapshot && NodeOfPath(path.c_str(), id)) node = snapshot->Find(id);
  }
  // A path under the subtree that names no object (one never made, or gone
  // since) lists every interface served, so that a call on it reaches the
  // object handlers and is answered there, as UnknownObject, instead of
  // being refused by GDBus as an unknown method.
  static const char* const kServed[] = {kAccessible, kApplication, kComponent, kAction, kText};
  // A known node advertises exactly what InterfacesOf returns; an unknown one advertises all five
  // served interfaces.
  const std::vector<const char*> names =
      node ? InterfacesOf(*node) : std::vector<const char*>(std::begin(kServed), std::end(kServed));
  GPtrArray* infos = g_ptr_array_new();
  for (const char* name : names)
    g_ptr_array_add(infos, g_dbus_interface_info_ref(InfoOf(*impl.Interfaces, name)));
  g_ptr_array_add(infos, nullptr);
  return reinterpret_cast<GDBusInterfaceInfo**>(g_ptr_array_free(infos, FALSE));
}

const GDBusInterfaceVTable* SubtreeDispatch(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar* AInterface, const gchar*,
                                            gpointer* AOutData, gpointer AData) {
  // Interfaces without parsed info, Cache among them, get no vtable here.
  if (!InfoOf(*static_cast<TImpl*>(AData)->Interfaces, AInterface)) return nullptr;
  *AOutData = AData;
  // The same TImpl pointer is passed on as the user data for every object call.
  return &kObjectVTable;
}

// Every call answers with an empty item list, whatever method or arguments it carries.
void CacheMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant*, GDBusMethodInvocation* AInvocation, gpointer) {
  // Nothing is pushed into clients' caches: they ask for what they need,
  // and every answer comes from the current snapshot.
  g_dbus_method_invocation_return_value(
      AInvocation,
      g_variant_new("(@a((so)(so)(so)iiassusau))",
                    g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"), nullptr, 0)));
}

}  // namespace

TInterfaces::TInterfaces() {
  // The introspection XML is parsed once. The interface pointers below are borrowed from Info, so
  // they stay valid only while Info lives, which is until the destructor.
  Info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  Accessible = g_dbus_node_info_lookup_interface(Info, kAccessible);
  Application = g_dbus_node_info_lookup_interface(Info, kApplication);
  Component = g_dbus_node_info_lookup_interface(Info, kComponent);
  Action = g_dbus_node_info_lookup_interface(Info, kAction);
  Text = g_dbus_node_info_lookup_interface(Info, kText);
  // Cache has no served-name constant, because it is never looked up through InfoOf.
  Cache = g_dbus_node_info_lookup_interface(Info, "org.a11y.atspi.Cache");
}

// Releasing the node info also ends the lifetime of every interface pointer taken from it.
TInterfaces::~TInterfaces() { g_dbus_node_info_unref(Info); }

// Enumerate, introspect and dispatch handlers, used for registering the node tree as a GDBus
// subtree.
const GDBusSubtreeVTable kSubtreeVTable = {
    &SubtreeEnumerate, &SubtreeIntrospect, &SubtreeDispatch, {}};
// The Cache interface only has a method handler; it has no properties to get or set.
const GDBusInterfaceVTable kCacheVTable = {&CacheMethodCall, nullptr, nullptr, {}};

}  // namespace ui::atspi
