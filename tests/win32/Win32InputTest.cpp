// Translation of Win32's keys, modifiers and mouse messages to the layer's.
#include <windows.h>
#include <gtest/gtest.h>

#include "ui/win32/Win32Input.h"

namespace ui::win32 {
namespace {

// Left and right variants of Shift, Ctrl and Alt map to the same code as the generic VK_SHIFT.
// Keypad digits, F13, the Windows key, VK_PACKET and 0 give 0, so nothing is delivered for them.
TEST(Win32Input, KeysTheLayerReactsToMapToItsVirtualKeys) {
  const struct {
    UINT Win32;
    TKey Expected;
  } cases[] = {
      {VK_TAB, vk::Tab},     {VK_RETURN, vk::Return}, {VK_SPACE, vk::Space}, {VK_ESCAPE, vk::Escape},
      {VK_BACK, vk::Back},   {VK_LEFT, vk::Left},     {VK_UP, vk::Up},       {VK_RIGHT, vk::Right},
      {VK_DOWN, vk::Down},   {'A', 'A'},              {'Z', 'Z'},            {'0', '0'},
      {'9', '9'},            {VK_F1, 112},            {VK_F12, 123},         {VK_DELETE, 46},
      {VK_LSHIFT, 16},       {VK_RCONTROL, 17},       {VK_LMENU, 18},        {VK_SHIFT, 16},
      // No code in the layer: not delivered.
      {VK_VOLUME_UP, 0},     {VK_PACKET, 0},          {VK_NUMPAD5, 0},       {VK_F13, 0},
      {VK_LWIN, 0},          {0, 0},
  };
  // The virtual key is printed in decimal on failure to find the failing row.
  for (const auto& c : cases) EXPECT_EQ(KeyFromWin32(c.Win32), c.Expected) << "VK " << c.Win32;
}

// ShiftFromWin32 reads the MK_ flags a mouse message carries in its wParam. Alt comes as a
// separate flag because the MK_ set has no bit for it.
TEST(Win32Input, ModifiersAndHeldButtonsBecomeTheShiftState) {
  const struct {
    UINT MouseKeys;
    bool Alt;
    TShiftState Expected;
  } cases[] = {
      {0, false, 0},
      {MK_SHIFT, false, TShift::Shift},
      {MK_SHIFT | MK_CONTROL, true, TShift::Shift | TShift::Ctrl | TShift::Alt},
      {MK_LBUTTON | MK_RBUTTON, false, TShift::Left | TShift::Right},
      {MK_MBUTTON, false, TShift::Middle},
      // The extra buttons have no counterpart.
      {MK_XBUTTON1 | MK_XBUTTON2, false, 0},
  };
  // The MK_ value is printed on failure to identify the row.
  for (const auto& c : cases)
    EXPECT_EQ(ShiftFromWin32(c.MouseKeys, c.Alt), c.Expected) << "MK " << c.MouseKeys;
}

// MouseButtonFromWin32 gives the button, whether it went down and whether it was a double click. A
// DBLCLK message counts as a press with Double set, and an UP message as neither.
TEST(Win32Input, LeftRightAndMiddleButtonMessagesMapTheOthersDoNot) {
  const struct {
    UINT Message;
    TMouseButton Button;
    bool Down;
    bool Double;
  } cases[] = {
      {WM_LBUTTONDOWN, TMouseButton::Left, true, false},
      {WM_LBUTTONUP, TMouseButton::Left, false, false},
      {WM_LBUTTONDBLCLK, TMouseButton::Left, true, true},
      {WM_RBUTTONDOWN, TMouseButton::Right, true, false},
      {WM_RBUTTONUP, TMouseButton::Right, false, false},
      {WM_RBUTTONDBLCLK, TMouseButton::Right, true, true},
      {WM_MBUTTONDOWN, TMouseButton::Middle, true, false},
      {WM_MBUTTONUP, TMouseButton::Middle, false, false},
      {WM_MBUTTONDBLCLK, TMouseButton::Middle, true, true},
  };
  for (const auto& c : cases) {
    const auto m = MouseButtonFromWin32(c.Message);
    // ASSERT ends the test here, because the next lines dereference the optional and must not
    // reach an empty one.
    ASSERT_TRUE(m.has_value()) << "message " << c.Message;
    EXPECT_EQ(m->Button, c.Button) << "message " << c.Message;
    EXPECT_EQ(m->Down, c.Down) << "message " << c.Message;
    EXPECT_EQ(m->Double, c.Double) << "message " << c.Message;
  }
  // X buttons, moves, the wheel and key messages yield no button.
  for (UINT other : {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_MOUSEMOVE, WM_MOUSEWHEEL, WM_KEYDOWN})
    EXPECT_FALSE(MouseButtonFromWin32(other).has_value()) << "message " << other;
}

// 0x01 is what Ctrl+A produces as WM_CHAR, so it must stay a key. Both surrogate halves pass, so a
// character sent as two WM_CHAR units is typed text.
TEST(Win32Input, ControlCharactersAreKeysNotText) {
  for (char16_t c : {u'\r', u'\t', u'\b', char16_t(0x1B), char16_t(0x01), char16_t(0x7F)})
    EXPECT_FALSE(IsTypedCharacter(c)) << int(c);
  for (char16_t c : {u' ', u'a', u'\u00E9', u'\u20AC', char16_t(0xD83D), char16_t(0xDE00)})
    EXPECT_TRUE(IsTypedCharacter(c)) << int(c);
}

}  // namespace
}  // namespace ui::win32
