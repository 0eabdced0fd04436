// The dialogs' built-in language tables and how a language is chosen:
// internal to the dialog module (its public face is TDialogLanguage,
// TDialogTexts, BuiltInTexts and LanguageOfTag in Tovik.Fmx.Dialogs.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dialogs/Tovik.Fmx.Dialogs.h"

namespace Tovik::Fmx::Dialogs::detail {

// A built-in table as constant data: views of literals, nothing made at
// start-up.
struct TLanguageTable {
  TDialogLanguage Language;
  std::string_view Tag;     // BCP 47
  std::string_view Locale;  // POSIX, for assistive technology
  TDialogDirection Direction;
  std::array<std::u16string_view, kButtonKindCount> Captions;
  std::array<std::u16string_view, kDialogTypeCount> TypeNames;
};

// The table of a built-in language; FollowSystem is resolved by the caller.
const TLanguageTable& Table(TDialogLanguage ALanguage);

// The user's language as the system gives it: the platform's
// IUserLanguageService where it offers one (the Windows host: the user's
// display language, "ar-SA"), else the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty. Empty when none says.
std::string SystemLanguageTag();

// What a dialog says, resolved from the options as the dialog is made.
struct TResolvedTexts {
  std::string Tag;
  std::string Locale;
  TDialogDirection Direction = TDialogDirection::LeftToRight;
  std::array<std::u16string, kButtonKindCount> Captions;
  std::array<std::u16string, kDialogTypeCount> TypeNames;
  // Captions are fitted to their buttons: any language but the default.
  bool FitCaptions = false;
};
TResolvedTexts ResolveTexts(const TDialogOptions& AOptions);

}  // namespace Tovik::Fmx::Dialogs::detail
