/*
 * Maps Win32 input values to the layer's keys, shift states and button events as plain lookups
 * that read no window or system state.
 */
#include "ui/win32/Win32Input.h"

#include <windows.h>

namespace ui::win32 {

TKey KeyFromWin32(std::uint32_t AVirtualKey) {
  const std::uint32_t k = AVirtualKey;
  // Virtual-key codes for letters and digits equal their upper-case ASCII codes, so these keys
  // pass through unchanged.
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return static_cast<TKey>(k);
  if (k >= VK_F1 && k <= VK_F12) return static_cast<TKey>(k);
  switch (k) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU: return static_cast<TKey>(k);
    case VK_LSHIFT:
    // Side-specific modifiers collapse to the generic code, so a handler checking VK_SHIFT sees
    // either Shift key.
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    // Any other code, such as the numeric keypad's, yields 0.
    default: return 0;
  }
}

TShiftState ShiftFromWin32(std::uint32_t AMouseKeys, bool AAlt) {
  TShiftState s = 0;
  if (AMouseKeys & MK_SHIFT) s |= TShift::Shift;
  if (AMouseKeys & MK_CONTROL) s |= TShift::Ctrl;
  if (AAlt) s |= TShift::Alt;
  if (AMouseKeys & MK_LBUTTON) s |= TShift::Left;
  if (AMouseKeys & MK_RBUTTON) s |= TShift::Right;
  if (AMouseKeys & MK_MBUTTON) s |= TShift::Middle;
  return s;
}

std::optional<TMouseButtonMessage> MouseButtonFromWin32(std::uint32_t AMessage) {
  switch (AMessage) {
    case WM_LBUTTONDOWN: return TMouseButtonMessage{TMouseButton::Left, true, false};
    // Windows sends a double-click message in place of the second down message, so it counts as a
    // press with Double set.
    case WM_LBUTTONDBLCLK: return TMouseButtonMessage{TMouseButton::Left, true, true};
    case WM_LBUTTONUP: return TMouseButtonMessage{TMouseButton::Left, false, false};
    case WM_RBUTTONDOWN: return TMouseButtonMessage{TMouseButton::Right, true, false};
    case WM_RBUTTONDBLCLK: return TMouseButtonMessage{TMouseButton::Right, true, true};
    case WM_RBUTTONUP: return TMouseButtonMessage{TMouseButton::Right, false, false};
    case WM_MBUTTONDOWN: return TMouseButtonMessage{TMouseButton::Middle, true, false};
    case WM_MBUTTONDBLCLK: return TMouseButtonMessage{TMouseButton::Middle, true, true};
    case WM_MBUTTONUP: return TMouseButtonMessage{TMouseButton::Middle, false, false};
    default: return std::nullopt;
  }
}

// Excludes control characters below 0x20 and DEL (0x7F): Tab (0x09) fails, 'a' (0x61) passes, and
// each surrogate half passes on its own.
bool IsTypedCharacter(char16_t AChar) { return AChar >= 0x20 && AChar != 0x7F; }

}  // namespace ui::win32
