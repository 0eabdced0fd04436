// Top-level windows. A form is the root of an element tree; a host (a native
// window, or the headless host in tests) shows it, feeds it input and paints
// it when it has something to repaint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/core/Control.h"
#include "ui/core/Geometry.h"

namespace ui {

class TForm;

/// What a platform host does for one form: its native window, or what
/// stands for one. Made by IPlatform::CreateFormHost (or given with
/// TForm::SetHost) and owned by the form, which destroys it first thing in
/// its destructor: the host must not call back into the form from its own
/// destructor. The form calls these members on the user-interface thread
/// after it has changed its own state.
class IFormHost {
 public:
  virtual ~IFormHost() = default;
  /// Called by TForm::Show, the form already showing and wholly marked for
  /// repainting: shows the window (the loop paints it). A host whose
  /// system gives windows no focus (the headless host, SDL's offscreen
  /// driver) activates the form itself (TForm::Activate), as a desktop
  /// activates a new window.
  virtual void Show() = 0;
  /// Called by TForm::Hide (and so by Close), the form no longer showing
  /// and no longer active: hides the window, kept for a later Show.
  virtual void Hide() = 0;
  /// Called when the form's area to repaint (TForm::DirtyRect) stops
  /// being empty. A host whose loop looks at every form's NeedsPaint
  /// before it waits, as the SDL2 and Win32 hosts do, needs to do nothing
  /// here; one that paints at the system's request asks for a paint.
  virtual void Invalidate() = 0;
  /// Called after the form's caption changed: the window's title follows
  /// (TForm::Caption()).
  virtual void CaptionChanged() = 0;
  /// Called after the form's size changed: the window's client area
  /// follows (TForm::ClientWidth() x ClientHeight() units). Where the
  /// system resized the window and the host set the form's size to match,
  /// the call that brings back is ignored.
  virtual void ClientSizeChanged() = 0;
  /// Device pixels per unit of the window (1 at 96 DPI, 2 where a display
  /// doubles that): the scale the host paints the form at. It may change
  /// when the window moves to another display; the host then repaints the
  /// whole form.
  virtual float Scale() const = 0;
  /// Where the client area's top-left corner lies on the screen, in units:
  /// the accessibility layer reports positions on the screen from it. The
  /// default, (0, 0), serves hosts without a screen.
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
  // Marks an area for repainting; the background counts as changed (see
  // BackgroundSerial). A control's Repaint marks its own subtree instead.
  void InvalidateRect(const TRectF& ARect);
  void InvalidateAll() { InvalidateRect(LocalRect()); }
  bool NeedsPaint() const { return !FDirty.IsEmpty(); }
  TRectF DirtyRect() const { return FDirty; }
  // Returns the area to repaint and forgets it.
  TRectF TakeDirtyRect();
  /// What one of the form's children asked to repaint for its subtree
  /// (Child null: what the form asked for itself, its background).
  struct TDirtyPart {
    const TControl* Child;
    TRectF Rect;  ///< the union of what it asked
  };
  /// Who asked for the area a TakeDirtyRect handed out, for a painter that
  /// keeps the pixels of some children between frames.
  struct TDirtyParts {
    std::uint64_t Take = 0;  ///< counts the hand-outs: none goes by unseen
    bool Complete = true;    ///< false: more askers than kDirtyParts, none listed
    std::vector<TDirtyPart> Parts;
  };
  static constexpr std::size_t kDirtyParts = 16;
  /// Of the last TakeDirtyRect.
  const TDirtyParts& TakenDirtyParts() const { return FTakenParts; }
  // Paints the background and the whole tree (the canvas clips).
  void PaintTo(TCanvas& ACanvas);
  // Paints the children [AFirst, AEnd) of Children() (what is not a control
  // is skipped), and the background first when AFirst is 0.
  void PaintLayers(TCanvas& ACanvas, std::size_t AFirst, std::size_t AEnd);
  // Changes whenever the form repaints for a reason other than a child's
  // Repaint: its size, fill, showing, an InvalidateRect of its owner's.
  std::uint64_t BackgroundSerial() const { return FBackgroundSerial; }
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
  friend class TControl;
  void UpdateHover(TPointF APoint);
  void Invalidate(const TRectF& ARect, const TControl* AChild);

  std::unique_ptr<IFormHost> FHost;
  std::u16string FCaption;
  TAlphaColor FFill = TAlphaColors::Null;  // null: the style's form fill
  TRectF FDirty;
  TDirtyParts FDirtyParts;  // of FDirty
  TDirtyParts FTakenParts;
  std::uint64_t FBackgroundSerial = 0;
  TWeakRef<TControl> FFocused;
  TWeakRef<TControl> FHovered;
  TWeakRef<TControl> FCaptured;
  std::uint8_t FButtonsDown = 0;  // one bit per TMouseButton held
  bool FShowing = false;
  bool FActive = false;
};

}  // namespace ui
