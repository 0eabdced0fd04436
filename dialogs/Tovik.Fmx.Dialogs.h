/// \file
/// The message-dialog module Tovik.Fmx.Dialogs: animated, non-blocking
/// message dialogs drawn inside the active window (see
/// Tovik::Fmx::Dialogs).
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

/// Animated message dialogs drawn inside the active window.
///
/// \code
/// #include "dialogs/Tovik.Fmx.Dialogs.h"
/// using namespace Tovik::Fmx::Dialogs;
///
/// TovikMessageDlg(u"Deseja salvar?", mtConfirmation, {mbYes, mbNo},
///                 [](TModalResult AResult) {
///                   if (AResult == ButtonModalResult(mbYes)) Save();
///                 });
/// \endcode
///
/// TovikMessageDlg() never blocks and returns nothing. It builds the dialog
/// in whichever window ui::Screen().ActiveForm() reports at the moment of
/// the call: a black backdrop dims the whole window (70 % opacity, fading
/// in over 0.5 s) and a white card with the type's icon, the message and a
/// row of blue buttons fades in above it. With no active window the call
/// does nothing at all: no dialog is made and the callable is never invoked.
///
/// \par When the callable runs
/// Once per click on one of the dialog's buttons, on the user-interface
/// thread, from the event loop, with that button's modal result
/// (ButtonModalResult(): mbYes 6, mbNo 7, mbOK 1, ...). It runs to
/// completion before the dialog starts to fade out, so it may open a
/// follow-up dialog with TovikMessageDlg(): the new one is built on top of
/// the fading one. The close fades wait 0.2 s before they begin; a further
/// click in that time, or during the 0.3 s fade, invokes the callable again
/// with the new button's result and restarts the fades. A dialog without
/// buttons cannot be answered and never calls.
/// \par
/// An exception escaping the callable goes to the application's exception
/// handler (ui::TApplication::OnException); the dialog then stays open as
/// it was and can be answered again. The callable may do anything the
/// user-interface thread may, freeing the host window included: the
/// dialog then goes with the window.
///
/// \par Keyboard
/// While a dialog is shown its message holds the keyboard focus, so no key
/// reaches the window's own controls beneath the backdrop (Tab skips them
/// too). The dialog itself handles no keys: it is answered by pointer,
/// unless the program turns TDialogOptions::KeyboardAnswers on
/// (DialogOptions()).
///
/// \par Assistive technology
/// The card describes itself as a modal dialog (an alert for the warning,
/// error and information types) named by its type ("Confirmação", in the
/// dialog's language) or by the request's heading, and described by the
/// message; the icon is an image named by the type, the message a label,
/// each button a push button named by its caption whose "click" action
/// presses it as a pointer click does. The card tells the language it
/// speaks as its accessible locale ("pt_BR", "en"). A screen reader hears the
/// message when Show() puts the focus on it.
///
/// \par Ownership
/// The dialog's visual elements belong to the host window. The dialog
/// object frees itself 0.5 s after the last click, when its backdrop has
/// faded out, together with its elements and its reference to the
/// callable. A window that goes first (closed and freed, or deleted) takes
/// its dialogs along: each is freed as its elements go, releasing its
/// callable, and CurrentDialog() forgets it; with keyboard answers on, the
/// focus of a window that stays goes back as when the dialog is disposed.
/// ShutdownDialogs(), at program end, frees what is still alive then (a
/// dialog without buttons in a window that stays). Callers never delete a
/// dialog, and nothing here hands out a pointer that can outlive its
/// target: CurrentDialog() gives a TDialogRef and
/// TTovikMessageDialog::Elements() weak references, which read as nullptr
/// once their dialog or element is gone.
///
/// \par Small windows
/// The card is 280 x 400 units, centred. In a window smaller than that in
/// either direction, the card and everything on it are scaled down
/// uniformly, as one picture, until the card fits with 8 units to spare on
/// its tighter side; it follows every resize, opening or not, and where the
/// card fits it keeps its own size. So the buttons stay inside the window
/// and answer, and the message keeps its lines. Its text shrinks with the
/// card: it stays legible down to about half size (a window of some
/// 150 x 215 units); below that the dialog stays answerable. Assistive
/// technology is told the bounds as they are drawn, scaled.
///
/// \par Stacking
/// A shown dialog stays frontmost in its window until it is disposed:
/// controls the program adds to the window later, or brings to its front,
/// go beneath its backdrop (DialogStackLevel). Follow-ups stack in order,
/// the newest on top.
///
/// \par Threads
/// Everything here runs on the user-interface thread only, the thread that
/// runs ui::Application().Run(); nothing is locked, and no function of the
/// module may be called from another thread. TovikMessageDlg(),
/// TTovikMessageDialog::Show() and ShutdownDialogs() check it, in every
/// build: called from another thread they do nothing but report the call
/// through ui::Application().HandleException() (OnException runs on the
/// calling thread then). Work for a dialog from another thread goes
/// through ui::Application().Queue().
///
/// \par Languages, text and colours
/// By default every dialog text is Portuguese and the card is white, as
/// above. A program chooses otherwise once, through DialogOptions(): the
/// language of the captions and of the names assistive technology hears
/// (TDialogOptions::Language, or a table of its own in
/// TDialogOptions::OwnLanguage), right-to-left languages mirroring the
/// button row; and a dark card, or the desktop's colour scheme
/// (TDialogOptions::Theme). Texts are UTF-16 (std::u16string) or UTF-8
/// (std::string, std::string_view, u8 literals): TovikMessageDlg() takes
/// either, and so do TDialogText, TDialogRequest and TDialogTexts; UTF-8 is
/// converted once, each malformed sequence becoming U+FFFD.
///
/// \code
/// DialogOptions().Language = TDialogLanguage::FollowSystem;  // English where there is no table
/// DialogOptions().Theme = TDialogTheme::FollowDesktop;
/// TovikMessageDlg("Delete the 3 selected files?", mtWarning, {mbYes, mbCancel},
///                 {.Heading = "Delete files?", .Captions = {{mbYes, "Delete"}}, .Destructive = mbYes},
///                 [](TModalResult AResult) { if (AResult == ButtonModalResult(mbYes)) DeleteSelection(); });
/// \endcode
///
/// \par The request, beside its peers
/// A call may carry a TDialogRequest: a heading, captions of its own for
/// some of its kinds, the suggested kind and the destructive one. The
/// peers that draw their own buttons shape this alike. libadwaita's
/// AdwMessageDialog has a heading and a body, and responses added by id
/// with a label and an appearance (default, suggested, destructive), one
/// of them the default response that Enter activates. WinUI's
/// ContentDialog has a Title, Content, a Primary, a Secondary and a Close
/// button given by their texts, and a DefaultButton that is drawn in the
/// accent colour and pressed by Enter. SweetAlert2 takes one options
/// object per call (title, text, icon, the confirm, deny and cancel
/// buttons' texts and colours, which button takes the focus). Here the
/// kinds stay the ids and their modal results the answers (so a caption
/// of one's own changes no result), the appearances are the two fields
/// Suggested and Destructive, and every field may be left out: the whole
/// request is one designated initialiser.
///
/// \par Contrast (WCAG 2.1)
/// The dark card (0xFF2B2B2B) meets AA: its message (0xFFBDBDBD) stands
/// at 7.54:1 against it and its heading (0xFFF2F2F2) at 12.65:1; the
/// captions (white) stand at 3.98:1 on the blue buttons, 4.53:1 on the
/// destructive red and on Windows' suggested accent, 3.77:1 on GNOME's
/// (AA asks 4.5:1 of the message, 3:1 of the captions, large and on
/// their own buttons). The light card, the default, is as it always was:
/// its message (0xFF848484) stands at 3.74:1 on white, below AA's 4.5:1;
/// its heading (0xFF333333) at 12.63:1; the captions as on the dark card.
namespace Tovik::Fmx::Dialogs {

// ------------------------------------------------------------------ types

/// The dialog types: each has its accent colour (AccentColor()) and icon
/// (IconPathData()).
enum TMsgDlgType : std::uint8_t {
  mtWarning,       ///< amber warning sign
  mtError,         ///< red cross in an octagon
  mtInformation,   ///< teal "i" in a circle
  mtConfirmation,  ///< green question mark on a shield
  mtCustom,        ///< blue robot
};

/// The button kinds, in the order a dialog makes its buttons (ButtonList());
/// each has its caption (ButtonCaptions) and modal result
/// (ButtonModalResult()).
enum TMsgDlgBtn : std::uint8_t {
  mbYes,       ///< "Sim", result 6
  mbNo,        ///< "Não", result 7
  mbOK,        ///< "OK", result 1
  mbCancel,    ///< "Cancelar", result 2
  mbAbort,     ///< "Abortar", result 3
  mbRetry,     ///< "Novamente", result 4
  mbIgnore,    ///< "Ignorar", result 5
  mbAll,       ///< "Todos", result 12
  mbNoToAll,   ///< "Não Para Todos", result 13
  mbYesToAll,  ///< "Sim Para Todos", result 14
  mbHelp,      ///< "Ajudar", result 9
  mbClose,     ///< "Fechar", result 8
};

/// Number of button kinds (TMsgDlgBtn ordinals 0 to 11).
inline constexpr int kButtonKindCount = 12;
/// Number of dialog types (TMsgDlgType ordinals 0 to 4).
inline constexpr int kDialogTypeCount = 5;

/// A set of button kinds, held as 16 bits: bit n for the kind with
/// ordinal n. Bits 12 to 15 carry no kind: they may be set through the
/// std::uint16_t constructor, but no button is ever made for them.
class TMsgDlgButtons {
 public:
  /// The empty set: a dialog made with it has no buttons.
  constexpr TMsgDlgButtons() = default;
  /// The set of the listed kinds, so that `{mbYes, mbNo}` can be written
  /// wherever a set is expected. Values that are no kind are left out.
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> AKinds) {  // NOLINT: implicit by design
    for (TMsgDlgBtn kind : AKinds) Include(kind);
  }
  /// The set with exactly these bits, bits 12 to 15 included.
  constexpr explicit TMsgDlgButtons(std::uint16_t ABits) : FBits(ABits) {}

  /// All 16 bits as held.
  constexpr std::uint16_t Bits() const { return FBits; }
  /// True for a kind 0..11 whose bit is set.
  constexpr bool Contains(TMsgDlgBtn AKind) const {
    return AKind < kButtonKindCount && (FBits >> AKind) & 1u;
  }
  /// True when no kind 0..11 is in the set (bits 12 to 15 do not count).
  constexpr bool Empty() const { return Kinds() == 0; }

  /// Adds a kind; a value that is no kind (ordinal 12 or more) changes
  /// nothing.
  constexpr TMsgDlgButtons& operator+=(TMsgDlgBtn AKind) {
    Include(AKind);
    return *this;
  }
  /// Adds every bit of the other set.
  constexpr TMsgDlgButtons& operator+=(TMsgDlgButtons AOther) {
    FBits = static_cast<std::uint16_t>(FBits | AOther.FBits);
    return *this;
  }
  /// Removes a kind; a value that is no kind changes nothing.
  constexpr TMsgDlgButtons& operator-=(TMsgDlgBtn AKind) {
    if (AKind < kButtonKindCount) FBits = static_cast<std::uint16_t>(FBits & ~(1u << AKind));
    return *this;
  }
  /// The set with the kind added.
  friend constexpr TMsgDlgButtons operator+(TMsgDlgButtons ASet, TMsgDlgBtn AKind) {
    return ASet += AKind;
  }
  /// The union of both sets.
  friend constexpr TMsgDlgButtons operator+(TMsgDlgButtons ASet, TMsgDlgButtons AOther) {
    return ASet += AOther;
  }
  /// The set with the kind removed.
  friend constexpr TMsgDlgButtons operator-(TMsgDlgButtons ASet, TMsgDlgBtn AKind) {
    return ASet -= AKind;
  }
  /// Equal when all 16 bits are.
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  constexpr std::uint16_t Kinds() const { return static_cast<std::uint16_t>(FBits & 0x0FFFu); }
  constexpr void Include(TMsgDlgBtn AKind) {
    if (AKind < kButtonKindCount) FBits = static_cast<std::uint16_t>(FBits | (1u << AKind));
  }

  std::uint16_t FBits = 0;
};

/// A button's result code, handed to the callable: see ButtonModalResult().
/// 0 means no result.
using TModalResult = std::int32_t;
/// A colour as 0xAARRGGBB (alpha in the top byte), as the layer paints it.
using TAlphaColor = ui::TAlphaColor;

/// The caller's answer handler: a shared, reference-counted callable taking
/// the modal result.
///
/// Made implicitly from any callable that takes a TModalResult (a lambda,
/// a function, a std::function), so it is written in place. Copies share
/// one callable; the dialog keeps a copy until it is freed, and the
/// callable (with what it captured) is destroyed when the last copy goes.
/// It runs on the user-interface thread, once per click (see
/// Tovik::Fmx::Dialogs for what it may do). Empty when default-made, made
/// from nullptr, or made from an empty std::function; calling an empty one
/// does nothing.
class TCloseDialogProc {
 public:
  /// The callable as it is held.
  using TFunction = std::function<void(TModalResult)>;

  /// An empty handler: the dialog closes without telling anyone.
  TCloseDialogProc() = default;
  /// An empty handler, so that nullptr can be passed.
  TCloseDialogProc(std::nullptr_t) {}  // NOLINT: implicit by design
  /// Holds a copy (or the moved original) of the callable; empty if
  /// AFunction is an empty std::function.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TCloseDialogProc> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::is_invocable_v<F&, TModalResult>)
  TCloseDialogProc(F&& AFunction) {  // NOLINT: implicit by design, so a lambda can be passed
    TFunction function(std::forward<F>(AFunction));
    if (function) FFunction = std::make_shared<const TFunction>(std::move(function));
  }

  /// Calls the callable with the result; does nothing when empty.
  /// Exceptions from the callable pass through.
  void operator()(TModalResult AResult) const {
    if (FFunction) (*FFunction)(AResult);
  }
  /// True when a callable is held.
  explicit operator bool() const { return FFunction != nullptr; }
  /// Number of holders of the shared callable (0 when empty).
  long UseCount() const { return FFunction.use_count(); }

 private:
  std::shared_ptr<const TFunction> FFunction;
};

/// A text of a dialog, given in UTF-16 or UTF-8 and held as UTF-16: made
/// implicitly from std::u16string, std::u16string_view and u"" literals
/// (taken as they are), and from std::string, std::string_view, "" and u8""
/// literals and std::u8string(_view) (UTF-8, converted once, here; every
/// malformed, overlong or truncated sequence becomes U+FFFD). Empty when
/// default-made or made from a null pointer.
class TDialogText {
 public:
  TDialogText() = default;  ///< An empty text.
  /// UTF-16, taken as it is.
  TDialogText(std::u16string AText) : FText(std::move(AText)) {}  // NOLINT: implicit by design
  /// UTF-16, taken as it is.
  TDialogText(std::u16string_view AText) : FText(AText) {}  // NOLINT: implicit by design
  /// UTF-16, taken as it is; nullptr gives the empty text.
  TDialogText(const char16_t* AText) : FText(AText ? AText : u"") {}  // NOLINT: implicit by design
  /// UTF-8, converted.
  TDialogText(std::string_view AUtf8);  // NOLINT: implicit by design
  /// UTF-8, converted.
  TDialogText(const std::string& AUtf8) : TDialogText(std::string_view(AUtf8)) {}  // NOLINT
  /// UTF-8, converted; nullptr gives the empty text.
  TDialogText(const char* AUtf8) : TDialogText(AUtf8 ? std::string_view(AUtf8) : std::string_view()) {}  // NOLINT
  /// UTF-8, converted.
  TDialogText(std::u8string_view AUtf8);  // NOLINT: implicit by design
  /// UTF-8, converted.
  TDialogText(const std::u8string& AUtf8) : TDialogText(std::u8string_view(AUtf8)) {}  // NOLINT
  /// UTF-8, converted; nullptr gives the empty text.
  TDialogText(const char8_t* AUtf8) : TDialogText(AUtf8 ? std::u8string_view(AUtf8) : std::u8string_view()) {}  // NOLINT

  const std::u16string& Text() const { return FText; }  ///< The text, UTF-16.
  bool Empty() const { return FText.empty(); }          ///< Whether it is empty.
  friend bool operator==(const TDialogText&, const TDialogText&) = default;

 private:
  std::u16string FText;
};

// ------------------------------------------------------------------ catalogue

/// Button captions indexed by TMsgDlgBtn ordinal.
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

/// The modal result a button of kind AOrdinal reports: 6, 7, 1, 2, 3, 4, 5,
/// 12, 13, 14, 9, 8 for mbYes ... mbClose (help is 9 and close 8; 10 and 11
/// never occur). 0 for any ordinal outside 0..11.
constexpr TModalResult ButtonModalResult(int AOrdinal) {
  constexpr std::array<TModalResult, kButtonKindCount> results{6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8};
  return AOrdinal >= 0 && AOrdinal < kButtonKindCount ? results[static_cast<std::size_t>(AOrdinal)] : 0;
}

/// \name Accent colours
/// The icon fill of each type. ColorCustom is also the fill of every
/// dialog button, whatever the type.
///@{
inline constexpr TAlphaColor ColorWarning = 0xFFFFC107;       ///< amber, mtWarning
inline constexpr TAlphaColor ColorError = 0xFFDC3545;         ///< red, mtError
inline constexpr TAlphaColor ColorInformation = 0xFF17A2B8;   ///< teal, mtInformation
inline constexpr TAlphaColor ColorConfirmation = 0xFF28A745;  ///< green, mtConfirmation
inline constexpr TAlphaColor ColorCustom = 0xFF007BFF;        ///< blue, mtCustom and the buttons
///@}

// The icon of each type as SVG path data (x 0..960, y -960..0); the icon
// element stretches the path's own bounds over its area.

/// The icon of mtWarning, a warning sign, as SVG path data (x 0..960,
/// y -960..0).
inline constexpr std::string_view IconWarning =
    "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280q0-17-11.5-"
    "28.5T480-320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Zm40-100Z";
/// The icon of mtError, a cross in an octagon.
inline constexpr std::string_view IconError =
    "M330-120 120-330v-300l210-210h300l210 210v300L630-120H330Zm36-190 114-114 114 114 56-56-114-114 "
    "114-114-56-56-114 114-114-114-56 56 114 114-114 114 56 56Zm-2 110h232l164-164v-232L596-760H364L200-"
    "596v232l164 164Zm116-280Z";
/// The icon of mtInformation, an "i" in a circle.
inline constexpr std::string_view IconInformation =
    "M440-280h80v-240h-80v240Zm40-320q17 0 28.5-11.5T520-640q0-17-11.5-28.5T480-680q-17 0-28.5 11.5T440-"
    "640q0 17 11.5 28.5T480-600Zm0 520q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480q0-83 31.5-156T197-"
    "763q54-54 127-85.5T480-880q83 0 156 31.5T763-763q54 54 85.5 127T880-480q0 83-31.5 156T763-197q-54 "
    "54-127 85.5T480-80Zm0-80q134 0 227-93t93-227q0-134-93-227t-227-93q-134 0-227 93t-93 227q0 134 93 "
    "227t227 93Zm0-320Z";
/// The icon of mtConfirmation, a question mark on a shield.
inline constexpr std::string_view IconConfirmation =
    "M480-80q-139-35-229.5-159.5T160-516v-244l320-120 320 120v244q0 152-90.5 276.5T480-80Zm0-84q104-33 "
    "172-132t68-220v-189l-240-90-240 90v189q0 121 68 220t172 132Zm0-316Zm0 200q17 0 29.5-12.5T522-322q0-"
    "17-12.5-29.5T480-364q-17 0-29.5 12.5T438-322q0 17 12.5 29.5T480-280Zm-29-128h60v-22q0-11 5-21 6-14 "
    "16-23.5t21-19.5q17-17 29.5-38t12.5-46q0-45-34.5-73.5T480-680q-40 0-71.5 23T366-596l54 22q6-20 22.5-"
    "34t37.5-14q22 0 38.5 13t16.5 33q0 17-10.5 31.5T501-518q-12 11-24 22.5T458-469q-7 14-7 29.5v31.5Z";
/// The icon of mtCustom, a robot: a capsule head with two round eyes
/// above a box body.
inline constexpr std::string_view IconCustom =
    "M160-120v-200q0-33 23.5-56.5T240-400h480q33 0 56.5 23.5T800-320v200H160Zm200-320q-83 0-141.5-58.5T160-"
    "640q0-83 58.5-141.5T360-840h240q83 0 141.5 58.5T800-640q0 83-58.5 141.5T600-440H360ZM240-200h480v-"
    "120H240v120Zm120-320h240q50 0 85-35t35-85q0-50-35-85t-85-35H360q-50 0-85 35t-35 85q0 50 35 85t85 "
    "35Zm0-80q17 0 28.5-11.5T400-640q0-17-11.5-28.5T360-680q-17 0-28.5 11.5T320-640q0 17 11.5 28.5T360-"
    "600Zm240 0q17 0 28.5-11.5T640-640q0-17-11.5-28.5T600-680q-17 0-28.5 11.5T560-640q0 17 11.5 28.5T600-"
    "600ZM480-200Zm0-440Z";

/// The accent colour of a type; none for a value outside 0..4.
std::optional<TAlphaColor> AccentColor(TMsgDlgType AType);
/// The icon of a type as SVG path data; empty for a value outside 0..4.
std::string_view IconPathData(TMsgDlgType AType);

/// The buttons a set makes, in the order they are made: the kinds 0..11
/// whose bit is set, ascending. Bits 12 to 15 are never looked at.
std::vector<TMsgDlgBtn> ButtonList(TMsgDlgButtons AButtons);

/// The colour of the suggested kind's button (TDialogRequest::Suggested):
/// the accent the platform draws its suggested action in. On Linux GNOME's
/// (libadwaita's suggested-action blue, 0xFF3584E4); on Windows the
/// default accent colour of Windows 10 and 11 (0xFF0078D4), which
/// ContentDialog's default button takes. Fixed: the user's own accent
/// colour is not read.
#ifdef _WIN32
inline constexpr TAlphaColor ColorSuggested = 0xFF0078D4;
#else
inline constexpr TAlphaColor ColorSuggested = 0xFF3584E4;
#endif

// ------------------------------------------------------------------ options

/// How much a dialog moves when it opens (TDialogOptions::ReducedMotion).
enum class TReducedMotion : std::uint8_t {
  Off,            ///< the whole opening, the icon growing from nothing (the default)
  On,             ///< the icon appears at its full size; fades, timings, closing unchanged
  FollowDesktop,  ///< On when the desktop asks for less motion, else Off
};

/// The language of the dialogs' captions and of the names assistive
/// technology hears (TDialogOptions::Language). Each built-in table uses
/// the words the desktops themselves (GNOME and Windows) put on these
/// buttons.
enum class TDialogLanguage : std::uint8_t {
  Portuguese,  ///< the default: "Sim", "Não", "Cancelar"..., today's table
  English,
  Spanish,
  French,
  German,
  Italian,
  Dutch,
  Polish,
  Russian,
  Turkish,
  Japanese,
  ChineseSimplified,
  Arabic,  ///< right to left
  Hebrew,  ///< right to left
  /// The user's language: on Linux the first of LC_ALL, LC_MESSAGES and
  /// LANG that is set; on Windows the user's display language. English
  /// where there is no table for it. Read as each dialog is made.
  FollowSystem,
};

/// Which way a language reads: a right-to-left one mirrors the card.
enum class TDialogDirection : std::uint8_t { LeftToRight, RightToLeft };

/// A language table: what a dialog says in one language. A program hands
/// its own (TDialogOptions::OwnLanguage) for a language without a built-in
/// table, or for wording of its own; BuiltInTexts() gives the built-in
/// ones, to start from. Texts are UTF-16 or UTF-8 (TDialogText); an empty
/// one falls back to English.
struct TDialogTexts {
  /// The language as a BCP 47 tag ("sv", "pt-BR"), told to assistive
  /// technology with the texts.
  std::string Tag{};
  /// Right to left mirrors the button row (the first kind, rightmost in a
  /// left-to-right language, stands leftmost) and the texts read from the
  /// right.
  TDialogDirection Direction = TDialogDirection::LeftToRight;
  /// The twelve captions by TMsgDlgBtn ordinal; the buttons' names for
  /// assistive technology too.
  std::array<TDialogText, kButtonKindCount> Captions{};
  /// How assistive technology names each type's card and icon, by
  /// TMsgDlgType ordinal ("Warning", "Error", "Information",
  /// "Confirmation", "Message").
  std::array<TDialogText, kDialogTypeCount> TypeNames{};
};

/// A built-in table (FollowSystem: the table the system's language takes
/// now, English where there is none).
TDialogTexts BuiltInTexts(TDialogLanguage ALanguage);
/// The built-in language of a language tag or locale name ("pt-BR",
/// "ar_EG.UTF-8", "zh-Hans", "iw"), or none; "system" gives FollowSystem.
std::optional<TDialogLanguage> LanguageOfTag(std::string_view ATag);

/// The dialogs' colours (TDialogOptions::Theme).
enum class TDialogTheme : std::uint8_t {
  Light,          ///< the default: the white card, today's colours
  Dark,           ///< a dark grey card, light text
  /// Dark when the desktop asks for a dark colour scheme, else Light: on
  /// Linux the freedesktop settings portal, else GNOME's "color-scheme";
  /// on Windows "AppsUseLightTheme". Read as each dialog is made, so a
  /// dialog opened after the desktop changed takes the new scheme; one on
  /// screen keeps its own.
  FollowDesktop,
};

/// The colours of a theme (FollowDesktop: as the desktop has it now). The
/// buttons' fills and the icons' accents are the same in both.
struct TDialogColors {
  TAlphaColor Card;         ///< the card's fill
  TAlphaColor Message;      ///< the message's text
  TAlphaColor Heading;      ///< the heading's text
  TAlphaColor Button;       ///< every button but the suggested and destructive ones
  TAlphaColor Caption;      ///< the captions' text
  TAlphaColor Suggested;    ///< the suggested kind's button (ColorSuggested)
  TAlphaColor Destructive;  ///< the destructive kind's button (ColorError)
  friend bool operator==(const TDialogColors&, const TDialogColors&) = default;
};
/// The colours of a theme; FollowDesktop gives those of the scheme the
/// desktop asks for now.
TDialogColors ThemeColors(TDialogTheme ATheme);

/// Module-wide options a program sets once, before its first dialog,
/// through DialogOptions(), on the user-interface thread.
struct TDialogOptions {
  /// Off (the default): the dialog handles no keys. On, for dialogs made
  /// from then on: a shown dialog takes the keyboard. The focus starts on
  /// the request's suggested kind where there is one, else on the
  /// rightmost button ("Sim", "OK"; the leftmost in a right-to-left
  /// language), drawn with a ring; Tab and Shift+Tab move it among the
  /// buttons in their order on screen (from the right in a right-to-left
  /// language); Enter or
  /// Space presses the focused button, Escape the cancel-like one
  /// ("Cancelar", else "Não", else "Fechar", else "OK" when it is the only
  /// button) and nothing where there is none. A follow-up takes the
  /// keyboard from the dialog beneath it; when the last dialog of a window
  /// is disposed, the focus goes back to the control that had it before the
  /// first one opened. A key answers a dialog once: an answered dialog takes
  /// no further key while it closes, and a held key's auto-repeat answers
  /// nothing (a press of its own does). Pointer clicks, and the "click" of
  /// assistive technology, answer in every state as without this option.
  bool KeyboardAnswers = false;
  /// Whether the icon grows in; read each time a dialog is shown.
  TReducedMotion ReducedMotion = TReducedMotion::Off;
  /// Off (the default): every press counts, in every state. On: a dialog's
  /// buttons take no press until its card has begun to show (the layer's
  /// fade-in has begun, 0.2 s after Show()), so a double click that answers
  /// one dialog cannot answer the follow-up opening under the pointer
  /// before anyone saw it. A refused press neither dims the button nor
  /// clicks it on release; with keyboard answers, Enter, Space and Escape
  /// answer nothing meanwhile either. Read as presses come.
  bool IgnorePressesUntilShown = false;
  /// The dialogs' language, for dialogs made from then on. With any
  /// language but the default Portuguese (FollowSystem too), a caption
  /// that would not fit its button at its size is drawn smaller, as large
  /// as it fits whole (see TDialogRequest::Captions).
  TDialogLanguage Language = TDialogLanguage::Portuguese;
  /// A table of the program's own; when set, it stands instead of
  /// Language, its captions fitted as a built-in language's are.
  std::optional<TDialogTexts> OwnLanguage;
  /// The dialogs' colours, for dialogs made from then on.
  TDialogTheme Theme = TDialogTheme::Light;
};

/// The module's options, one set for the whole program; change them
/// before the dialogs they should apply to.
TDialogOptions& DialogOptions();

// ------------------------------------------------------------------ dialog

/// The stack level (ui::TElement::StackLevel()) of a dialog's backdrop and
/// panel layer: what the program adds to the window, or brings to its
/// front, while a dialog is shown stays beneath the dialog. A program's own
/// overlay meant to lie above dialogs takes a higher level.
inline constexpr int DialogStackLevel = 1000;

/// The elements of a dialog, for code that inspects a dialog on screen (a
/// program's tests, for one: see TTovikMessageDialog::Elements()). All
/// belong to the host window; each reference reads as nullptr once its
/// element is gone (disposed with the dialog, or with the window).
struct TDialogElements {
  ui::TWeakRef<ui::TLayout> Layout;  ///< the panel layer over the whole window
  /// The button strip: its children are the buttons, each with its modal
  /// result as its Tag().
  ui::TWeakRef<ui::TLayout> LayoutBtn;
  ui::TWeakRef<ui::TLayout> LayoutIcone;   ///< the icon band
  ui::TWeakRef<ui::TRectangle> Fundo;      ///< the dimming backdrop
  ui::TWeakRef<ui::TRectangle> RectMsg;    ///< the white card
  ui::TWeakRef<ui::TRectangle> RectBtn1;   ///< the button made last (nullptr without buttons)
  ui::TWeakRef<ui::TLabel> LabelMensagem;  ///< the message
  ui::TWeakRef<ui::TLabel> LabelTitulo;    ///< the heading (nullptr without one)
  ui::TWeakRef<ui::TLabel> LabelBtn1;      ///< the caption of RectBtn1
  ui::TWeakRef<ui::TPath> LabelIcon;       ///< the icon
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeH;      ///< the icon's height growth
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeW;      ///< the icon's width growth
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoFundo;   ///< the backdrop's fade
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoLayout;  ///< the panel layer's fade
};

/// A caption of the call's own for one of its kinds; the kind keeps its
/// modal result.
struct TButtonCaption {
  TMsgDlgBtn Kind = mbOK;  ///< the kind it names
  TDialogText Caption{};   ///< its caption, and its name for assistive technology
};

/// What one call asks beyond its message, type and buttons: every field
/// may be left out, so it is written in place as one designated
/// initialiser, e.g. `{.Heading = "Save changes?", .Captions = {{mbYes,
/// "Save"}, {mbNo, "Discard"}}, .Suggested = mbYes}`.
struct TDialogRequest {
  /// Drawn above the message in a larger, bold face, up to two lines
  /// (ended with an ellipsis beyond); the message area shrinks to make
  /// room, and assistive technology names the card by it. Empty: no
  /// heading, the card as without a request.
  TDialogText Heading{};
  /// Captions for some of the call's kinds, instead of the language's;
  /// results unchanged. A kind that is not in the call's set is ignored;
  /// of two for one kind the last counts. Such a caption that would not fit
  /// its button at its size is drawn smaller, as large as it fits whole.
  std::vector<TButtonCaption> Captions{};
  /// The answer the dialog suggests: drawn in ColorSuggested, and with
  /// keyboard answers on it is focused first, so Enter presses it.
  std::optional<TMsgDlgBtn> Suggested{};
  /// The answer that destroys something: drawn in ColorError (and not in
  /// the suggested colour, should it be both).
  std::optional<TMsgDlgBtn> Destructive{};
};

/// Shows a message dialog in the active window and returns at once.
///
/// The answer arrives later, through ACloseDialogProc, when a button is
/// clicked (see Tovik::Fmx::Dialogs for when it runs and what it may do).
/// With no active window nothing happens at all. The new dialog becomes
/// CurrentDialog(); an earlier one carries on by itself.
///
/// \param mensagem The message; it may hold "\r\n" line breaks. It wraps
///   within the card and is cut off at the button row when it is too long.
/// \param ADlgType The type: its icon and accent colour. A value outside
///   0..4 gives an empty icon area.
/// \param AButtons The buttons, made right to left in ascending kind order.
///   An empty set gives a dialog without buttons, which stays until its
///   window goes or the program ends.
/// \param ACloseDialogProc Called with the clicked button's modal result;
///   may be empty. The dialog keeps it until the dialog is freed.
void TovikMessageDlg(const std::u16string& mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc = {});
/// The same with the message in UTF-8 (std::string, "" literals), converted
/// once; a malformed sequence shows as U+FFFD.
void TovikMessageDlg(std::string_view mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc = {});
/// The same with the message in UTF-8 (u8"" literals, std::u8string).
void TovikMessageDlg(std::u8string_view mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc = {});
namespace detail {
void MessageDlgWithRequest(const TDialogText& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                           const TDialogRequest& ARequest, TCloseDialogProc AProc);
}  // namespace detail

/// The same with a request: a heading, captions of the call's own, the
/// suggested and the destructive kind (TDialogRequest). The message is
/// UTF-16 or UTF-8 (TDialogText).
///
/// A template only so that a call the four-argument forms took before,
/// `TovikMessageDlg(u"...", type, buttons, {})`, still means an empty
/// callable: where both fit equally, C++ prefers the non-template.
template <class R = TDialogRequest>
  requires std::is_same_v<R, TDialogRequest>
void TovikMessageDlg(const TDialogText& mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     const R& ARequest, TCloseDialogProc ACloseDialogProc = {}) {
  detail::MessageDlgWithRequest(mensagem, ADlgType, AButtons, ARequest, std::move(ACloseDialogProc));
}

/// Frees every dialog object still alive, each once, without touching their
/// elements. Runs by itself at program end; a test may call it between
/// cases. Dialogs whose window still exists leave their elements in it,
/// inert: their buttons no longer call anything.
void ShutdownDialogs();

namespace detail {
class TDialogRegistry;
}

class TTovikMessageDialog;

/// A weak reference to a dialog: empty (nullptr) once the dialog has been
/// freed, whether it closed, went with its window or was freed at
/// shut-down.
class TDialogRef {
 public:
  TDialogRef() = default;  ///< An empty reference.
  /// The dialog, or nullptr once it has been freed.
  TTovikMessageDialog* Get() const { return FAlive && *FAlive ? FDialog : nullptr; }
  TTovikMessageDialog* operator->() const { return Get(); }  ///< Get(), to call through.
  explicit operator bool() const { return Get() != nullptr; }  ///< Whether the dialog lives.
  /// Equal when both refer to the same live dialog, or both to none.
  friend bool operator==(const TDialogRef& A, const TDialogRef& B) { return A.Get() == B.Get(); }
  /// Whether the reference is empty.
  friend bool operator==(const TDialogRef& A, std::nullptr_t) { return A.Get() == nullptr; }

 private:
  friend class detail::TDialogRegistry;
  TDialogRef(TTovikMessageDialog* ADialog, std::shared_ptr<const bool> AAlive)
      : FDialog(ADialog), FAlive(std::move(AAlive)) {}

  TTovikMessageDialog* FDialog = nullptr;
  std::shared_ptr<const bool> FAlive;
};

/// One dialog on screen, from its opening to the end of its closing.
///
/// Made only by TovikMessageDlg() (reach the newest through
/// CurrentDialog()) and freed only by itself, 0.5 s after its last click,
/// with its window, or by ShutdownDialogs(); callers never delete it.
class TTovikMessageDialog {
 public:
  TTovikMessageDialog(const TTovikMessageDialog&) = delete;             ///< Not copyable.
  TTovikMessageDialog& operator=(const TTovikMessageDialog&) = delete;  ///< Not copyable.

  /// Opacity the backdrop fades out from when the dialog closes (0.7). The
  /// fade-in target is taken when the dialog is built.
  float BackgroundOpacity() const { return FBackgroundOpacity; }
  /// Sets the opacity the backdrop fades out from at the next click.
  void SetBackgroundOpacity(float AValue) { FBackgroundOpacity = AValue; }
  /// A text of the caller's own, kept with the dialog (empty at first).
  /// The dialog never reads it, nor the other tags.
  const std::u16string& TagString() const { return FTagString; }
  /// Sets TagString().
  void SetTagString(std::u16string AValue) { FTagString = std::move(AValue); }
  std::int32_t Tag() const { return FTag; }                ///< An integer of the caller's own (0).
  void SetTag(std::int32_t AValue) { FTag = AValue; }      ///< Sets Tag().
  double TagFloat() const { return FTagFloat; }            ///< A number of the caller's own (0).
  void SetTagFloat(double AValue) { FTagFloat = AValue; }  ///< Sets TagFloat().
  /// A date-time of the caller's own, as days since 1899-12-30 (0).
  double TagDate() const { return FTagDate; }
  void SetTagDate(double AValue) { FTagDate = AValue; }  ///< Sets TagDate().

  /// The type the dialog was made with.
  TMsgDlgType DlgType() const { return FDlgType; }
  /// The dialog's elements as they were made, for code that inspects the
  /// dialog on screen. They belong to the host window: see TDialogElements.
  TDialogElements Elements() const;

  /// Makes the dialog appear with the message. On a dialog that is
  /// opening or open it replays the whole opening: backdrop and card
  /// become transparent at once and fade in again. On a dialog that is
  /// closing (a button was clicked) the fades are set up for the close, so
  /// Show replays the close instead: backdrop and card become transparent
  /// at once, for 0.2 s nothing shows (though the buttons still take
  /// presses), then they stand at 0.7 and 1 again and fade out over 0.3 s,
  /// and the dialog is freed 0.5 s after the Show, without a further call
  /// of its callable.
  void Show(const std::u16string& mensagem);

 private:
  friend class detail::TDialogRegistry;  // makes dialogs, frees them at shut-down, finds them by layer

  TTovikMessageDialog() = default;
  ~TTovikMessageDialog() = default;

  // Builds the hidden element tree inside the active window; ARequest may
  // be nullptr (a call without one).
  void Configure(TMsgDlgType ADlgType, TMsgDlgButtons AButtons, TCloseDialogProc ACloseDialogProc,
                 const TDialogRequest* ARequest = nullptr);
  void ButtonMouseDown(ui::TElement* Sender, ui::TMouseButton Button, ui::TShiftState Shift, float X,
                       float Y);
  void ButtonMouseUp(ui::TElement* Sender, ui::TMouseButton Button, ui::TShiftState Shift, float X,
                     float Y);
  void ButtonClick(ui::TElement* Sender);
  void ButtonKeyDown(ui::TElement* Sender, ui::TKey& Key, char16_t& KeyChar, ui::TShiftState Shift);
  // Whether the click guard (DialogOptions) refuses presses now.
  bool RefusesPresses() const;
  // Hands the button's result to the callable, then closes.
  void Answer(ui::TElement* AButton);
  void CloseDialog();
  void DisposeDialog(ui::TElement* Sender);
  // The window (or anyone) destroyed the backdrop or the layer: the dialog
  // can neither show nor be answered any more and frees itself.
  void TreeDestroyed(ui::TElement* Sender);
  // Deletes what is left of the backdrop and the layer and the dialog
  // itself; with keyboard answers the focus goes back where it came from.
  // AGoing: the backdrop or the layer, already being destroyed, or nullptr.
  void FreeWithElements(const ui::TElement* AGoing);
  // Scales the card down to fit a window smaller than it (see "Small
  // windows" in the module's description), back to 1 where it fits.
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
  ui::TWeakRef<ui::TLabel> LabelTitulo;
  ui::TWeakRef<ui::TLabel> LabelBtn1;
  ui::TWeakRef<ui::TPath> LabelIcon;
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeH;
  ui::TWeakRef<ui::TFloatAnimation> AnimIconeW;
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoFundo;
  ui::TWeakRef<ui::TFloatAnimation> AnimacaoLayout;
  // The primary press now held was refused (DialogOptions), so its
  // release clicks nothing.
  bool FPressRefused = false;
  // Answered: the close fades run, and keys answer no more.
  bool FClosing = false;
  // The language's direction, taken when the dialog is built: the order
  // the keyboard visits the buttons in.
  TDialogDirection FDirection = TDialogDirection::LeftToRight;
  // The kind the request suggests, if it is among the buttons.
  std::optional<TMsgDlgBtn> FSuggested;
};

// ------------------------------------------------------------------ module

/// The most recently made dialog, or an empty reference. It stops
/// referring to a dialog when that dialog is freed; a follow-up opened
/// from a callable takes its place at once.
TDialogRef CurrentDialog();

/// Number of dialog objects alive (opening, open, closing, or left without
/// an answer).
std::size_t LiveDialogCount();

}  // namespace Tovik::Fmx::Dialogs
