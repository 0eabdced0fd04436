#include "dialogs/Tovik.Fmx.Dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "dialogs/Tovik.Fmx.Dialogs.Languages.h"

#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/Element.h"
#include "ui/core/Form.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/core/Text.h"

namespace Tovik::Fmx::Dialogs {

using ui::TAlignLayout;
using ui::TAnimationType;
using ui::TBrushKind;
using ui::TInterpolationType;

// ------------------------------------------------------------------ catalogue

namespace {
struct TTypeLook {
  TAlphaColor Accent;
  std::string_view Icon;
  // How assistive technology knows the type; the three notices are alerts.
  // Its name is the language's (TDialogTexts::TypeNames).
  ui::TAccessibleRole Role;
};
// The message's, the buttons' and the heading's font sizes.
constexpr float kMessageFontSize = 15;
constexpr float kButtonFontSize = 17;
constexpr float kHeadingFontSize = 20;
// Characters a message is likely to hold.
constexpr std::u16string_view kMessageSample =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,;:!?'\"()-"
    u"\u00C1\u00C2\u00C3\u00C0\u00C9\u00CA\u00CD\u00D3\u00D4\u00D5\u00DA\u00C7"
    u"\u00E1\u00E2\u00E3\u00E0\u00E9\u00EA\u00ED\u00F3\u00F4\u00F5\u00FA\u00E7";

// The first dialog of a process shows its message and captions in the
// style's family at these sizes: the platform prepares them once its first
// window is on screen, so that the first opening does not wait for them.
[[maybe_unused]] const bool kFontsExpected = [] {
  ui::ExpectText({"", kMessageFontSize, 0}, std::u16string(kMessageSample));
  std::u16string captions;
  for (std::u16string_view caption : ButtonCaptions) captions += caption;
  ui::ExpectText({"", kButtonFontSize, 0}, std::move(captions));
  return true;
}();

constexpr std::array<TTypeLook, kDialogTypeCount> kTypeLooks{{
    {ColorWarning, IconWarning, ui::TAccessibleRole::Alert},
    {ColorError, IconError, ui::TAccessibleRole::Alert},
    {ColorInformation, IconInformation, ui::TAccessibleRole::Alert},
    {ColorConfirmation, IconConfirmation, ui::TAccessibleRole::Dialog},
    {ColorCustom, IconCustom, ui::TAccessibleRole::Dialog},
}};
}  // namespace

std::optional<TAlphaColor> AccentColor(TMsgDlgType AType) {
  if (AType >= kDialogTypeCount) return std::nullopt;
  return kTypeLooks[AType].Accent;
}

std::string_view IconPathData(TMsgDlgType AType) {
  if (AType >= kDialogTypeCount) return {};
  return kTypeLooks[AType].Icon;
}

std::vector<TMsgDlgBtn> ButtonList(TMsgDlgButtons AButtons) {
  std::vector<TMsgDlgBtn> kinds;
  for (int ordinal = 0; ordinal < kButtonKindCount; ++ordinal) {
    const auto kind = static_cast<TMsgDlgBtn>(ordinal);
    if (AButtons.Contains(kind)) kinds.push_back(kind);
  }
  return kinds;
}

// ------------------------------------------------------------------ registry

namespace detail {

// Every dialog object alive, so that program end can free the ones nobody
// answered and whose window stayed.
struct TLiveDialog {
  TTovikMessageDialog* Dialog = nullptr;
  // Cleared when the dialog is freed; the handlers bound to its elements
  // and every TDialogRef hold it, because the elements may outlive the
  // dialog (module shut-down while the window still exists).
  std::shared_ptr<bool> Alive;
  // Keyboard answers: taken from the options when the dialog is made.
  bool KeyboardAnswers = false;
  // Where the focus goes back to when this dialog goes: the control that
  // had it when the dialog was first shown, then (when that was another
  // dialog's button) where that dialog would have sent it, and so on.
  std::vector<ui::TWeakRef<ui::TControl>> FocusReturn;
  bool FocusTaken = false;
};

class TDialogRegistry {
 public:
  TDialogRegistry() = default;
  TDialogRegistry(const TDialogRegistry&) = delete;
  TDialogRegistry& operator=(const TDialogRegistry&) = delete;
  // Module shut-down at program end.
  ~TDialogRegistry() { FreeAll(); }

  TLiveDialog& Add(TTovikMessageDialog* ADialog) {
    FLive.push_back({ADialog, std::make_shared<bool>(true), false, {}, false});
    return FLive.back();
  }

  // The live dialog whose panel layer holds AControl, or nullptr.
  TLiveDialog* Holding(const ui::TControl* AControl) {
    for (TLiveDialog& e : FLive)
      if (ui::TLayout* layer = e.Dialog->Layout; layer && AControl && AControl->IsChildOf(layer))
        return &e;
    return nullptr;
  }

  TLiveDialog* Find(const TTovikMessageDialog* ADialog) {
    auto it = std::find_if(FLive.begin(), FLive.end(),
                           [ADialog](const TLiveDialog& e) { return e.Dialog == ADialog; });
    return it == FLive.end() ? nullptr : &*it;
  }

  // A flag that turns false when the dialog is freed (false already for a
  // dialog that is not alive).
  std::shared_ptr<bool> AliveFlag(const TTovikMessageDialog* ADialog) {
    const TLiveDialog* entry = Find(ADialog);
    return entry ? entry->Alive : std::make_shared<bool>(false);
  }

  TDialogRef Ref(TTovikMessageDialog* ADialog) {
    const TLiveDialog* entry = ADialog ? Find(ADialog) : nullptr;
    return entry ? TDialogRef(entry->Dialog, entry->Alive) : TDialogRef();
  }

  // The dialog is about to be deleted: it leaves the list first, so nothing
  // reached from its destruction can find it again.
  void Forget(const TTovikMessageDialog* ADialog) {
    auto it = std::find_if(FLive.begin(), FLive.end(),
                           [ADialog](const TLiveDialog& e) { return e.Dialog == ADialog; });
    if (it == FLive.end()) return;
    *it->Alive = false;
    FLive.erase(it);
    if (Current == ADialog) Current = nullptr;
  }

  // Forgets the dialog, then deletes it: that releases its callable, whose
  // destruction runs the caller's code.
  static void Free(TTovikMessageDialog* ADialog);

  // Newest first, one at a time. No element is touched.
  void FreeAll() {
    while (!FLive.empty()) Free(FLive.back().Dialog);
    Current = nullptr;
  }

  std::size_t Count() const { return FLive.size(); }

  // The entry procedure's steps, for every form of it.
  static void Open(const std::u16string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                   const TDialogRequest* ARequest, TCloseDialogProc AProc);

  TTovikMessageDialog* Current = nullptr;

 private:
  std::vector<TLiveDialog> FLive;
};

}  // namespace detail

namespace {

using detail::TLiveDialog;

// The button kinds' own names, the buttons' element names.
constexpr std::array<std::string_view, kButtonKindCount> kButtonKindNames{
    "mbYes", "mbNo",    "mbOK",      "mbCancel",   "mbAbort", "mbRetry",
    "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp",  "mbClose"};

detail::TDialogRegistry& Registry() {
  static detail::TDialogRegistry registry;
  return registry;
}

// Binds a handler of the dialog as an element event. The element may call
// it after the dialog was freed; then it does nothing.
template <class... A>
auto Bind(TTovikMessageDialog* ADialog, void (TTovikMessageDialog::*AMethod)(A...)) {
  return [ADialog, AMethod, alive = Registry().AliveFlag(ADialog)](A... AArgs) {
    if (*alive) (ADialog->*AMethod)(AArgs...);
  };
}

// A dialog button: a plain rounded rectangle, which also draws a focus ring
// while it has the keyboard focus (only ever with keyboard answers on).
class TDialogButton final : public ui::TRectangle {
 public:
  explicit TDialogButton(ui::TElement* AOwner) : ui::TRectangle(AOwner) {}

  void Paint(ui::TCanvas& ACanvas, float AOpacity) override {
    ui::TRectangle::Paint(ACanvas, AOpacity);
    if (!IsFocused()) return;
    const ui::TRectF r = LocalRect();
    const ui::TRectF ring{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3};
    if (!ring.IsEmpty())
      ACanvas.DrawRect(ring, 2, 2, ui::TCorner::All, {TBrushKind::Solid, 0xFFFFFFFF, 2}, AOpacity);
  }

 protected:
  void FocusChanged() override { Repaint(); }
};

// The dialog's buttons from left to right as they stand on screen.
std::vector<ui::TControl*> ButtonsOnScreen(const ui::TLayout* AStrip) {
  std::vector<ui::TControl*> buttons;
  if (!AStrip) return buttons;
  for (ui::TElement* e : AStrip->Children())
    if (ui::TControl* c = e->AsControl()) buttons.push_back(c);
  std::stable_sort(buttons.begin(), buttons.end(),
                   [](const ui::TControl* a, const ui::TControl* b) { return a->X() < b->X(); });
  return buttons;
}

// The buttons in the order the language reads them: left to right, or
// right to left.
std::vector<ui::TControl*> ButtonsInReadingOrder(const ui::TLayout* AStrip, TDialogDirection ADirection) {
  std::vector<ui::TControl*> buttons = ButtonsOnScreen(AStrip);
  if (ADirection == TDialogDirection::RightToLeft) std::reverse(buttons.begin(), buttons.end());
  return buttons;
}

// The first the keyboard focus takes: the suggested kind's, else the last
// in reading order (the rightmost, "Sim" or "OK", in a left-to-right
// language).
ui::TControl* FirstFocused(const ui::TLayout* AStrip, TDialogDirection ADirection,
                           std::optional<TMsgDlgBtn> ASuggested) {
  const std::vector<ui::TControl*> buttons = ButtonsInReadingOrder(AStrip, ADirection);
  if (buttons.empty()) return nullptr;
  if (ASuggested)
    for (ui::TControl* b : buttons)
      if (b->Tag() == ButtonModalResult(*ASuggested)) return b;
  return buttons.back();
}

// Escape's button: "Cancelar", else "Não", else "Fechar", else a lone "OK".
ui::TControl* CancelLikeButton(const ui::TLayout* AStrip) {
  const std::vector<ui::TControl*> buttons = ButtonsOnScreen(AStrip);
  for (const TMsgDlgBtn kind : {mbCancel, mbNo, mbClose})
    for (ui::TControl* b : buttons)
      if (b->Tag() == ButtonModalResult(kind)) return b;
  if (buttons.size() == 1 && buttons.front()->Tag() == ButtonModalResult(mbOK)) return buttons.front();
  return nullptr;
}

bool MotionReduced() {
  switch (DialogOptions().ReducedMotion) {
    case TReducedMotion::Off: return false;
    case TReducedMotion::On: return true;
    case TReducedMotion::FollowDesktop: break;
  }
  auto desktop = ui::TPlatformServices::Current().GetPlatformService<ui::IMotionPreferenceService>();
  return desktop && desktop->ReducedMotion();
}

}  // namespace

void detail::TDialogRegistry::Free(TTovikMessageDialog* ADialog) {
  Registry().Forget(ADialog);
  delete ADialog;
}

// ------------------------------------------------------------------ timetable

namespace {

// Where a fade starts or stops: transparent, or the full opacity of its
// element (the backdrop's is the dialog's BackgroundOpacity, the layer's 1).
enum class TLevel : std::uint8_t { Clear, Full };

// One fade of an element's opacity; times in seconds.
struct TFade {
  TLevel Start;
  TLevel Stop;
  float Duration;
  float Delay;
  TAnimationType Type;
  TInterpolationType Interpolation;
};

// The dialog's timetable. Shown, the backdrop dims the window over 0.5 s
// while the card waits 0.2 s, then fades in over the last 0.3. Answered,
// both wait 0.2 s (a further click then restarts them unseen), then fade
// out together over 0.3 s, the backdrop slowly at first; the dialog is
// disposed when the backdrop's fade ends.
namespace timetable {
using enum TLevel;
using enum ui::TAnimationType;
using enum ui::TInterpolationType;
//                            start  stop   duration delay type   interpolation
constexpr TFade BackdropOpens {Clear, Full,  0.5f,    0,    InOut, Linear};
constexpr TFade LayerOpens    {Clear, Full,  0.3f,    0.2f, InOut, Linear};
constexpr TFade BackdropCloses{Full,  Clear, 0.3f,    0.2f, In,    Circular};
constexpr TFade LayerCloses   {Full,  Clear, 0.3f,    0.2f, In,    Linear};
}  // namespace timetable

// Sets an animation to run AFade on its parent's opacity; AFull is that
// element's full opacity.
void SetFade(ui::TFloatAnimation& AAnimation, const TFade& AFade, float AFull) {
  const auto level = [AFull](TLevel ALevel) { return ALevel == TLevel::Full ? AFull : 0.0f; };
  AAnimation.SetStartValue(level(AFade.Start));
  AAnimation.SetStopValue(level(AFade.Stop));
  AAnimation.SetDuration(AFade.Duration);
  AAnimation.SetDelay(AFade.Delay);
  AAnimation.SetPropertyName("Opacity");
  AAnimation.SetAnimationType(AFade.Type);
  AAnimation.SetInterpolation(AFade.Interpolation);
}

// ------------------------------------------------------------------ the tree

// Each of these makes one part of the dialog's tree, hidden or inside the
// hidden layer, with its looks; Configure binds the handlers.

// Covers the window and, once visible, takes every press aimed at what
// lies beneath.
ui::TRectangle* NewBackdrop(ui::TForm* AHost) {
  auto* backdrop = new ui::TRectangle(AHost);
  backdrop->SetStackLevel(DialogStackLevel);
  backdrop->SetOpacity(0);
  backdrop->SetParent(AHost);
  backdrop->SetAlign(TAlignLayout::Contents);
  backdrop->SetFill({TBrushKind::Solid, 0xFF000000});
  backdrop->SetStroke({TBrushKind::Solid, 0xAE000000, 1});
  backdrop->SetVisible(false);
  return backdrop;
}

// A fade of AElement's opacity, owned by it, prepared to run AFade.
ui::TFloatAnimation* NewFade(ui::TControl* AElement, const TFade& AFade, float AFull) {
  auto* fade = new ui::TFloatAnimation(AElement);
  fade->SetParent(AElement);
  fade->SetLoop(false);
  SetFade(*fade, AFade, AFull);
  return fade;
}

// Does not hit-test, so presses on its empty parts land on the backdrop.
ui::TLayout* NewLayer(ui::TForm* AHost) {
  auto* layer = new ui::TLayout(AHost);
  layer->SetStackLevel(DialogStackLevel);
  layer->SetOpacity(0);
  layer->SetParent(AHost);
  layer->SetAlign(TAlignLayout::Contents);
  layer->SetVisible(false);
  return layer;
}

ui::TRectangle* NewCard(ui::TLayout* ALayer, const TDialogColors& AColors) {
  auto* card = new ui::TRectangle(ALayer);
  card->SetOpacity(1);
  card->SetFill({TBrushKind::Solid, AColors.Card});
  card->SetParent(ALayer);
  card->SetAlign(TAlignLayout::Center);
  card->SetWidth(280);
  card->SetHeight(400);
  card->SetVisible(true);
  card->SetStrokeKind(TBrushKind::None);
  card->SetXRadius(6);
  card->SetYRadius(6);
  card->SetCorners(ui::TCorner::All);
  card->SetAccessibleRole(ui::TAccessibleRole::Dialog);
  card->SetAccessibleOwnerStates(ui::TAccessibleState::Modal);
  // Elements seen by assistive technology carry their field's name, which
  // automation tools find them by (UI Automation's AutomationId).
  card->SetName("RectMsg");
  return card;
}

ui::TLayout* NewIconBand(ui::TRectangle* ACard) {
  auto* band = new ui::TLayout(ACard);
  band->SetOpacity(1);
  band->SetParent(ACard);
  band->SetAlign(TAlignLayout::MostTop);
  band->SetVisible(true);
  band->SetHeight(110);
  band->SetMargins({0, 40, 0, 0});
  return band;
}

// Its outline stays the shape default (solid black, one unit).
ui::TPath* NewIcon(ui::TLayout* ABand) {
  auto* icon = new ui::TPath(ABand);
  icon->SetName("LabelIcon");
  icon->SetParent(ABand);
  icon->SetVisible(true);
  icon->SetAlign(TAlignLayout::Center);
  icon->SetHeight(110);
  icon->SetWidth(110);
  return icon;
}

ui::TFloatAnimation* NewGrowth(ui::TPath* AIcon, const char* AProperty) {
  auto* growth = new ui::TFloatAnimation(AIcon);
  growth->SetParent(AIcon);
  growth->SetPropertyName(AProperty);
  growth->SetDelay(0);
  growth->SetStartValue(0);
  growth->SetStopValue(110);
  growth->SetDuration(0.5f);
  growth->SetAnimationType(TAnimationType::In);
  growth->SetInterpolation(TInterpolationType::Exponential);
  return growth;
}

// Owned by the window, placed in the card, so it dies with the card.
ui::TLabel* NewMessage(ui::TForm* AHost, ui::TRectangle* ACard, const TDialogColors& AColors) {
  auto* message = new ui::TLabel(AHost);
  message->SetName("LabelMensagem");
  message->SetParent(ACard);
  message->SetAlign(TAlignLayout::Client);
  message->SetMargins({20, 20, 20, 0});
  message->SetFontSize(kMessageFontSize);
  message->SetFontColor(AColors.Message);
  message->SetHorzTextAlign(ui::TTextAlign::Center);
  message->SetVertTextAlign(ui::TTextAlign::Leading);
  message->SetStyledSettings(ui::TStyledSetting::Family | ui::TStyledSetting::Style);
  message->SetText(u"Sua mensagem foi enviada com sucesso");
  message->SetTrimming(ui::TTextTrimming::None);
  return message;
}

ui::TLayout* NewButtonStrip(ui::TForm* AHost, ui::TRectangle* ACard) {
  auto* strip = new ui::TLayout(AHost);
  strip->SetParent(ACard);
  strip->SetAlign(TAlignLayout::Bottom);
  strip->SetHeight(50);
  strip->SetMargins({10, 0, 10, 25});
  return strip;
}

// The type's accent and icon, and its name in the dialog's language for
// assistive technology; an unknown type leaves the icon empty.
void ApplyType(ui::TRectangle* ACard, ui::TPath* AIcon, TMsgDlgType AType,
               const detail::TResolvedTexts& ATexts) {
  const auto accent = AccentColor(AType);
  if (!accent) return;
  AIcon->SetFillColor(*accent);
  AIcon->SetData(IconPathData(AType));
  const TTypeLook& look = kTypeLooks[AType];
  ACard->SetAccessibleRole(look.Role);
  ACard->SetAccessibleName(ATexts.TypeNames[AType]);
  AIcon->SetAccessibleRole(ui::TAccessibleRole::Image);
  AIcon->SetAccessibleName(ATexts.TypeNames[AType]);
}

ui::TTextDirection TextDirection(TDialogDirection ADirection) {
  // Left to right stays the engines' own, as the card always had it.
  return ADirection == TDialogDirection::RightToLeft ? ui::TTextDirection::RightToLeft
                                                     : ui::TTextDirection::Auto;
}

// Up to this many lines of the heading show; a longer one ends in an
// ellipsis.
constexpr int kHeadingLines = 2;

// Above the message, below the icon band: docked at the top, as tall as its
// text (one or two lines) where the platform measures text, one line where
// it does not. The message moves down to make room.
ui::TLabel* NewHeading(ui::TForm* AHost, ui::TRectangle* ACard, ui::TLabel* AMessage,
                       std::u16string AText, const TDialogColors& AColors, TDialogDirection ADirection) {
  auto* heading = new ui::TLabel(AHost);
  heading->SetName("LabelTitulo");
  heading->SetParent(ACard);
  heading->SetAlign(TAlignLayout::Top);
  heading->SetMargins({20, 20, 20, 0});
  heading->SetFontSize(kHeadingFontSize);
  heading->SetFontColor(AColors.Heading);
  heading->SetHorzTextAlign(ui::TTextAlign::Center);
  heading->SetVertTextAlign(ui::TTextAlign::Leading);
  heading->SetTextDirection(TextDirection(ADirection));
  // The style gives the family; the face is this label's own, bold.
  heading->SetStyledSettings(ui::TStyledSetting::Family);
  ui::TTextSettings t = heading->TextSettings();
  t.Font.Style = ui::TFontStyle::Bold;
  t.Trimming = ui::TTextTrimming::Word;
  heading->SetTextSettings(t);
  heading->SetText(std::move(AText));
  float line = std::ceil(kHeadingFontSize * 1.3f);
  float height = line;
  if (auto measurer = ui::TPlatformServices::Current().GetPlatformService<ui::ITextLayoutService>()) {
    const ui::TTextSettings resolved = heading->ResolvedTextSettings();
    line = std::ceil(measurer->MeasureText(u"H", resolved, 0).Height);
    const float width = ACard->Width() - 40;
    height = std::clamp(std::ceil(measurer->MeasureText(heading->Text(), resolved, width).Height), line,
                        line * kHeadingLines);
  }
  heading->SetHeight(height);
  AMessage->SetMargins({20, 8, 20, 0});
  return heading;
}

// The property order matters: the strip lays its right-aligned children
// out again after the alignment, the width and the margin are set, and the
// order of the buttons follows from where each one stands at those moments.
ui::TRectangle* NewButton(ui::TForm* AHost, ui::TLayout* AStrip, TMsgDlgBtn AKind, float AWidth,
                          TAlphaColor AFill) {
  auto* button = new TDialogButton(AHost);
  button->SetOpacity(1);
  button->SetFill({TBrushKind::Solid, AFill});
  button->SetParent(AStrip);
  button->SetAlign(TAlignLayout::Right);
  button->SetWidth(AWidth);
  button->SetHeight(50);
  button->SetStrokeKind(TBrushKind::None);
  button->SetXRadius(4);
  button->SetYRadius(4);
  button->SetVisible(true);
  button->SetTag(ButtonModalResult(AKind));
  button->SetMargins({0, 0, 5, 0});
  button->SetName(std::string(kButtonKindNames[AKind]));  // "mbYes": one per kind in a strip
  return button;
}

ui::TLabel* NewCaption(ui::TForm* AHost, ui::TRectangle* AButton, std::u16string ACaption,
                       const TDialogColors& AColors, TDialogDirection ADirection) {
  auto* caption = new ui::TLabel(AHost);
  caption->SetParent(AButton);
  caption->SetAlign(TAlignLayout::Contents);
  caption->SetFontSize(kButtonFontSize);
  caption->SetFontColor(AColors.Caption);
  caption->SetHorzTextAlign(ui::TTextAlign::Center);
  caption->SetVertTextAlign(ui::TTextAlign::Center);
  caption->SetTextDirection(TextDirection(ADirection));
  caption->SetStyledSettings(ui::TStyledSetting::Family | ui::TStyledSetting::Style);
  caption->SetText(std::move(ACaption));
  caption->SetTrimming(ui::TTextTrimming::None);
  caption->SetHitTest(false);  // presses on the caption land on the button
  return caption;
}

// A fitted caption keeps this far from its button's edges.
constexpr float kCaptionInset = 2;
// Captions are not fitted below this size: smaller would be no caption.
constexpr float kMinCaptionSize = 5;

bool IsIdeographic(char16_t AChar) {
  // Kana, ideographs and their punctuation break between any two.
  return (AChar >= 0x2E80 && AChar <= 0x9FFF) || (AChar >= 0xF900 && AChar <= 0xFAFF) ||
         (AChar >= 0xFF00 && AChar <= 0xFFEF);
}

// Draws the caption as large as it fits its button whole, measured by the
// platform's text engine: inset from the button's edges, no word wider
// than that (but words of ideographs, which break anywhere) and all its
// lines within its height. Where even the smallest size cannot keep a word
// whole, the largest at which its lines fit broken. It keeps its size
// where it fits, and where no engine measures.
void FitCaption(ui::TLabel* ACaption) {
  auto measurer = ui::TPlatformServices::Current().GetPlatformService<ui::ITextLayoutService>();
  const std::u16string& text = ACaption->Text();
  if (!measurer || text.empty()) return;
  // The caption is laid out in the inset area it is measured for.
  ACaption->SetMargins({kCaptionInset, kCaptionInset, kCaptionInset, kCaptionInset});
  const float width = ACaption->Width(), height = ACaption->Height();
  std::vector<std::u16string_view> words;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(u' ', start), text.size());
    const std::u16string_view word(text.data() + start, end - start);
    if (!word.empty() && std::none_of(word.begin(), word.end(), IsIdeographic)) words.push_back(word);
    start = end + 1;
  }
  ui::TTextSettings t = ACaption->ResolvedTextSettings();
  auto fits = [&](float ASize, bool AWholeWords) {
    t.Font.Size = ASize;
    const ui::TSizeF size = measurer->MeasureText(text, t, width);
    if (size.Width > width || size.Height > height) return false;
    if (AWholeWords)
      for (std::u16string_view word : words)
        if (measurer->MeasureText(word, t, 0).Width > width) return false;
    return true;
  };
  if (fits(kButtonFontSize, true)) return;
  // The largest size, to a quarter unit, that fits.
  auto largest = [&](bool AWholeWords) -> std::optional<float> {
    float low = kMinCaptionSize, high = kButtonFontSize;
    if (!fits(low, AWholeWords)) return std::nullopt;
    while (high - low > 0.25f) {
      const float mid = (low + high) / 2;
      (fits(mid, AWholeWords) ? low : high) = mid;
    }
    return low;
  };
  std::optional<float> size = largest(true);
  if (!size) size = largest(false);
  ACaption->SetFontSize(std::floor(size.value_or(kMinCaptionSize) * 4) / 4);
}

void NameButton(ui::TRectangle* AButton, std::u16string ACaption) {
  AButton->SetAccessibleRole(ui::TAccessibleRole::PushButton);
  AButton->SetAccessibleName(std::move(ACaption));
}

// A right-to-left language reads the row from the other side: each button
// stands where the left-to-right row has its mirror image.
void MirrorRow(ui::TLayout* AStrip) {
  std::vector<std::pair<ui::TControl*, float>> mirrored;
  for (ui::TElement* e : AStrip->Children())
    if (ui::TControl* c = e->AsControl()) mirrored.emplace_back(c, AStrip->Width() - c->X() - c->Width());
  // Undocked first, all of them, so that no layout moves the others.
  for (auto& [button, x] : mirrored) button->SetAlign(TAlignLayout::None);
  for (auto& [button, x] : mirrored) button->SetX(x);
}

// Keyboard answers: the buttons take the focus in their order on screen,
// and the rightmost is the one the focus starts on.
void TakeKeyboard(const ui::TLayout* AStrip, const ui::TKeyEvent& AOnKeyDown, TDialogDirection ADirection,
                  std::optional<TMsgDlgBtn> ASuggested) {
  const std::vector<ui::TControl*> order = ButtonsInReadingOrder(AStrip, ADirection);
  if (order.empty()) return;
  for (std::size_t i = 0; i < order.size(); ++i) {
    ui::TControl* button = order[i];
    button->SetCanFocus(true);
    button->SetTabOrder(static_cast<int>(i));
    button->OnKeyDown = AOnKeyDown;
  }
  FirstFocused(AStrip, ADirection, ASuggested)->SetAccessibleOwnerStates(ui::TAccessibleState::Default);
}

}  // namespace

// ------------------------------------------------------------------ dialog

TDialogElements TTovikMessageDialog::Elements() const {
  return {
      .Layout = Layout,
      .LayoutBtn = LayoutBtn,
      .LayoutIcone = LayoutIcone,
      .Fundo = Fundo,
      .RectMsg = RectMsg,
      .RectBtn1 = RectBtn1,
      .LabelMensagem = LabelMensagem,
      .LabelTitulo = LabelTitulo,
      .LabelBtn1 = LabelBtn1,
      .LabelIcon = LabelIcon,
      .AnimIconeH = AnimIconeH,
      .AnimIconeW = AnimIconeW,
      .AnimacaoFundo = AnimacaoFundo,
      .AnimacaoLayout = AnimacaoLayout,
  };
}

void TTovikMessageDialog::Configure(TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                                    TCloseDialogProc ACloseDialogProc, const TDialogRequest* ARequest) {
  ui::TForm* host = ui::Screen().ActiveForm();
  TLiveDialog* entry = Registry().Find(this);
  if (!host || !entry) return;
  // The language and the colours as the options (and the desktop) have
  // them now.
  const detail::TResolvedTexts texts = detail::ResolveTexts(DialogOptions());
  const TDialogColors colors = ThemeColors(DialogOptions().Theme);
  FDirection = texts.Direction;

  if (ACloseDialogProc) FCloseDialogProc = std::move(ACloseDialogProc);
  FBackgroundOpacity = 0.7f;
  // Destroyed by the window, the backdrop or the layer takes the dialog along.
  Fundo = NewBackdrop(host);
  Fundo->OnDestroying = Bind(this, &TTovikMessageDialog::TreeDestroyed);
  AnimacaoFundo = NewFade(Fundo, timetable::BackdropOpens, FBackgroundOpacity);
  Layout = NewLayer(host);
  Layout->OnDestroying = Bind(this, &TTovikMessageDialog::TreeDestroyed);
  Layout->OnResize = Bind(this, &TTovikMessageDialog::LayerResized);  // the card fits the window
  AnimacaoLayout = NewFade(Layout, timetable::LayerOpens, 1);
  RectMsg = NewCard(Layout, colors);
  RectMsg->SetAccessibleLocale(texts.Locale);
  FitCard();  // scaled down where the window is smaller than the card
  LayoutIcone = NewIconBand(RectMsg);
  LabelIcon = NewIcon(LayoutIcone);
  AnimIconeH = NewGrowth(LabelIcon, "Height");
  AnimIconeW = NewGrowth(LabelIcon, "Width");
  LabelMensagem = NewMessage(host, RectMsg, colors);
  LabelMensagem->SetTextDirection(TextDirection(FDirection));
  LayoutBtn = NewButtonStrip(host, RectMsg);
  ApplyType(RectMsg, LabelIcon, ADlgType, texts);
  FDlgType = ADlgType;
  entry->KeyboardAnswers = DialogOptions().KeyboardAnswers;
  if (ARequest && !ARequest->Heading.Empty()) {
    LabelTitulo = NewHeading(host, RectMsg, LabelMensagem, ARequest->Heading.Text(), colors, FDirection);
    RectMsg->SetAccessibleName(ARequest->Heading.Text());
  }

  // One button per kind, ascending, sharing the strip's width (260) less a
  // 5-unit gap each.
  const std::vector<TMsgDlgBtn> kinds = ButtonList(AButtons);
  if (kinds.empty()) return;
  auto requested = [&](const std::optional<TMsgDlgBtn>& AKind) -> std::optional<TMsgDlgBtn> {
    if (AKind && AButtons.Contains(*AKind)) return AKind;
    return std::nullopt;
  };
  const std::optional<TMsgDlgBtn> destructive = ARequest ? requested(ARequest->Destructive) : std::nullopt;
  FSuggested = ARequest ? requested(ARequest->Suggested) : std::nullopt;
  const float width = LayoutBtn->Width() / static_cast<float>(kinds.size()) - 5;
  for (const TMsgDlgBtn kind : kinds) {
    std::u16string caption = texts.Captions[kind];
    bool fit = texts.FitCaptions;
    if (ARequest)
      for (const TButtonCaption& own : ARequest->Captions)
        if (own.Kind == kind) caption = own.Caption.Text(), fit = true;
    const TAlphaColor fill = kind == destructive ? colors.Destructive
                             : kind == FSuggested ? colors.Suggested
                                                  : colors.Button;
    RectBtn1 = NewButton(host, LayoutBtn, kind, width, fill);
    RectBtn1->OnMouseDown = Bind(this, &TTovikMessageDialog::ButtonMouseDown);
    RectBtn1->OnMouseUp = Bind(this, &TTovikMessageDialog::ButtonMouseUp);
    RectBtn1->OnClick = Bind(this, &TTovikMessageDialog::ButtonClick);
    LabelBtn1 = NewCaption(host, RectBtn1, caption, colors, FDirection);
    if (fit) FitCaption(LabelBtn1);
    NameButton(RectBtn1, std::move(caption));
  }
  if (FDirection == TDialogDirection::RightToLeft) MirrorRow(LayoutBtn);
  if (entry->KeyboardAnswers)
    TakeKeyboard(LayoutBtn, Bind(this, &TTovikMessageDialog::ButtonKeyDown), FDirection, FSuggested);
}

namespace {
// A window smaller than the card leaves this much room around it on its
// tighter side; below the smallest scale nothing would be legible anyway.
constexpr float kCardMargin = 8;
constexpr float kMinCardScale = 0.01f;
}  // namespace

void TTovikMessageDialog::FitCard() {
  if (!Layout || !RectMsg) return;
  const float w = Layout->Width(), h = Layout->Height();
  const float cardW = RectMsg->Width(), cardH = RectMsg->Height();
  float scale = 1;
  if (w < cardW || h < cardH)
    scale = std::max(kMinCardScale, std::min((w - 2 * kCardMargin) / cardW,
                                             (h - 2 * kCardMargin) / cardH));
  RectMsg->SetScale(scale);
}

void TTovikMessageDialog::LayerResized(ui::TElement*) { FitCard(); }

void TTovikMessageDialog::Show(const std::u16string& mensagem) {
  if (!ui::Application().CheckUserInterfaceThread("TTovikMessageDialog::Show")) return;
  if (!Fundo || !Layout) return;

  // 1. A touch platform's on-screen keyboard would cover the dialog.
  if (auto keyboard =
          ui::TPlatformServices::Current().GetPlatformService<ui::IFMXVirtualKeyboardService>())
    keyboard->HideVirtualKeyboard();

  // 2. Transparent first, then visible: the fades only start on visible
  // elements, and nothing may flash at full opacity.
  Fundo->SetOpacity(0);
  Layout->SetOpacity(0);
  Fundo->SetVisible(true);
  Layout->SetVisible(true);

  // 3. The placeholder is replaced while the layer is still transparent.
  if (LabelMensagem) LabelMensagem->SetText(mensagem);
  if (RectMsg) RectMsg->SetAccessibleDescription(mensagem);

  // 4. Takes the keyboard away from the window's own controls; with
  // keyboard answers the focus moves on to the rightmost button, and the
  // control that had it before is remembered.
  TLiveDialog* entry = Registry().Find(this);
  ui::TForm* host = Fundo->Form();
  if (entry && entry->KeyboardAnswers && !entry->FocusTaken && host) {
    entry->FocusTaken = true;
    ui::TControl* before = host->Focused();
    entry->FocusReturn.emplace_back(before);
    if (const TLiveDialog* beneath = Registry().Holding(before))
      entry->FocusReturn.insert(entry->FocusReturn.end(), beneath->FocusReturn.begin(),
                                beneath->FocusReturn.end());
  }
  if (LabelMensagem) LabelMensagem->SetFocus();
  if (entry && entry->KeyboardAnswers)
    if (ui::TControl* first = FirstFocused(LayoutBtn, FDirection, FSuggested)) first->SetFocus();

  // 5. The icon drops to 0 x 0 and grows back; with reduced motion it
  // stands at its full size at once.
  if (AnimIconeH && AnimIconeW && LabelIcon && MotionReduced()) {
    AnimIconeH->StopAtCurrent();
    AnimIconeW->StopAtCurrent();
    LabelIcon->SetSize(110, 110);
  } else {
    if (AnimIconeH) AnimIconeH->Start();
    if (AnimIconeW) AnimIconeW->Start();
  }

  // 6. The layer above the backdrop, both above everything else.
  Fundo->BringToFront();
  Layout->BringToFront();

  // 7.
  if (AnimacaoFundo) AnimacaoFundo->Start();
  if (AnimacaoLayout) AnimacaoLayout->Start();
}

bool TTovikMessageDialog::RefusesPresses() const {
  // Opted in: nothing counts before the card has begun to show.
  return DialogOptions().IgnorePressesUntilShown && !(Layout && Layout->Opacity() > 0);
}

void TTovikMessageDialog::ButtonMouseDown(ui::TElement* Sender, ui::TMouseButton Button,
                                          ui::TShiftState, float, float) {
  const bool primary = Button == ui::TMouseButton::Left;
  if (RefusesPresses()) {
    if (primary) FPressRefused = true;
    return;
  }
  if (primary) FPressRefused = false;
  if (ui::TControl* button = Sender ? Sender->AsControl() : nullptr) button->SetOpacity(0.8f);
}

void TTovikMessageDialog::ButtonMouseUp(ui::TElement* Sender, ui::TMouseButton, ui::TShiftState,
                                        float, float) {
  ui::TControl* button = Sender ? Sender->AsControl() : nullptr;
  if (!button) return;
  // Another pointer button is still held (the form keeps its capture until
  // the last is released): the press goes on, and so does its look.
  if (ui::TForm* form = button->Form(); form && form->Captured() == button) return;
  button->SetOpacity(1);
}

void TTovikMessageDialog::ButtonClick(ui::TElement* Sender) {
  if (FPressRefused) {
    FPressRefused = false;
    return;
  }
  Answer(Sender);
}

void TTovikMessageDialog::ButtonKeyDown(ui::TElement* Sender, ui::TKey& Key, char16_t& KeyChar,
                                        ui::TShiftState Shift) {
  ui::TElement* target = nullptr;
  if (Key == ui::vk::Return || Key == ui::vk::Space || KeyChar == u' ') target = Sender;
  else if (Key == ui::vk::Escape) target = CancelLikeButton(LayoutBtn);
  else return;
  Key = 0;
  KeyChar = 0;
  // A key answers once: not again while the dialog closes, and a held
  // key's repeats never (nor the follow-up it opened). The guard holds for
  // keys too: a key still down from answering the dialog beneath must not
  // answer this one unseen. Pointer clicks keep their own rule.
  if (FClosing || (Shift & ui::TShift::Repeat)) return;
  if (target && !RefusesPresses()) Answer(target);
}

void TTovikMessageDialog::Answer(ui::TElement* AButton) {
  if (!AButton) return;
  if (FCloseDialogProc) {
    // The callable may change the world: open dialogs, close the window
    // (which frees this dialog), even end the module. A copy of it runs, so
    // it outlives the dialog if need be, and what it may have destroyed is
    // checked afterwards. An exception leaves through here, so the dialog
    // stays as it was.
    const TCloseDialogProc proc = FCloseDialogProc;
    const std::shared_ptr<bool> alive = Registry().AliveFlag(this);
    const ui::TWeakRef<ui::TElement> button(AButton);
    proc(static_cast<TModalResult>(AButton->Tag()));
    if (!*alive || !button) return;
  }
  CloseDialog();
}

void TTovikMessageDialog::CloseDialog() {
  if (!AnimacaoFundo || !AnimacaoLayout) return;
  FClosing = true;
  SetFade(*AnimacaoFundo, timetable::BackdropCloses, FBackgroundOpacity);
  AnimacaoFundo->OnFinish = Bind(this, &TTovikMessageDialog::DisposeDialog);
  SetFade(*AnimacaoLayout, timetable::LayerCloses, 1);
  // A restart when a fade already runs (a further click).
  AnimacaoLayout->Start();
  AnimacaoFundo->Start();
}

void TTovikMessageDialog::DisposeDialog(ui::TElement*) {
  // Runs inside the backdrop fade's finish notification: destroys that very
  // animation and the layer's fade, which the timer may still hold for this
  // tick (it skips animations destroyed during a tick).
  FreeWithElements(nullptr);
}

void TTovikMessageDialog::TreeDestroyed(ui::TElement* Sender) {
  // The element going already reads as gone; the other one, if left, would
  // cover the window without a dialog behind it.
  FreeWithElements(Sender);
}

void TTovikMessageDialog::FreeWithElements(const ui::TElement* AGoing) {
  // 1. What the focus returns to, taken while the dialog is still listed:
  // with keyboard answers, where it came from, provided it is still in
  // this dialog (a follow-up may have taken it meanwhile) and the window
  // stays (a window being destroyed reads as gone).
  ui::TRectangle* backdrop = Fundo;
  ui::TLayout* layer = Layout;
  ui::TForm* host = backdrop ? backdrop->Form() : layer ? layer->Form() : nullptr;
  const ui::TWeakRef<ui::TForm> hostRef(host);
  const TLiveDialog* entry = Registry().Find(this);
  std::vector<ui::TWeakRef<ui::TControl>> focusReturn;
  if (entry && entry->KeyboardAnswers && hostRef) {
    ui::TControl* focused = host->Focused();
    const bool inDialog = focused && ((layer && focused->IsChildOf(layer)) ||
                                      (AGoing && focused->IsChildOf(AGoing)));
    if (!focused || inDialog) focusReturn = entry->FocusReturn;
  }

  // 2. The dialog leaves the registry first, so its elements' destruction
  // does not free it again; deleting it releases its callable.
  Registry().Forget(this);
  delete backdrop;
  delete layer;
  delete this;

  // 3. The focus back, to the first of them still there and enabled.
  if (!hostRef) return;
  for (const auto& target : focusReturn)
    if (ui::TControl* c = target.Get(); c && c->IsVisibleInTree() && c->Enabled()) {
      c->SetFocus();
      break;
    }
}

// ------------------------------------------------------------------ module

void detail::TDialogRegistry::Open(const std::u16string& AMessage, TMsgDlgType AType,
                                   TMsgDlgButtons AButtons, const TDialogRequest* ARequest,
                                   TCloseDialogProc AProc) {
  // 1. No active window: the request is dropped, the callable never runs.
  // Nor on another thread than the user-interface thread, which is told.
  if (!ui::Application().CheckUserInterfaceThread("TovikMessageDlg")) return;
  if (!ui::Screen().ActiveForm()) return;
  // 2. An earlier current dialog carries on by itself.
  auto* dialog = new TTovikMessageDialog();
  Registry().Add(dialog);
  Registry().Current = dialog;
  // 3, 4.
  dialog->Configure(AType, AButtons, std::move(AProc), ARequest);
  dialog->Show(AMessage);
}

void TovikMessageDlg(const std::u16string& mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc) {
  detail::TDialogRegistry::Open(mensagem, ADlgType, AButtons, nullptr, std::move(ACloseDialogProc));
}

void TovikMessageDlg(std::string_view mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc) {
  detail::TDialogRegistry::Open(TDialogText(mensagem).Text(), ADlgType, AButtons, nullptr,
                                std::move(ACloseDialogProc));
}

void TovikMessageDlg(std::u8string_view mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc) {
  detail::TDialogRegistry::Open(TDialogText(mensagem).Text(), ADlgType, AButtons, nullptr,
                                std::move(ACloseDialogProc));
}

void detail::MessageDlgWithRequest(const TDialogText& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                   const TDialogRequest& ARequest, TCloseDialogProc AProc) {
  detail::TDialogRegistry::Open(AMessage.Text(), AType, AButtons, &ARequest, std::move(AProc));
}

void ShutdownDialogs() {
  if (ui::Application().CheckUserInterfaceThread("ShutdownDialogs")) Registry().FreeAll();
}

TDialogOptions& DialogOptions() {
  static TDialogOptions options;
  return options;
}

TDialogRef CurrentDialog() { return Registry().Ref(Registry().Current); }

std::size_t LiveDialogCount() { return Registry().Count(); }

}  // namespace Tovik::Fmx::Dialogs
