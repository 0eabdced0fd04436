/*
 * Maps SDL's keycodes, modifier and button state, and button numbers onto the layer's key codes,
 * shift flags and mouse buttons. Each function translates one event's values and keeps no state.
 */
#include "ui/sdl/SdlInput.h"

#include <SDL.h>

namespace ui::sdl {

TKey KeyFromSdl(std::int32_t ASdlKeycode) {
  const SDL_Keycode k = ASdlKeycode;
  // SDL's letter and digit keycodes are their lower-case ASCII codes in consecutive runs, so an
  // offset maps them: SDLK_c gives 'A' + 2 = 'C'.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<TKey>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<TKey>('0' + (k - SDLK_0));
  // F1 to F12 map onto 112 to 123, for example SDLK_F5 gives 116.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<TKey>(112 + (k - SDLK_F1));
  switch (k) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    // The main, keypad and alternate return keys all arrive as one key.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2: return vk::Return;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    // The rest of the usual desktop set, for handlers that look at them.
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    // Left and right modifier keys are not told apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    // Callers receive 0 for every key without a mapping and must treat it as no key.
    default: return 0;
  }
}

TShiftState ShiftFromSdl(std::uint16_t AKeyMod, std::uint32_t AButtonMask, bool ARepeat) {
  TShiftState s = 0;
  // KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover both sides, so either key sets the flag.
  if (AKeyMod & KMOD_SHIFT) s |= TShift::Shift;
  if (AKeyMod & KMOD_CTRL) s |= TShift::Ctrl;
  if (AKeyMod & KMOD_ALT) s |= TShift::Alt;
  // Each held button sets its own flag, so several can be set at once.
  if (AButtonMask & SDL_BUTTON_LMASK) s |= TShift::Left;
  if (AButtonMask & SDL_BUTTON_RMASK) s |= TShift::Right;
  if (AButtonMask & SDL_BUTTON_MMASK) s |= TShift::Middle;
  if (ARepeat) s |= TShift::Repeat;
  return s;
}

std::optional<TMouseButton> ButtonFromSdl(std::uint8_t ASdlButton) {
  switch (ASdlButton) {
    case SDL_BUTTON_LEFT: return TMouseButton::Left;
    case SDL_BUTTON_RIGHT: return TMouseButton::Right;
    case SDL_BUTTON_MIDDLE: return TMouseButton::Middle;
    // Any other button number, such as the extra side buttons, gives no value, and the event is
    // then ignored.
    default: return std::nullopt;
  }
}

}  // namespace ui::sdl
