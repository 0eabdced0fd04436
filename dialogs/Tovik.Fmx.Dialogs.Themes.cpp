// The dialogs' colours: the light card (the default, the colours the card
// always had) and the dark one, and which the desktop asks for.
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/PlatformServices.h"

namespace Tovik::Fmx::Dialogs {

namespace {

// Contrast (WCAG 2.1) as documented in the header: the dark message
// 7.54:1 and heading 12.65:1 on the dark card; white captions 3.98:1 on
// ColorCustom, 4.53:1 on ColorError and on Windows' accent, 3.77:1 on
// GNOME's. The light message is the card's old grey, 3.74:1 on white.
constexpr TDialogColors kLight{
    .Card = 0xFFFFFFFF,
    .Message = 0xFF848484,
    .Heading = 0xFF333333,
    .Button = ColorCustom,
    .Caption = 0xFFFFFFFF,
    .Suggested = ColorSuggested,
    .Destructive = ColorError,
};
constexpr TDialogColors kDark{
    .Card = 0xFF2B2B2B,
    .Message = 0xFFBDBDBD,
    .Heading = 0xFFF2F2F2,
    .Button = ColorCustom,
    .Caption = 0xFFFFFFFF,
    .Suggested = ColorSuggested,
    .Destructive = ColorError,
};

bool DesktopIsDark() {
  auto desktop = ui::TPlatformServices::Current().GetPlatformService<ui::IColorSchemeService>();
  return desktop && desktop->ColorScheme() == ui::TColorScheme::Dark;
}

}  // namespace

TDialogColors ThemeColors(TDialogTheme ATheme) {
  switch (ATheme) {
    case TDialogTheme::Light: return kLight;
    case TDialogTheme::Dark: return kDark;
    case TDialogTheme::FollowDesktop: break;
  }
  return DesktopIsDark() ? kDark : kLight;
}

}  // namespace Tovik::Fmx::Dialogs
