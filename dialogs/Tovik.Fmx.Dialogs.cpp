#include "dialogs/Tovik.Fmx.Dialogs.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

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
  // How assistive technology names the type; the three notices are alerts.
  std::u16string_view Title;
  ui::TAccessibleRole Role;
};
// The message's and the buttons' font sizes.
constexpr float kMessageFontSize = 15;
constexpr float kButtonFontSize = 17;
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
    {ColorWarning, IconWarning, u"Aviso", ui::TAccessibleRole::Alert},
    {ColorError, IconError, u"Erro", ui::TAccessibleRole::Alert},
    {ColorInformation, IconInformation, u"Informa\u00E7\u00E3o", ui::TAccessibleRole::Alert},
    {ColorConfirmation, IconConfirmation, u"Confirma\u00E7\u00E3o", ui::TAccessibleRole::Dialog},
    {ColorCustom, IconCustom, u"Mensagem", ui::TAccessibleRole::Dialog},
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

// ------------------------------------------------------------------ dialog

TDialogElements TTovikMessageDialog::Elements() const {
  return {Layout,        LayoutBtn, LayoutIcone, Fundo,      RectMsg,    RectBtn1,      LabelMensagem,
          LabelBtn1,     LabelIcon, AnimIconeH,  AnimIconeW, AnimacaoFundo, AnimacaoLayout};
}

void TTovikMessageDialog::Configure(TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                                    TCloseDialogProc ACloseDialogProc) {
  ui::TForm* host = ui::Screen().ActiveForm();
  TLiveDialog* entry = Registry().Find(this);
  if (!host || !entry) return;

  // 1. The caller's callable and the backdrop's target opacity.
  if (ACloseDialogProc) FCloseDialogProc = std::move(ACloseDialogProc);
  FBackgroundOpacity = 0.7f;

  // 2. Backdrop: covers the window and, once visible, takes every press
  // aimed at what lies beneath.
  Fundo = new ui::TRectangle(host);
  Fundo->SetStackLevel(DialogStackLevel);
  Fundo->SetOpacity(0);
  Fundo->SetParent(host);
  Fundo->SetAlign(TAlignLayout::Contents);
  Fundo->SetFill({TBrushKind::Solid, 0xFF000000});
  Fundo->SetStroke({TBrushKind::Solid, 0xAE000000, 1});
  Fundo->SetVisible(false);
  // Destroyed by the window, it takes the dialog with it.
  Fundo->OnDestroying = Bind(this, &TTovikMessageDialog::TreeDestroyed);

  // 3. Backdrop fade.
  AnimacaoFundo = new ui::TFloatAnimation(Fundo);
  AnimacaoFundo->SetParent(Fundo);
  AnimacaoFundo->SetStartValue(0);
  AnimacaoFundo->SetStopValue(FBackgroundOpacity);
  AnimacaoFundo->SetDuration(0.5f);
  AnimacaoFundo->SetDelay(0);
  AnimacaoFundo->SetLoop(false);
  AnimacaoFundo->SetPropertyName("Opacity");
  AnimacaoFundo->SetAnimationType(TAnimationType::InOut);
  AnimacaoFundo->SetInterpolation(TInterpolationType::Linear);

  // 4. Panel layer: does not hit-test, so presses on its empty parts land
  // on the backdrop.
  Layout = new ui::TLayout(host);
  Layout->SetStackLevel(DialogStackLevel);
  Layout->SetOpacity(0);
  Layout->SetParent(host);
  Layout->SetAlign(TAlignLayout::Contents);
  Layout->SetVisible(false);
  Layout->OnDestroying = Bind(this, &TTovikMessageDialog::TreeDestroyed);
  // The layer has the window's size: the card is fitted to it.
  Layout->OnResize = Bind(this, &TTovikMessageDialog::LayerResized);

  // 5. Layer fade.
  AnimacaoLayout = new ui::TFloatAnimation(Layout);
  AnimacaoLayout->SetParent(Layout);
  AnimacaoLayout->SetStartValue(0);
  AnimacaoLayout->SetStopValue(1);
  AnimacaoLayout->SetDuration(0.3f);
  AnimacaoLayout->SetDelay(0.2f);
  AnimacaoLayout->SetLoop(false);
  AnimacaoLayout->SetPropertyName("Opacity");
  AnimacaoLayout->SetAnimationType(TAnimationType::InOut);
  AnimacaoLayout->SetInterpolation(TInterpolationType::Linear);

  // 6. Card.
  RectMsg = new ui::TRectangle(Layout);
  RectMsg->SetOpacity(1);
  RectMsg->SetFill({TBrushKind::Solid, 0xFFFFFFFF});
  RectMsg->SetParent(Layout);
  RectMsg->SetAlign(TAlignLayout::Center);
  RectMsg->SetWidth(280);
  RectMsg->SetHeight(400);
  RectMsg->SetVisible(true);
  RectMsg->SetStrokeKind(TBrushKind::None);
  RectMsg->SetXRadius(6);
  RectMsg->SetYRadius(6);
  RectMsg->SetCorners(ui::TCorner::All);
  RectMsg->SetAccessibleRole(ui::TAccessibleRole::Dialog);
  RectMsg->SetAccessibleOwnerStates(ui::TAccessibleState::Modal);
  // Elements seen by assistive technology carry their field's name, which
  // automation tools find them by (UI Automation's AutomationId).
  RectMsg->SetName("RectMsg");
  FitCard();  // scaled down where the window is smaller than the card

  // 7. Icon band.
  LayoutIcone = new ui::TLayout(RectMsg);
  LayoutIcone->SetOpacity(1);
  LayoutIcone->SetParent(RectMsg);
  LayoutIcone->SetAlign(TAlignLayout::MostTop);
  LayoutIcone->SetVisible(true);
  LayoutIcone->SetHeight(110);
  LayoutIcone->SetMargins({0, 40, 0, 0});

  // 8. Icon; its outline stays the shape default (solid black, one unit).
  LabelIcon = new ui::TPath(LayoutIcone);
  LabelIcon->SetName("LabelIcon");
  LabelIcon->SetParent(LayoutIcone);
  LabelIcon->SetVisible(true);
  LabelIcon->SetAlign(TAlignLayout::Center);
  LabelIcon->SetHeight(110);
  LabelIcon->SetWidth(110);

  // 9. Icon growth.
  auto makeGrowth = [this](const char* AProperty) {
    auto* growth = new ui::TFloatAnimation(LabelIcon);
    growth->SetParent(LabelIcon);
    growth->SetPropertyName(AProperty);
    growth->SetDelay(0);
    growth->SetStartValue(0);
    growth->SetStopValue(110);
    growth->SetDuration(0.5f);
    growth->SetAnimationType(TAnimationType::In);
    growth->SetInterpolation(TInterpolationType::Exponential);
    return growth;
  };
  AnimIconeH = makeGrowth("Height");
  AnimIconeW = makeGrowth("Width");

  // 10. Message: owned by the window, placed in the card, so it dies with
  // the card.
  LabelMensagem = new ui::TLabel(host);
  LabelMensagem->SetName("LabelMensagem");
  LabelMensagem->SetParent(RectMsg);
  LabelMensagem->SetAlign(TAlignLayout::Client);
  LabelMensagem->SetMargins({20, 20, 20, 0});
  LabelMensagem->SetFontSize(kMessageFontSize);
  LabelMensagem->SetFontColor(0xFF848484);
  LabelMensagem->SetHorzTextAlign(ui::TTextAlign::Center);
  LabelMensagem->SetVertTextAlign(ui::TTextAlign::Leading);
  LabelMensagem->SetStyledSettings(ui::TStyledSetting::Family | ui::TStyledSetting::Style);
  LabelMensagem->SetText(u"Sua mensagem foi enviada com sucesso");
  LabelMensagem->SetTrimming(ui::TTextTrimming::None);

  // 11. Button strip.
  LayoutBtn = new ui::TLayout(host);
  LayoutBtn->SetParent(RectMsg);
  LayoutBtn->SetAlign(TAlignLayout::Bottom);
  LayoutBtn->SetHeight(50);
  LayoutBtn->SetMargins({10, 0, 10, 25});

  // 12. Type: an unknown one leaves the icon empty.
  if (const auto accent = AccentColor(ADlgType)) {
    LabelIcon->SetFillColor(*accent);
    LabelIcon->SetData(IconPathData(ADlgType));
    const TTypeLook& look = kTypeLooks[ADlgType];
    RectMsg->SetAccessibleRole(look.Role);
    RectMsg->SetAccessibleName(std::u16string(look.Title));
    LabelIcon->SetAccessibleRole(ui::TAccessibleRole::Image);
    LabelIcon->SetAccessibleName(std::u16string(look.Title));
  }
  FDlgType = ADlgType;
  entry->KeyboardAnswers = DialogOptions().KeyboardAnswers;

  // 13. Buttons share the strip's width (260) less a 5-unit gap each.
  const std::vector<TMsgDlgBtn> kinds = ButtonList(AButtons);
  if (kinds.empty()) return;
  const float width = LayoutBtn->Width() / static_cast<float>(kinds.size()) - 5;

  // 14. One button per kind, ascending. The property order matters: the
  // strip lays its right-aligned children out again after the alignment,
  // the width and the margin are set, and the order of the buttons follows
  // from where each one stands at those moments.
  for (const TMsgDlgBtn kind : kinds) {
    RectBtn1 = new TDialogButton(host);
    RectBtn1->SetOpacity(1);
    RectBtn1->SetFill({TBrushKind::Solid, ColorCustom});
    RectBtn1->SetParent(LayoutBtn);
    RectBtn1->SetAlign(TAlignLayout::Right);
    RectBtn1->SetWidth(width);
    RectBtn1->SetHeight(50);
    RectBtn1->SetStrokeKind(TBrushKind::None);
    RectBtn1->SetXRadius(4);
    RectBtn1->SetYRadius(4);
    RectBtn1->OnMouseDown = Bind(this, &TTovikMessageDialog::ButtonMouseDown);
    RectBtn1->OnMouseUp = Bind(this, &TTovikMessageDialog::ButtonMouseUp);
    RectBtn1->OnClick = Bind(this, &TTovikMessageDialog::ButtonClick);
    RectBtn1->SetVisible(true);
    RectBtn1->SetTag(ButtonModalResult(kind));
    RectBtn1->SetMargins({0, 0, 5, 0});

    LabelBtn1 = new ui::TLabel(host);
    LabelBtn1->SetParent(RectBtn1);
    LabelBtn1->SetAlign(TAlignLayout::Contents);
    LabelBtn1->SetFontSize(kButtonFontSize);
    LabelBtn1->SetFontColor(0xFFFFFFFF);
    LabelBtn1->SetHorzTextAlign(ui::TTextAlign::Center);
    LabelBtn1->SetVertTextAlign(ui::TTextAlign::Center);
    LabelBtn1->SetStyledSettings(ui::TStyledSetting::Family | ui::TStyledSetting::Style);
    LabelBtn1->SetText(std::u16string(ButtonCaptions[kind]));
    LabelBtn1->SetTrimming(ui::TTextTrimming::None);
    LabelBtn1->SetHitTest(false);  // presses on the caption land on the button

    RectBtn1->SetAccessibleRole(ui::TAccessibleRole::PushButton);
    RectBtn1->SetAccessibleName(std::u16string(ButtonCaptions[kind]));
    RectBtn1->SetName(std::string(kButtonKindNames[kind]));  // "mbYes": one per kind in a strip
  }

  // 15. Keyboard answers: the buttons take the focus in their order on
  // screen, and the rightmost is the one the focus starts on.
  if (!entry->KeyboardAnswers) return;
  const std::vector<ui::TControl*> onScreen = ButtonsOnScreen(LayoutBtn);
  for (std::size_t i = 0; i < onScreen.size(); ++i) {
    ui::TControl* button = onScreen[i];
    button->SetCanFocus(true);
    button->SetTabOrder(static_cast<int>(i));
    button->OnKeyDown = Bind(this, &TTovikMessageDialog::ButtonKeyDown);
  }
  onScreen.back()->SetAccessibleOwnerStates(ui::TAccessibleState::Default);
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
  if (entry && entry->KeyboardAnswers) {
    const std::vector<ui::TControl*> buttons = ButtonsOnScreen(LayoutBtn);
    if (!buttons.empty()) buttons.back()->SetFocus();
  }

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
                                        ui::TShiftState) {
  ui::TElement* target = nullptr;
  if (Key == ui::vk::Return || Key == ui::vk::Space || KeyChar == u' ') target = Sender;
  else if (Key == ui::vk::Escape) target = CancelLikeButton(LayoutBtn);
  else return;
  Key = 0;
  KeyChar = 0;
  // The guard holds for keys too: a key still down from answering the
  // dialog beneath must not answer this one unseen.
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

  // 1. Backdrop fade: from the backdrop's opacity down, slowly at first.
  AnimacaoFundo->SetStartValue(FBackgroundOpacity);
  AnimacaoFundo->SetStopValue(0);
  AnimacaoFundo->SetDuration(0.3f);
  AnimacaoFundo->SetDelay(0.2f);
  AnimacaoFundo->SetPropertyName("Opacity");
  AnimacaoFundo->SetAnimationType(TAnimationType::In);
  AnimacaoFundo->SetInterpolation(TInterpolationType::Circular);
  AnimacaoFundo->OnFinish = Bind(this, &TTovikMessageDialog::DisposeDialog);

  // 2. Layer fade; its 0.2 s delay is the one set when the dialog was built.
  AnimacaoLayout->SetStartValue(1);
  AnimacaoLayout->SetStopValue(0);
  AnimacaoLayout->SetDuration(0.3f);
  AnimacaoLayout->SetPropertyName("Opacity");
  AnimacaoLayout->SetAnimationType(TAnimationType::In);
  AnimacaoLayout->SetInterpolation(TInterpolationType::Linear);

  // 3. A restart when a fade already runs (a further click).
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

void TovikMessageDlg(const std::u16string& mensagem, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                     TCloseDialogProc ACloseDialogProc) {
  // 1. No active window: the request is dropped, the callable never runs.
  if (!ui::Screen().ActiveForm()) return;
  // 2. An earlier current dialog carries on by itself.
  auto* dialog = new TTovikMessageDialog();
  Registry().Add(dialog);
  Registry().Current = dialog;
  // 3, 4.
  dialog->Configure(ADlgType, AButtons, std::move(ACloseDialogProc));
  dialog->Show(mensagem);
}

void ShutdownDialogs() { Registry().FreeAll(); }

TDialogOptions& DialogOptions() {
  static TDialogOptions options;
  return options;
}

TDialogRef CurrentDialog() { return Registry().Ref(Registry().Current); }

std::size_t LiveDialogCount() { return Registry().Count(); }

}  // namespace Tovik::Fmx::Dialogs
