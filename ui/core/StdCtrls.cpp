/*
 * Text, label and button behaviour: every text or settings setter returns early on an equal value
 * and funnels into TextChanged. TextChanged repaints, and a label also re-measures itself through
 * the platform's text layout service. A label defers measuring while an update is running, and
 * UpdateEnded catches up. The button supplies its own style text defaults and paints a face colour
 * that shifts with hover and press, an optional focus ring and its caption.
 */
#include "ui/core/StdCtrls.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Canvas.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Style.h"

namespace ui {

// ---------------------------------------------------------------- text control

void TTextControl::SetText(std::u16string AText) {
  // Equal text skips both the repaint and the accessibility notice.
  if (AText == FText) return;
  FText = std::move(AText);
  TextChanged();
  // The accessible name follows the text, since DefaultAccessibleName returns FText.
  NotifyAccessible(*this, TAccessibleChange::Name);
}

void TTextControl::SetTextSettings(const TTextSettings& ASettings) {
  if (ASettings == FTextSettings) return;
  FTextSettings = ASettings;
  TextChanged();
}

void TTextControl::SetStyledSettings(TStyledSettings AValue) {
  if (AValue == FStyledSettings) return;
  FStyledSettings = AValue;
  TextChanged();
}

template <class F>
void TTextControl::ChangeTextSettings(F AChange) {
  // A copy is edited and handed to SetTextSettings, so a change that leaves the settings equal
  // neither repaints nor re-measures.
  TTextSettings t = FTextSettings;
  AChange(t);
  SetTextSettings(t);
}

void TTextControl::SetFontSize(float ASize) {
  // A negative size is stored as 0.
  ChangeTextSettings([ASize](TTextSettings& t) { t.Font.Size = std::max(0.0f, ASize); });
}
void TTextControl::SetFontFamily(std::string AFamily) {
  // The lambda runs once, right away, so moving out of the captured parameter is done only once.
  ChangeTextSettings([&AFamily](TTextSettings& t) { t.Font.Family = std::move(AFamily); });
}
void TTextControl::SetFontColor(TAlphaColor AColor) {
  ChangeTextSettings([AColor](TTextSettings& t) { t.FontColor = AColor; });
}
void TTextControl::SetHorzTextAlign(TTextAlign AAlign) {
  ChangeTextSettings([AAlign](TTextSettings& t) { t.HorzAlign = AAlign; });
}
void TTextControl::SetVertTextAlign(TTextAlign AAlign) {
  ChangeTextSettings([AAlign](TTextSettings& t) { t.VertAlign = AAlign; });
}
void TTextControl::SetWordWrap(bool AValue) {
  ChangeTextSettings([AValue](TTextSettings& t) { t.WordWrap = AValue; });
}
void TTextControl::SetTrimming(TTextTrimming AValue) {
  ChangeTextSettings([AValue](TTextSettings& t) { t.Trimming = AValue; });
}
void TTextControl::SetTextDirection(TTextDirection AValue) {
  ChangeTextSettings([AValue](TTextSettings& t) { t.Direction = AValue; });
}

TTextSettings TTextControl::ResolvedTextSettings() const {
  return ResolveTextSettings(FTextSettings, FStyledSettings, StyleTextSettings());
}

// This is the base case for StyleTextSettings; the button overrides it with centred, non-wrapping
// text.
TTextSettings TTextControl::StyleTextSettings() const { return Style().DefaultText(); }

void TTextControl::TextChanged() { Repaint(); }

// ---------------------------------------------------------------- label

TLabel::TLabel(TElement* AOwner) : TTextControl(AOwner) { SetHitTest(false); }

// Turning AutoSize on measures at once; turning it off leaves the current size.
void TLabel::SetAutoSize(bool AValue) {
  if (AValue == FAutoSize) return;
  FAutoSize = AValue;
  ApplyAutoSize();
}

void TLabel::TextChanged() {
  TTextControl::TextChanged();
  ApplyAutoSize();
}

void TLabel::UpdateEnded() {
  // This measures only if a measure was skipped while the update ran.
  if (FAutoSizePending) ApplyAutoSize();
}

void TLabel::ApplyAutoSize() {
  if (!FAutoSize) return;
  // Inside an update (a form being loaded) every property set would measure
  // the text again, loading fonts of sizes never drawn: measure once at the end.
  FAutoSizePending = IsUpdating();
  if (FAutoSizePending) return;
  auto measurer = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  // Without a layout service the size stays as it is.
  if (!measurer) return;
  const TTextSettings t = ResolvedTextSettings();
  // When wrapping, the text is measured at the current width and only the height changes;
  // otherwise it is measured with width 0 and both sides are set, rounded up, so 41.2×15.6 becomes
  // 42×16.
  if (t.WordWrap) {
    const TSizeF s = measurer->MeasureText(Text(), t, Width());
    SetHeight(std::ceil(s.Height));
  } else {
    const TSizeF s = measurer->MeasureText(Text(), t, 0);
    SetSize(std::ceil(s.Width), std::ceil(s.Height));
  }
}

void TLabel::Paint(TCanvas& ACanvas, float AOpacity) {
  if (Text().empty() || Width() <= 0 || Height() <= 0) return;
  ACanvas.FillText(LocalRect(), Text(), ResolvedTextSettings(), AOpacity);
}

// ---------------------------------------------------------------- button

namespace {

TAlphaColor Mix(TAlphaColor AColor, TAlphaColor AWith, float AAmount) {
  auto channel = [&](int shift) {
    const float a = static_cast<float>((AColor >> shift) & 0xFF);
    const float b = static_cast<float>((AWith >> shift) & 0xFF);
    return static_cast<TAlphaColor>(std::lround(a + (b - a) * AAmount)) << shift;
  };
  // The alpha byte comes from AColor unchanged.
  return (AColor & 0xFF000000) | channel(16) | channel(8) | channel(0);
}

bool IsBright(TAlphaColor AColor) {
  const float r = static_cast<float>((AColor >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((AColor >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(AColor & 0xFF) / 255.0f;
  // The weights are the Rec. 709 luminance coefficients; yellow scores about 0.93 and counts as
  // bright, pure red scores about 0.21 and does not.
  return 0.2126f * r + 0.7152f * g + 0.0722f * b > 0.6f;
}

}  // namespace

TButton::TButton(TElement* AOwner) : TTextControl(AOwner) {
  SetCanFocus(true);
  SetSize(80, 22);
}

void TButton::SetTintColor(TAlphaColor AColor) {
  if (AColor == FTintColor) return;
  FTintColor = AColor;
  TextChanged();
}

TTextSettings TButton::StyleTextSettings() const {
  TTextSettings t = Style().DefaultText(TTextAlign::Center, TTextAlign::Center);
  t.WordWrap = false;
  if (FTintColor == TAlphaColors::Null) t.FontColor = Style().ButtonText;
  else t.FontColor = IsBright(FTintColor) ? Style().ButtonText : Style().ButtonTextOnTint;
  return t;
}

void TButton::KeyAction(TKey& AKey, char16_t& AKeyChar, TShiftState) {
  // Space is accepted as either the key code or the character.
  if (AKey == vk::Return || AKey == vk::Space || AKeyChar == u' ') {
    AKey = 0;
    AKeyChar = 0;
    Click();
  }
}

void TButton::Paint(TCanvas& ACanvas, float AOpacity) {
  if (Width() <= 0 || Height() <= 0) return;
  const TVisualStyle& style = Style();
  TAlphaColor face = FTintColor == TAlphaColors::Null ? style.ButtonFace : FTintColor;
  // The face darkens only while pressed with the pointer still over the button; if the press drags
  // off, the plain face shows.
  if (IsPressed() && IsMouseOver()) face = Mix(face, TAlphaColors::Black, 0.18f);
  else if (IsMouseOver()) face = Mix(face, TAlphaColors::White, 0.12f);
  // A disabled button draws its face, focus ring and caption at half opacity.
  const float opacity = Enabled() ? AOpacity : AOpacity * 0.5f;
  const TRectF r = LocalRect();
  ACanvas.FillRect(r, style.ButtonRadius, style.ButtonRadius, TCorner::All, face, opacity);
  if (IsFocused()) {
    // The ring is inset 2.5 on every side; when that leaves nothing, it is skipped.
    const TRectF ring{r.Left + 2.5f, r.Top + 2.5f, r.Right - 2.5f, r.Bottom - 2.5f};
    if (!ring.IsEmpty())
      ACanvas.DrawRect(ring, style.ButtonRadius, style.ButtonRadius, TCorner::All,
                       {TBrushKind::Solid, style.FocusRing, 1}, opacity);
  }
  // The caption is drawn last, over the face and the ring.
  if (!Text().empty()) ACanvas.FillText(r, Text(), ResolvedTextSettings(), opacity);
}

}  // namespace ui
