// Pure translations from Wayland's input vocabulary to the layer's, kept
// apart from the window code so they can be tested without a compositor:
// XKB key symbols (what xkbcommon makes of a key), the Linux input codes of
// pointer buttons (wl_pointer.button), and the modifiers XKB reports. The
// values are passed as plain integers, so this header needs no Wayland or
// xkbcommon include.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/core/Types.h"

namespace ui::wayland {

// The layer's virtual key for an XKB key symbol; 0 for keys it has no code
// for. Letters (either case) and digits map to their upper-case ASCII
// codes, as desktop virtual keys do.
TKey KeyFromKeysym(std::uint32_t AKeysym);

// Left, right and middle (BTN_LEFT, BTN_RIGHT, BTN_MIDDLE); the extra
// buttons have no counterpart.
std::optional<TMouseButton> ButtonFromLinux(std::uint32_t AButton);

/// The modifiers XKB says are in effect, and the pointer buttons held.
struct TWaylandModifiers {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};
// AButtons: one bit per TMouseButton held (bit n for the button of ordinal n).
TShiftState ShiftFromWayland(TWaylandModifiers AModifiers, std::uint8_t AButtons);

// Whether AKeysym starts a compose sequence (a dead key or the Compose key),
// the keys that make the compose table worth loading.
bool StartsComposeSequence(std::uint32_t AKeysym);

// Whether a UTF-16 code unit of a key's text is typed text: not one of the
// control characters XKB also gives for Tab, Return, Escape or Backspace.
bool IsTypedCharacter(char16_t ACharacter);

}  // namespace ui::wayland
