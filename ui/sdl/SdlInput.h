// Pure translations from SDL's input vocabulary to the layer's, kept apart
// from the window code so they can be tested without a display. The values
// are SDL's (SDL_Keycode, SDL_Keymod, SDL_BUTTON_*, button masks) passed as
// plain integers, so this header needs no SDL include.
#pragma once

#include "ui/core/Utf.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/core/Types.h"

namespace ui::sdl {

// The layer's virtual key for an SDL keycode; 0 for keys it has no code for.
// Letters and digits map to their upper-case ASCII codes, as desktop
// virtual keys do.
TKey KeyFromSdl(std::int32_t ASdlKeycode);

// Modifier keys (SDL_Keymod) and held buttons (SDL_BUTTON_*MASK bits);
// ARepeat marks a key event that a held key repeats (SDL's key.repeat).
TShiftState ShiftFromSdl(std::uint16_t AKeyMod, std::uint32_t AButtonMask, bool ARepeat = false);

// Left, right and middle; the extra buttons have no counterpart.
std::optional<TMouseButton> ButtonFromSdl(std::uint8_t ASdlButton);

using ui::Utf16ToUtf8;
using ui::Utf8ToUtf16;

}  // namespace ui::sdl
