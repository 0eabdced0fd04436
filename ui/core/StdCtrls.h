// Layout container, text label and push button.
#pragma once

#include <string>

#include "ui/core/Control.h"
#include "ui/core/Text.h"

namespace ui {

/// A container that only arranges its children; it draws nothing and does
/// not hit-test, so presses on its empty parts reach what lies beneath.
class TLayout : public TControl {
 public:
  explicit TLayout(TElement* AOwner) : TControl(AOwner) { SetHitTest(false); }
};

/// Shared by the label and the button: text with settings that are partly
/// left to the style.
class TTextControl : public TControl {
 public:
  explicit TTextControl(TElement* AOwner) : TControl(AOwner) {}

  const std::u16string& Text() const { return FText; }
  void SetText(std::u16string AText);
  const TTextSettings& TextSettings() const { return FTextSettings; }
  void SetTextSettings(const TTextSettings& ASettings);
  TStyledSettings StyledSettings() const { return FStyledSettings; }
  void SetStyledSettings(TStyledSettings AValue);

  // Shorthands for the settings the programs set one by one.
  void SetFontSize(float ASize);
  void SetFontFamily(std::string AFamily);
  void SetFontColor(TAlphaColor AColor);
  void SetHorzTextAlign(TTextAlign AAlign);
  void SetVertTextAlign(TTextAlign AAlign);
  void SetWordWrap(bool AValue);
  void SetTrimming(TTextTrimming AValue);
  void SetTextDirection(TTextDirection AValue);

  // The settings drawing uses: own ones, styled ones from the style.
  TTextSettings ResolvedTextSettings() const;

 protected:
  virtual TTextSettings StyleTextSettings() const;
  virtual void TextChanged();
  std::u16string DefaultAccessibleName() const override { return FText; }

 private:
  template <class F>
  void ChangeTextSettings(F AChange);

  std::u16string FText;
  TTextSettings FTextSettings;
  TStyledSettings FStyledSettings = TStyledSetting::All;
};

/// A text label: wraps by default, does not hit-test, may size itself to
/// its text (AutoSize).
class TLabel : public TTextControl {
 public:
  // Labels do not hit-test by default; word wrap is on.
  explicit TLabel(TElement* AOwner);

  // Sizes the label to its text (keeping the width when wrapping).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);

  void Paint(TCanvas& ACanvas, float AOpacity) override;

 protected:
  void TextChanged() override;
  void UpdateEnded() override;
  TAccessibleRole DefaultAccessibleRole() const override { return TAccessibleRole::Label; }

 private:
  void ApplyAutoSize();
  bool FAutoSize = false;
  bool FAutoSizePending = false;
};

/// A push button in the visual style: background in the tint colour (the
/// style's face colour when the tint is null), caption, hover, pressed and
/// keyboard-focus looks. Space or Enter on a focused button clicks it.
class TButton : public TTextControl {
 public:
  explicit TButton(TElement* AOwner);

  TAlphaColor TintColor() const { return FTintColor; }
  void SetTintColor(TAlphaColor AColor);

  void Paint(TCanvas& ACanvas, float AOpacity) override;

 protected:
  TTextSettings StyleTextSettings() const override;
  void KeyAction(TKey& AKey, char16_t& AKeyChar, TShiftState AShift) override;
  void PressedChanged() override { Repaint(); }
  void MouseOverChanged() override { Repaint(); }
  void FocusChanged() override { Repaint(); }
  TAccessibleRole DefaultAccessibleRole() const override { return TAccessibleRole::PushButton; }

 private:
  TAlphaColor FTintColor = TAlphaColors::Null;
};

}  // namespace ui
