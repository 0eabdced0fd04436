// Top-level windows. A form is the root of an element tree; a host (a native
// window, or the headless host in tests) shows it, feeds it input and paints
// it when it has something to repaint.
#pragma once

#include <memory>
#include <string>

#include "ui/core/Control.h"
#include "ui/core/Geometry.h"

namespace ui {

class TForm;

/// What a platform host does for one form.
class IFormHost {
 public:
  virtual ~IFormHost() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Something changed; the form's DirtyRect says where.
  virtual void Invalidate() = 0;
  virtual void CaptionChanged() = 0;
  virtual void ClientSizeChanged() = 0;
  // Device pixels per unit.
  virtual float Scale() const = 0;
  // Where the client area's top-left corner lies on the screen, in units;
  // for assistive technology, which reports positions on the screen.
  virtual TPointF ClientOrigin() const { return {0, 0}; }
};

enum class TCloseAction : std::uint8_t { None, Hide, Free };

/// A top-level window: the root of an element tree, shown, fed input and
/// painted by its host (IFormHost).
class TForm : public TControl {
 public:
  explicit TForm(TElement* AOwner);
  ~TForm() override;

  TForm* AsForm() override { return this; }

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string ACaption);
  float ClientWidth() const { return Width(); }
  float ClientHeight() const { return Height(); }
  void SetClientSize(float AWidth, float AHeight);
  TAlphaColor Fill() const { return FFill; }
  void SetFill(TAlphaColor AColor);
  // The colour the background is painted in: the fill, or the style's.
  TAlphaColor PaintedFill() const;

  // Shows the form through the platform's host (made on first show).
  void Show();
  void Hide();
  // Asks OnCloseQuery, then hides (or frees) the form. Closing the
  // application's main form ends Run.
  void Close();
  bool Showing() const { return FShowing; }
  // The host tells the form it became the active window, or stopped being it.
  void Activate();
  void Deactivate();
  bool Active() const { return FActive; }

  std::function<void(TElement* Sender, bool& CanClose)> OnCloseQuery;
  std::function<void(TElement* Sender, TCloseAction& Action)> OnClose;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  // --- Focus, hover and capture (weak: they forget destroyed controls).
  TControl* Focused() const;
  void SetFocused(TControl* AControl);
  TControl* Hovered() const { return FHovered.Get(); }
  // The control the first pressed pointer button landed on: it takes every
  // pointer event until no button is held any more.
  TControl* Captured() const { return FCaptured.Get(); }
  // Moves focus along the tab order; skips controls another element covers.
  void SelectNext(bool AForward);

  // --- Input from the host, in client coordinates (units).
  void MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY);
  void MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY);
  void MouseMove(TShiftState AShift, float AX, float AY);
  void MouseLeave();
  void KeyDown(TKey AKey, char16_t AKeyChar, TShiftState AShift);
  void KeyUp(TKey AKey, char16_t AKeyChar, TShiftState AShift);

  // --- Painting
  void InvalidateRect(const TRectF& ARect);
  void InvalidateAll() { InvalidateRect(LocalRect()); }
  bool NeedsPaint() const { return !FDirty.IsEmpty(); }
  TRectF DirtyRect() const { return FDirty; }
  // Returns the area to repaint and forgets it.
  TRectF TakeDirtyRect();
  // Paints the background and the whole tree (the canvas clips).
  void PaintTo(TCanvas& ACanvas);
  void Paint(TCanvas& ACanvas, float AOpacity) override;

  IFormHost* Host() const { return FHost.get(); }
  // A host replaces another (the headless host in tests, a native window).
  void SetHost(std::unique_ptr<IFormHost> AHost);

  // A control (or its subtree) is leaving this form's tree.
  void ControlLeaving(TControl* AControl);
  // Whether a pointer could reach the control: visible, enabled, and the
  // frontmost hit-testing element at its centre (or inside it).
  bool IsReachable(TControl* AControl);

  TAccessibleStates AccessibleStates() const override;

 protected:
  void Resized() override;
  TAccessibleRole DefaultAccessibleRole() const override { return TAccessibleRole::Frame; }
  std::u16string DefaultAccessibleName() const override { return FCaption; }

 private:
  void UpdateHover(TPointF APoint);

  std::unique_ptr<IFormHost> FHost;
  std::u16string FCaption;
  TAlphaColor FFill = TAlphaColors::Null;  // null: the style's form fill
  TRectF FDirty;
  TWeakRef<TControl> FFocused;
  TWeakRef<TControl> FHovered;
  TWeakRef<TControl> FCaptured;
  std::uint8_t FButtonsDown = 0;  // one bit per TMouseButton held
  bool FShowing = false;
  bool FActive = false;
};

}  // namespace ui
