/*
 * Translates xkbcommon key symbols, Linux pointer button codes and XKB modifier flags into the
 * layer's key codes, mouse buttons and shift state. It also holds two tests used around keyboard
 * text: which keysyms begin a compose sequence, and which UTF-16 units count as typed text. Every
 * function is a pure lookup on plain integers, with no shared state.
 */
#include "ui/wayland/WaylandInput.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace ui::wayland {

namespace {
// Linux input event codes (linux/input-event-codes.h).
constexpr std::uint32_t kBtnLeft = 0x110;
constexpr std::uint32_t kBtnRight = 0x111;
constexpr std::uint32_t kBtnMiddle = 0x112;
}  // namespace

TKey KeyFromKeysym(std::uint32_t AKeysym) {
  const std::uint32_t k = AKeysym;
  // Lower-case letters fold onto upper case, so the key code ignores Shift. For example, 'c' gives
  // 'A' + ('c' - 'a') = 'C'.
  if (k >= XKB_KEY_a && k <= XKB_KEY_z) return static_cast<TKey>('A' + (k - XKB_KEY_a));
  // Upper-case letter and digit keysyms equal their ASCII codes, so they pass through unchanged.
  if (k >= XKB_KEY_A && k <= XKB_KEY_Z) return static_cast<TKey>(k);
  if (k >= XKB_KEY_0 && k <= XKB_KEY_9) return static_cast<TKey>(k);
  // F1 to F12 map to 112 to 123. For example, F5 gives 112 + 4 = 116.
  if (k >= XKB_KEY_F1 && k <= XKB_KEY_F12) return static_cast<TKey>(112 + (k - XKB_KEY_F1));
  switch (k) {
    case XKB_KEY_BackSpace: return vk::Back;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return vk::Tab;  // Shift+Tab
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return vk::Return;
    case XKB_KEY_Escape: return vk::Escape;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return vk::Space;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return vk::Left;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return vk::Up;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return vk::Right;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return vk::Down;
    // The rest of the usual desktop set, for handlers that look at them.
    case XKB_KEY_Page_Up: return 33;
    case XKB_KEY_Page_Down: return 34;
    case XKB_KEY_End: return 35;
    case XKB_KEY_Home: return 36;
    case XKB_KEY_Insert: return 45;
    case XKB_KEY_Delete: return 46;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return 16;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return 17;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R: return 18;
    // Every other keysym, including F13 and above, gives 0.
    default: return 0;
  }
}

std::optional<TMouseButton> ButtonFromLinux(std::uint32_t AButton) {
  switch (AButton) {
    case kBtnLeft: return TMouseButton::Left;
    case kBtnRight: return TMouseButton::Right;
    case kBtnMiddle: return TMouseButton::Middle;
    default: return std::nullopt;
  }
}

TShiftState ShiftFromWayland(TWaylandModifiers AModifiers, std::uint8_t AButtons) {
  TShiftState s = 0;
  if (AModifiers.Shift) s |= TShift::Shift;
  if (AModifiers.Ctrl) s |= TShift::Ctrl;
  if (AModifiers.Alt) s |= TShift::Alt;
  // Bit n of AButtons is the button whose TMouseButton value is n. The pointer listener sets and
  // clears Buttons in the same layout.
  if (AButtons & (1u << static_cast<unsigned>(TMouseButton::Left))) s |= TShift::Left;
  if (AButtons & (1u << static_cast<unsigned>(TMouseButton::Right))) s |= TShift::Right;
  if (AButtons & (1u << static_cast<unsigned>(TMouseButton::Middle))) s |= TShift::Middle;
  return s;
}

bool StartsComposeSequence(std::uint32_t AKeysym) {
  return AKeysym == XKB_KEY_Multi_key || (AKeysym >= XKB_KEY_dead_grave && AKeysym <= 0xfe9f);
}

bool IsTypedCharacter(char16_t ACharacter) {
  // Rejects the C0 controls below 0x20 (Backspace 0x08, Tab 0x09, Return 0x0D, Escape 0x1B), DEL
  // 0x7F and the C1 controls 0x80 to 0x9F. Everything else passes.
  return ACharacter >= 0x20 && ACharacter != 0x7F && !(ACharacter >= 0x80 && ACharacter < 0xA0);
}

}  // namespace ui::wayland
