// Visual elements: geometry, alignment layout, opacity, visibility, input
// events and focus. Painting goes through the abstract TCanvas, so this file
// knows no graphics library.
#pragma once

#include <optional>
#include <string_view>

#include "ui/core/Accessibility.h"
#include "ui/core/Element.h"
#include "ui/core/Geometry.h"
#include "ui/core/Types.h"

namespace ui {

class TCanvas;

/// A visual element: geometry in its parent, alignment layout, opacity and
/// visibility, pointer and keyboard input, focus, painting through TCanvas.
class TControl : public TElement {
 public:
  explicit TControl(TElement* AOwner);
  ~TControl() override;

  TControl* AsControl() override { return this; }

  // --- Geometry. A new control is 50 x 50 at (0, 0). X and Y are in the
  // parent's units, Width and Height in the control's own, which Scale maps
  // onto the parent's: the control covers BoundsRect(), Width x Scale by
  // Height x Scale of its parent from (X, Y).
  float X() const { return FBounds.Left; }
  float Y() const { return FBounds.Top; }
  float Width() const { return FBounds.Width(); }
  float Height() const { return FBounds.Height(); }
  TPointF Position() const { return {FBounds.Left, FBounds.Top}; }
  TRectF BoundsRect() const;
  TRectF LocalRect() const { return {0, 0, Width(), Height()}; }
  void SetX(float AX) { SetBounds(AX, Y(), Width(), Height()); }
  void SetY(float AY) { SetBounds(X(), AY, Width(), Height()); }
  void SetPosition(TPointF P) { SetBounds(P.X, P.Y, Width(), Height()); }
  void SetWidth(float AWidth) { SetBounds(X(), Y(), AWidth, Height()); }
  void SetHeight(float AHeight) { SetBounds(X(), Y(), Width(), AHeight); }
  void SetSize(float AWidth, float AHeight) { SetBounds(X(), Y(), AWidth, AHeight); }
  // Sizes below zero are taken as zero.
  void SetBounds(float AX, float AY, float AWidth, float AHeight);

  // Uniform scale of the control and its subtree about its top-left
  // corner: what it draws, where its children stand and where it takes
  // presses all shrink or grow together, and the layout of its parent
  // places it by the area it covers (a Center control is centred by its
  // scaled size; a docked or filling one gets the area divided by the
  // scale as its own size). 1 by default; values that are not finite and
  // above zero are ignored. A form's own scale stays 1.
  float Scale() const { return FScale; }
  void SetScale(float AScale);

  TAlignLayout Align() const { return FAlign; }
  void SetAlign(TAlignLayout AAlign);
  const TBoundsF& Margins() const { return FMargins; }
  void SetMargins(const TBoundsF& AMargins);
  const TBoundsF& Padding() const { return FPadding; }
  void SetPadding(const TBoundsF& APadding);

  // --- Appearance
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AOpacity);  // clamped to 0..1
  // Own opacity multiplied by every ancestor's.
  float AbsoluteOpacity() const;
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  // Visible itself and every ancestor visible.
  bool IsVisibleInTree() const;
  bool ClipChildren() const { return FClipChildren; }
  void SetClipChildren(bool AValue);

  // --- Input
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool AValue) { FHitTest = AValue; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool CanFocus() const { return FCanFocus; }
  void SetCanFocus(bool AValue);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool AValue) { FTabStop = AValue; }
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int AValue) { FTabOrder = AValue; }

  // Asks for keyboard focus. Any visible, enabled control in a form may take
  // focus when asked; Tab navigation visits only CanFocus controls.
  void SetFocus();
  void ResetFocus();
  bool IsFocused() const;
  bool IsMouseOver() const { return FIsMouseOver; }
  bool IsPressed() const { return FIsPressed; }

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnEnter;  // took keyboard focus
  TNotifyEvent OnExit;   // lost keyboard focus
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnResize;

  // --- Accessibility (see Accessibility.h). The role, name and description
  // come from the control's kind (a label is a label named by its text)
  // unless its owner sets them.
  TAccessibleRole AccessibleRole() const;
  void SetAccessibleRole(TAccessibleRole ARole);
  std::u16string AccessibleName() const;
  void SetAccessibleName(std::u16string AName);
  std::u16string AccessibleDescription() const;
  void SetAccessibleDescription(std::u16string ADescription);
  // The language of its texts as a POSIX locale name ("en", "pt_BR"): its
  // owner's setting, else the nearest ancestor's; empty where none says.
  std::string AccessibleLocale() const;
  void SetAccessibleLocale(std::string ALocale);
  // Its states: those the control knows, plus the Modal and Default ones its
  // owner gives it here.
  virtual TAccessibleStates AccessibleStates() const;
  void SetAccessibleOwnerStates(TAccessibleStates AStates);

  // --- Coordinates
  TPointF LocalToAbsolute(TPointF P) const;
  TPointF AbsoluteToLocal(TPointF P) const;
  TRectF AbsoluteRect() const;
  // Own scale multiplied by every ancestor's: form units per local unit.
  float AbsoluteScale() const;
  TForm* Form() const;

  // --- Layout
  // Lays the children out again: at once, unless inside BeginUpdate or a
  // TLayoutHold; asked for while a layout runs (by a handler it called),
  // later in that layout. A layout places children one level at a time:
  // a child it resized is laid out after its parent's placement is done,
  // not inside it, and its Resized and OnResize follow once everything
  // beneath it is laid out.
  void Realign();
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdating > 0; }
  // A layout was asked for and has not run yet (inside an update or a hold).
  bool NeedsRealign() const { return FNeedsRealign; }

  // --- Float properties by name, for animations: "Opacity", "Width",
  // "Height", "Position.X", "Position.Y". Unknown names do nothing.
  virtual bool SetFloatProperty(std::string_view AName, float AValue);
  virtual std::optional<float> GetFloatProperty(std::string_view AName) const;

  // --- Painting
  // Marks the control's area for repainting in its form.
  void Repaint();
  // Draws the control itself (not its children) in local coordinates.
  // AOpacity is the absolute opacity to apply to everything drawn.
  virtual void Paint(TCanvas& ACanvas, float AOpacity);
  // Draws the control and its subtree; the canvas is in the parent's
  // coordinates. Skips invisible and fully transparent subtrees.
  void PaintTree(TCanvas& ACanvas, float AParentOpacity);
  // The area the subtree draws on, in absolute coordinates. Kept between
  // calls until something in the subtree moves, resizes, hides or changes.
  TRectF AbsolutePaintBounds() const;
  // For a form's direct child: a number that changes whenever anything in
  // its subtree asks to be repainted, and that no other subtree ever had.
  // A painter that keeps pixels of a subtree between frames compares it.
  std::uint64_t PaintSerial() const { return FPaintSerial; }

  // --- Input dispatch, called by the form
  // Frontmost visible hit-testing control under the absolute point, looking
  // at children first.
  TControl* ObjectAtPoint(TPointF AAbsolute);
  void MouseDown(TMouseButton AButton, TShiftState AShift, TPointF ALocal);
  void MouseUp(TMouseButton AButton, TShiftState AShift, TPointF ALocal);
  void MouseMove(TShiftState AShift, TPointF ALocal);
  void Click();
  void KeyDown(TKey& AKey, char16_t& AKeyChar, TShiftState AShift);
  void KeyUp(TKey& AKey, char16_t& AKeyChar, TShiftState AShift);

 protected:
  void ChildrenChanged() override;
  void ParentChanging() override;
  void ParentChanged() override;
  void ZOrderChanged() override { Repaint(); }

  // Subclass hooks.
  virtual void Resized() {}
  // The last EndUpdate ran: work deferred during the update may run now.
  virtual void UpdateEnded() {}
  virtual void DoClick() {}
  // Default key action after OnKeyDown, when the key was not cleared.
  virtual void KeyAction(TKey&, char16_t&, TShiftState) {}
  virtual void PressedChanged() {}
  virtual void MouseOverChanged() {}
  virtual void FocusChanged() {}
  virtual TAccessibleRole DefaultAccessibleRole() const { return TAccessibleRole::None; }
  virtual std::u16string DefaultAccessibleName() const { return {}; }

 private:
  friend class TElement;  // hands a going control over (Element.cpp)
  friend class TForm;
  friend struct TLayoutRun;
  // ARect is the area to cover, in the parent's units; a centred control
  // keeps its own size in the directions it is centred in.
  using TLayoutKeeps = std::uint8_t;
  static constexpr TLayoutKeeps kKeepNone = 0, kKeepWidth = 1, kKeepHeight = 2;
  void SetBoundsFromLayout(const TRectF& ARect, TLayoutKeeps AKeeps);
  void ApplyBounds(const TRectF& ARect, bool AFromLayout);
  void NotifyParentLayout(bool AWasAligned);
  // The size changed: the children are laid out again, then Resized and
  // OnResize run (in the layout under way, if one runs).
  void LayOutResized();
  // The layout itself, one pass.
  void RealignNow();
  // Takes a destroyed control out of the layout under way.
  void LeaveLayoutRun();
  void DoRealign();
  void NotifyResized();

  // Where the control stands on its form, worked out from its ancestors and
  // kept until the control or one of them moves, scales, hides or changes
  // parent. Kept only along a chain of controls up to the root; below an
  // element that is no control it is worked out at each call.
  struct TPlacement {
    double X = 0, Y = 0;  // where local (0, 0) lies on the form
    double Scale = 1;     // form units per local unit
    TForm* Form = nullptr;
    TElement* Top = nullptr;  // the element beneath the form that holds this control
    bool Shown = false;       // visible, and every ancestor control too
  };
  TPlacement Placement() const;
  // This control's placement and its descendants' are stale. A stale
  // control's descendants are all stale, so marking stops where it finds one.
  void PlacementChanged();
  // The area the subtree draws on, in own units; kept like the placement.
  // A stale extent's ancestors are all stale (those that depend on it).
  TRectF Extent() const;
  // The extent of this control (AOwn) or only of its ancestors is stale.
  void ExtentChanged(bool AOwn);
  void SetMouseOver(bool AValue);
  void SetPressed(bool AValue);
  TAccessibleOverrides& AccessibleOverrides();

  friend std::uint32_t AccessibleId(const TControl&);

  TRectF FBounds{0, 0, 50, 50};  // position, and the size in own units
  float FScale = 1;
  TBoundsF FMargins;
  TBoundsF FPadding;
  float FOpacity = 1;
  // Made only for the few controls whose owner describes them.
  std::unique_ptr<TAccessibleOverrides> FAccessible;
  mutable std::uint32_t FAccessibleId = 0;
  std::uint64_t FPaintSerial;
  TAlignLayout FAlign = TAlignLayout::None;
  int FTabOrder = -1;
  int FUpdating = 0;
  bool FVisible = true;
  bool FHitTest = true;
  bool FEnabled = true;
  bool FCanFocus = false;
  bool FTabStop = true;
  bool FClipChildren = false;
  bool FIsMouseOver = false;
  bool FIsPressed = false;
  bool FNeedsRealign = false;
  mutable bool FPlacementValid = false;
  mutable bool FExtentValid = false;
  // Entries in the layout under way, and how often this control was laid
  // out by the one numbered FLayoutRun.
  std::uint32_t FLayoutEntries = 0;
  std::uint32_t FLayoutRun = 0;
  std::uint8_t FLayoutRuns = 0;
  mutable TPlacement FPlacement;
  mutable TRectF FExtent;
};

/// While one is alive, Realign() only marks the controls it is called on
/// (NeedsRealign()); whoever made it lays them out afterwards, outermost
/// first. A form reader ends its updates under one, innermost first (so
/// that a label sizes itself to its text before its container is laid
/// out), then lays the tree out once from the form down.
class TLayoutHold {
 public:
  TLayoutHold();
  ~TLayoutHold();
  TLayoutHold(const TLayoutHold&) = delete;
  TLayoutHold& operator=(const TLayoutHold&) = delete;
};

/// Work done by layout and by the geometry kept between calls, counted
/// since the program started: for tests and benchmarks that check it grows
/// with the number of controls, not with how deeply they nest.
struct TLayoutCounters {
  std::uint64_t Realigns = 0;  // placements of one control's children
  // Controls whose placement or extent was worked out or marked stale.
  std::uint64_t GeometrySteps = 0;
};
const TLayoutCounters& LayoutCounters();

// Runs an event handler; an exception escaping it goes to the application's
// exception handler and the caller carries on.
template <class F, class... A>
void SafeInvoke(const F& AHandler, A&&... AArgs);

}  // namespace ui

#include "ui/core/SafeInvoke.h"
