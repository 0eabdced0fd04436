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
  TForm* Form() const { return Root(); }

  // --- Layout
  // Lays the children out again. Runs at once unless inside BeginUpdate.
  void Realign();
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdating > 0; }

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
  // The area the subtree draws on, in absolute coordinates.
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
  friend class TForm;
  // ARect is the area to cover, in the parent's units; a centred control
  // keeps its own size in the directions it is centred in.
  using TLayoutKeeps = std::uint8_t;
  static constexpr TLayoutKeeps kKeepNone = 0, kKeepWidth = 1, kKeepHeight = 2;
  void SetBoundsFromLayout(const TRectF& ARect, TLayoutKeeps AKeeps);
  void ApplyBounds(const TRectF& ARect, bool AFromLayout);
  void NotifyParentLayout(bool AWasAligned);
  void DoRealign();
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
  bool FRealigning = false;
  bool FNeedsRealign = false;
};

// Runs an event handler; an exception escaping it goes to the application's
// exception handler and the caller carries on.
template <class F, class... A>
void SafeInvoke(const F& AHandler, A&&... AArgs);

}  // namespace ui

#include "ui/core/SafeInvoke.h"
