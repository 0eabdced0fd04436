// Pure translations from Win32's input vocabulary to the layer's, kept apart
// from the window code so they can be tested without windows. The values
// are Win32's (virtual-key codes, the MK_* flags of mouse messages, mouse
// message numbers) passed as plain integers, so this header needs no
// Windows include.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/core/Types.h"

namespace ui::win32 {

// The layer's virtual key for a Win32 virtual-key code; 0 for keys it has no
// code for. The layer's codes are the desktop set Win32 defines, so known
// keys keep their value; left and right modifier keys become the plain one.
TKey KeyFromWin32(std::uint32_t AVirtualKey);

// The MK_* flags of a mouse message (buttons held, Shift and Ctrl) plus the
// Alt key, which mouse messages do not carry.
TShiftState ShiftFromWin32(std::uint32_t AMouseKeys, bool AAlt);

// What a button message means: which button, pressed or released, and
// whether the press is the second of a double click.
struct TMouseButtonMessage {
  TMouseButton Button;
  bool Down;
  bool Double;
};
// Left, right and middle button messages; nothing for any other message
// (the extra X buttons have no counterpart).
std::optional<TMouseButtonMessage> MouseButtonFromWin32(std::uint32_t AMessage);

// Whether a WM_CHAR character is typed text. Control characters (Return,
// Tab, Escape, Backspace, Ctrl+letter) already arrived as keys.
bool IsTypedCharacter(char16_t AChar);

}  // namespace ui::win32
