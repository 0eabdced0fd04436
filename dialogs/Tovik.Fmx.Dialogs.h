// Tovik.Fmx.Dialogs: animated message dialogs drawn inside the active window.
//
// Calling it
//   #include "dialogs/Tovik.Fmx.Dialogs.h"
//   using namespace Tovik::Fmx::Dialogs;
//
//   TovikMessageDlg(u"Deseja salvar?", mtConfirmation, {mbYes, mbNo},
//                   [](TModalResult AResult) {
//                     if (AResult == ButtonModalResult(mbYes)) Save();
//                   });
//
// TovikMessageDlg never blocks and returns nothing. It builds the dialog in
// whichever window ui::Screen().ActiveForm() reports at the moment of the
// call: a black backdrop dims the whole window (70 % opacity, fading in over
// 0.5 s) and a white card with the type's icon, the message and a row of
// blue buttons fades in above it. With no active window the call does
// nothing at all: no dialog is made and the callable is never invoked.
//
// When the callable runs
//   Once per click on one of the dialog's buttons, on the user-interface
//   thread, with that button's modal result (ButtonModalResult: mbYes 6,
//   mbNo 7, mbOK 1, ...). It runs to completion before the dialog starts to
//   fade out, so it may open a follow-up dialog with TovikMessageDlg: the new
//   one is built on top of the fading one. The close fades wait 0.2 s before
//   they begin; a further click in that time, or during the 0.3 s fade,
//   invokes the callable again with the new button's result and restarts the
//   fades. A dialog without buttons cannot be answered and never calls.
//   An exception escaping the callable goes to the application's exception
//   handler (ui::Application().OnException); the dialog then stays open as
//   it was and can be answered again.
//   The callable may do anything the user-interface thread may, freeing
//   the host window included: the dialog then goes with the window.
//
// Keyboard
//   While a dialog is shown its message holds the keyboard focus, so no key
//   reaches the window's own controls beneath the backdrop (Tab skips them
//   too). The dialog itself handles no keys: it is answered by pointer.
//
// Ownership
//   The dialog's visual elements belong to the host window. The dialog
//   object frees itself 0.5 s after the last click, when its backdrop has
//   faded out, together with its elements and its reference to the
//   callable. A window that goes first (closed and freed, or deleted) takes
//   its dialogs along: each is freed as its elements go, releasing its
//   callable, and CurrentDialog forgets it. ShutdownDialogs, at program
//   end, frees what is still alive then (a dialog without buttons in a
//   window that stays). Callers never delete a dialog, and nothing here
//   hands out a pointer that can outlive its target: CurrentDialog gives a
//   TDialogRef and Elements weak references, which read as nullptr once
//   their dialog or element is gone.
//
// Small windows
//   The card is 280 x 400 units, centred. In a window smaller than that in
//   either direction, the card and everything on it are scaled down
//   uniformly, as one picture, until the card fits with 8 units to spare on
//   its tighter side; it follows every resize, opening or not, and where the
//   card fits it keeps its own size. So the buttons stay inside the window
//   and answer, and the message keeps its lines. Its text shrinks with the
//   card: it stays legible down to about half size (a window of some
//   150 x 215 units); below that the dialog stays answerable.
//
// Stacking
//   A shown dialog stays frontmost in its window until it is disposed:
//   controls the program adds to the window later, or brings to its front,
//   go beneath its backdrop (DialogStackLevel). Follow-ups stack in order,
//   the newest on top.
//
// Strings are UTF-16; every dialog text is Portuguese. Everything here runs
// on the user-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/core/Element.h"
#include "ui/core/Geometry.h"
#include "ui/core/Types.h"

namespace ui {
class TForm;
class TLabel;
class TLayout;
class TPath;
class TRectangle;
class TFloatAnimation;
}  // namespace ui

namespace Tovik::Fmx::Dialogs {

// ------------------------------------------------------------------ types

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : std::uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose,
};

inline constexpr int kButtonKindCount = 12;
inline constexpr int kDialogTypeCount = 5;

// A set of button kinds held as 16 bits, bit n for the kind with ordinal n.
// Bits 12 to 15 carry no kind: they may be set through the std::uint16_t
// constructor but no button is ever made for them.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  // So that {mbYes, mbNo} can be written wherever a set is expected.
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> AKinds) {  // NOLINT: implicit by design
    for (TMsgDlgBtn kind : AKinds) Include(kind);
  }
  constexpr explicit TMsgDlgButtons(std::uint16_t ABits) : FBits(ABits) {}

  constexpr std::uint16_t Bits() const { return FBits; }
  // True for a kind 0..11 whose bit is set.
  constexpr bool Contains(TMsgDlgBtn AKind) const {
    return AKind < kButtonKindCount && (FBits >> AKind) & 1u;
  }
  constexpr bool Empty() const { return Kinds() == 0; }

  // Adding a value that is no kind (ordinal 12 or more) changes nothing.
  constexpr TMsgDlgButtons& operator+=(TMsgDlgBtn AKind) {
    Include(AKind);
    return *this;
  }
  constexpr TMsgDlgButtons& operator+=(TMsgDlgButtons AOther) {
    FBits = static_cast<std::uint16_t>(FBits | AOther.FBits);
    return *this;
  }
  constexpr TMsgDlgButtons& operator-=(TMsgDlgBtn AKind) {
    if (AKind < kButtonKindCount) FBits = static_cast<std::uint16_t>(FBits & ~(1u << AKind));
    return *this;
  }
  friend constexpr TMsgDlgButtons operator+(TMsgDlgButtons ASet, TMsgDlgBtn AKind) {
    return ASet += AKind;
  }
  friend constexpr TMsgDlgButtons operator+(TMsgDlgButtons ASet, TMsgDlgButtons AOther) {
    return ASet += AOther;
  }
  friend constexpr TMsgDlgButtons operator-(TMsgDlgButtons ASet, TMsgDlgBtn AKind) {
    return ASet -= AKind;
  }
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  constexpr std::uint16_t Kinds() const { return static_cast<std::uint16_t>(FBits & 0x0FFFu); }
  constexpr void Include(TMsgDlgBtn AKind) {
    if (AKind < kButtonKindCount) FBits = static_cast<std::uint16_t>(FBits | (1u << AKind));
  }

  std::uint16_t FBits = 0;
};

using TModalResult = std::int32_t;
using TAlphaColor = ui::TAlphaColor;

// The caller's answer handler: a shared, reference-counted callable taking
// the modal result. Copies share one callable; the dialog keeps a copy until
// it is freed. Empty when default-made, made from nullptr, or made from an
// empty std::function; calling an empty one does nothing.
class TCloseDialogProc {
 public:
  using TFunction = std::function<void(TModalResult)>;

  TCloseDialogProc() = default;
  TCloseDialogProc(std::nullptr_t) {}  // NOLINT: implicit by design
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TCloseDialogProc> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::is_invocable_v<F&, TModalResult>)
  TCloseDialogProc(F&& AFunction) {  // NOLINT: implicit by design, so a lambda can be passed
    TFunction function(std::forward<F>(AFunction));
    if (function) FFunction = std::make_shared<const TFunction>(std::move(function));
  }

  void operator()(TModalResult AResult) const {
    if (FFunction) (*FFunction)(AResult);
  }
  explicit operator bool() const { return FFunction != nullptr; }
  // Number of holders of the shared callable (0 when empty).
  long UseCount() const { return FFunction.use_count(); }

 private:
  std::shared_ptr<const TFunction> FFunction;
};

// ------------------------------------------------------------------ catalogue

// Button captions indexed by TMsgDlgBtn ordinal.
inline constexpr std::array<std::u16string_view, kButtonKindCount> ButtonCaptions{
    u"Sim",
    u"N\u00E3o",  // Não
    u"OK",
    u"Cancelar",
    u"Abortar",
    u"Novamente",
    u"Ignorar",
    u"Todos",
    u"N\u00E3o Para Todos",  // Não Para Todos
    u"Sim Para Todos",
    u"Ajudar",
    u"Fechar",
};

// The modal result a button of kind AOrdinal reports: 6, 7, 1, 2, 3, 4, 5,
// 12, 13, 14, 9, 8 for mbYes ... mbClose (help is 9 and close 8; 10 and 11
// never occur). 0 for any ordinal outside 0..11.
constexpr TModalResult ButtonModalResult(int AOrdinal) {
  constexpr std::array<TModalResult, kButtonKindCount> results{6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8};
  return AOrdinal >= 0 && AOrdinal < kButtonKindCount ? results[static_cast<std::size_t>(AOrdinal)] : 0;
}

// Accent colours: the icon fill of each type. ColorCustom is also the fill of
// every dialog button, whatever the type.
inline constexpr TAlphaColor ColorWarning = 0xFFFFC107;
inline constexpr TAlphaColor ColorError = 0xFFDC3545;
inline constexpr TAlphaColor ColorInformation = 0xFF17A2B8;
inline constexpr TAlphaColor ColorConfirmation = 0xFF28A745;
inline constexpr TAlphaColor ColorCustom = 0xFF007BFF;

// Icons as SVG path data (x 0..960, y -960..0); the icon element stretches
// the path's own bounds over its area.
inline constexpr std::string_view IconWarning =
    "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280q0-17-11.5-"
    "28.5T480-320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Zm40-100Z";
inline constexpr std::string_view IconError =
    "M330-120 120-330v-300l210-210h300l210 210v300L630-120H330Zm36-190 114-114 114 114 56-56-114-114 "
    "114-114-56-56-114 114-114-114-56 56 114 114-114 114 56 56Zm-2 110h232l164-164v-232L596-760H364L200-"
    "596v232l164 164Zm116-280Z";
inline constexpr std::string_view IconInformation =
    "M440-280h80v-240h-80v240Zm40-320q17 0 28.5-11.5T520-640q0-17-11.5-28.5T480-680q-17 0-28.5 11.5T440-"
    "640q0 17 11.5 28.5T480-600Zm0 520q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480q0-83 31.5-156T197-"
    "763q54-54 127-85.5T480-880q83 0 156 31.5T763-763q54 54 85.5 127T880-480q0 83-31.5 156T763-197q-54 "
    "54-127 85.5T480-80Zm0-80q134 0 227-93t93-227q0-134-93-227t-227-93q-134 0-227 93t-93 227q0 134 93 "
    "227t227 93Zm0-320Z";
inline constexpr std::string_view IconConfirmation =
    "M480-80q-139-35-229.5-159.5T160-516v-244l320-120 320 120v244q0 152-90.5 276.5T480-80Zm0-84q104-33 "
    "172-132t68-220v-189l-240-90-240 90v189q0 121 68 220t172 132Zm0-316Zm0 200q17 0 29.5-12.5T522-322q0-"
    "17-12.5-29.5T480-364q-17 0-29.5 12.5T438-322q0 17 12.5 29.5T480-280Zm-29-128h60v-22q0-11 5-21 6-14 "
    "16-23.5t21-19.5q17-17 29.5-38t12.5-46q0-45-34.5-73.5T480-680q-40 0-71.5 23T366-596l54 22q6-20 22.5-"
    "34t37.5-14q22 0 38.5 13t16.5 33q0 17-10.5 31.5T501-518q-12 11-24 22.5T458-469q-7 14-7 29.5v31.5Z";
inline constexpr std::string_view IconCustom =
    "M160-120v-200q0-33 23.5-56.5T240-400h480q33 0 56.5 23.5T800-320v200H160Zm200-320q-83 0-141.5-58.5T160-"
    "640q0-83 58.5-141.5T360-840h240q83 0 141.5 58.5T800-640q0 83-58.5 141.5T600-440H360ZM240-200h480v-"
    "120H240v120Zm120-320h240q50 0 85-35t35-85q0-50-35-85t-85-35H360q-50 0-85 35t-35 85q0 50 35 85t85 "
    "35Zm0-80q17 0 28.5-11.5T400-640q0-17-11.5-28.5T360-680q-17 0-28.5 11.5T320-640q0 17 11.5 28.5T360-"
    "600Zm240 0q17 0 28.5-11.5T640-640q0-17-11.5-28.5T600-680q-17 0-28.5 11.5T560-640q0 17 11.5 28.5T600-"
    "600ZM480-200Zm0-440Z";

// Accent colour and icon of a type; a value outside 0..4 has neither.
std::optional<TAlphaColor> AccentColor(TMsgDlgType AType);
std::string_view IconPathData(TMsgDlgType AType);  // empty outside 0..4

// The buttons a set makes, in the order they are made: the kinds 0..11 whose
// bit is set, ascending. Bits 12 to 15 are never looked at.
std::vector<TMsgDlgBtn> ButtonList(TMsgDlgButtons AButtons);

// ------------------------------------------------------------------ dialog

// The stack level (ui::TElement::StackLevel) of a dialog's backdrop and
// panel layer: what the program adds to the window, or brings to its front,
// while a dialog is shown stays beneath the dialog. A program's own overlay
// meant to lie above dialogs takes a higher level.
inline constexpr int DialogStackLevel = 1000;

// The elements of a dialog, for code that inspects a dialog on screen. All
// belong to the host window; each reference reads as nullptr once its
// element is gone (disposed with the dialog, or with the window).
struct TDialogElements {
  ui::TWeakRef<ui::TLayout> Layout;       // panel layer over the whole window
  ui::TWeakRef<ui::TLayout> LayoutBtn;    // button strip
  ui::TWeakRef<ui::TLayout> LayoutIcone;  // icon band
  ui::TWeakRef<ui::TRectangle> Fundo;     // dimming backdrop
  ui::TWeakRef<ui::TRectangle> RectMsg;   // the white card
  ui::TWeakRef<ui::TRectangle> RectBtn1;  // the button made last (nullptr without buttons)
  ui::TWeakRef<ui::TLabel> LabelMensagem;
  ui::TWeakRef<ui::TLabel> LabelBtn1;  // caption of RectBtn1
  ui::TWeakRef<ui::TPath> LabelIcon;
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeH;
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeW;
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoFundo;
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoLayout;
};

// Shows a dialog in the active window (see the top of this file) and
// returns at once. The message may hold "\r\n" line breaks; it wraps within
// the card and is cut off at the button row when it is too long. Any
// ADlgType outside 0..4 gives an empty icon area; an empty AButtons gives a
// dialog without buttons, which stays until its window goes or the program
// ends.
void TovikMessageDlg(const std::u16string& mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc = {});

// Frees every dialog object still alive, each once, without touching their
// elements. Runs by itself at program end; a test may call it between
// cases. Dialogs whose window still exists leave their elements in it,
// inert.
void ShutdownDialogs();

namespace detail {
class TDialogRegistry;
}

class TTovikMessageDialog;

// A weak reference to a dialog: empty (nullptr) once the dialog has been
// freed, whether it closed, went with its window or was freed at shut-down.
class TDialogRef {
 public:
  TDialogRef() = default;
  TTovikMessageDialog* Get() const { return FAlive && *FAlive ? FDialog : nullptr; }
  TTovikMessageDialog* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const TDialogRef& A, const TDialogRef& B) { return A.Get() == B.Get(); }
  friend bool operator==(const TDialogRef& A, std::nullptr_t) { return A.Get() == nullptr; }

 private:
  friend class detail::TDialogRegistry;
  TDialogRef(TTovikMessageDialog* ADialog, std::shared_ptr<const bool> AAlive)
      : FDialog(ADialog), FAlive(std::move(AAlive)) {}

  TTovikMessageDialog* FDialog = nullptr;
  std::shared_ptr<const bool> FAlive;
};

// One dialog. Made only by TovikMessageDlg (reach the newest through
// CurrentDialog) and freed only by itself, with its window, or by
// ShutdownDialogs.
class TTovikMessageDialog {
 public:
  TTovikMessageDialog(const TTovikMessageDialog&) = delete;
  TTovikMessageDialog& operator=(const TTovikMessageDialog&) = delete;

  // Opacity the backdrop fades out from when the dialog closes (0.7). The
  // fade-in target is taken when the dialog is built.
  float BackgroundOpacity() const { return FBackgroundOpacity; }
  void SetBackgroundOpacity(float AValue) { FBackgroundOpacity = AValue; }
  // Free for the caller; the dialog never reads them.
  const std::u16string& TagString() const { return FTagString; }
  void SetTagString(std::u16string AValue) { FTagString = std::move(AValue); }
  std::int32_t Tag() const { return FTag; }
  void SetTag(std::int32_t AValue) { FTag = AValue; }
  double TagFloat() const { return FTagFloat; }
  void SetTagFloat(double AValue) { FTagFloat = AValue; }
  double TagDate() const { return FTagDate; }  // a date-time as days since 1899-12-30
  void SetTagDate(double AValue) { FTagDate = AValue; }

  TMsgDlgType DlgType() const { return FDlgType; }
  TDialogElements Elements() const;

  // Makes the dialog appear with the message. On a dialog that is opening
  // or open it replays the whole opening: backdrop and card become
  // transparent at once and fade in again. On a dialog that is closing (a
  // button was clicked) the fades are set up for the close, so Show replays
  // the close instead: backdrop and card become transparent at once, for
  // 0.2 s nothing shows (though the buttons still take presses), then they
  // stand at 0.7 and 1 again and fade out over 0.3 s, and the dialog is
  // freed 0.5 s after the Show, without a further call of its callable.
  void Show(const std::u16string& mensagem);

 private:
  friend void TovikMessageDlg(const std::u16string&, TMsgDlgType, TMsgDlgButtons, TCloseDialogProc);
  friend class detail::TDialogRegistry;  // frees dialogs at shut-down

  TTovikMessageDialog() = default;
  ~TTovikMessageDialog() = default;

  // Builds the hidden element tree inside the active window.
  void Configure(TMsgDlgType ADlgType, TMsgDlgButtons AButtons, TCloseDialogProc ACloseDialogProc);
  void ButtonMouseDown(ui::TElement* Sender, ui::TMouseButton Button, ui::TShiftState Shift, float X,
                       float Y);
  void ButtonMouseUp(ui::TElement* Sender, ui::TMouseButton Button, ui::TShiftState Shift, float X,
                     float Y);
  void ButtonClick(ui::TElement* Sender);
  void CloseDialog();
  void DisposeDialog(ui::TElement* Sender);
  // The window (or anyone) destroyed the backdrop or the layer: the dialog
  // can neither show nor be answered any more and frees itself.
  void TreeDestroyed(ui::TElement* Sender);
  // Scales the card down to fit a window smaller than it (see the top of
  // this file), back to 1 where it fits.
  void FitCard();
  void LayerResized(ui::TElement* Sender);

  // The element references are weak: the window owns the elements and may
  // destroy any of them while the dialog lives.
  TCloseDialogProc FCloseDialogProc;
  float FBackgroundOpacity = 0;
  std::u16string FTagString;
  std::int32_t FTag = 0;
  double FTagDate = 0;
  TMsgDlgType FDlgType = mtWarning;
  ui::TWeakRef<ui::TLayout> Layout;
  ui::TWeakRef<ui::TLayout> LayoutBtn;
  ui::TWeakRef<ui::TLayout> LayoutIcone;
  ui::TWeakRef<ui::TRectangle> Fundo;
  ui::TWeakRef<ui::TRectangle> RectMsg;
  ui::TWeakRef<ui::TRectangle> RectBtn1;
  double FTagFloat = 0;
  ui::TWeakRef<ui::TLabel> LabelMensagem;
  ui::TWeakRef<ui::TLabel> LabelBtn1;
  ui::TWeakRef<ui::TPath> LabelIcon;
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeH;
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeW;
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoFundo;
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoLayout;
  // The primary press now held was refused (DialogOptions), so its
  // release clicks nothing.
  bool FPressRefused = false;
};

// ------------------------------------------------------------------ module

// Options of the whole module, for every dialog; each is off by default, so
// that dialogs behave as described above unless a program asks otherwise.
// Set them from the user-interface thread; they are read as they are used.
struct TDialogOptions {
  // A dialog's buttons take no press until its card has begun to show (the
  // layer's fade-in has begun, 0.2 s after Show). A double click that
  // answers one dialog then cannot answer the follow-up opening under the
  // pointer before anyone saw it. A refused press neither dims the button
  // nor clicks it on release. Off: every press counts, in every state.
  bool IgnorePressesUntilShown = false;
};

TDialogOptions& DialogOptions();

// The most recently made dialog, or an empty reference. It stops referring
// to a dialog when that dialog is freed; a follow-up opened from a callable
// takes its place at once.
TDialogRef CurrentDialog();

// Number of dialog objects alive (opening, open, closing, or left without
// an answer).
std::size_t LiveDialogCount();

}  // namespace Tovik::Fmx::Dialogs
