// Translation of Wayland's keys (as XKB names them), pointer buttons and
// modifiers to the layer's. No compositor needed.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "ui/wayland/WaylandInput.h"

namespace ui::wayland {
namespace {

// Each row pairs a keysym with the layer key expected. Both letter cases give the uppercase
// character, keypad Enter and keypad Up give the same keys as Return and Up, and the keysyms the
// layer has no key for (a dead key, an accented letter, a media key, NoSymbol) give 0.
TEST(WaylandInput, KeysTheLayerReactsToMapToItsVirtualKeys) {
  const struct {
    std::uint32_t Keysym;
    TKey Expected;
  } cases[] = {
      {XKB_KEY_Tab, vk::Tab},          {XKB_KEY_ISO_Left_Tab, vk::Tab},  // Shift+Tab
      {XKB_KEY_Return, vk::Return},    {XKB_KEY_KP_Enter, vk::Return},
      {XKB_KEY_space, vk::Space},      {XKB_KEY_Escape, vk::Escape},
      {XKB_KEY_BackSpace, vk::Back},   {XKB_KEY_Left, vk::Left},
      {XKB_KEY_KP_Up, vk::Up},         {XKB_KEY_Right, vk::Right},
      {XKB_KEY_Down, vk::Down},        {XKB_KEY_a, 'A'},
      {XKB_KEY_A, 'A'},                {XKB_KEY_z, 'Z'},
      {XKB_KEY_0, '0'},                {XKB_KEY_9, '9'},
      {XKB_KEY_F1, 112},               {XKB_KEY_F12, 123},
      {XKB_KEY_Delete, 46},            {XKB_KEY_Shift_R, 16},
      {XKB_KEY_dead_acute, 0},         {XKB_KEY_eacute, 0},
      {XKB_KEY_XF86AudioRaiseVolume, 0}, {XKB_KEY_NoSymbol, 0},
  };
  // The keysym is printed in hex on failure so the failing row can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(KeyFromKeysym(c.Keysym), c.Expected) << std::hex << c.Keysym;
}

// ButtonFromLinux takes the kernel's button codes: the first three map to Left, Right and Middle,
// while the side buttons and 0 give an empty optional.
TEST(WaylandInput, LeftRightAndMiddleButtonsMapTheExtraOnesDoNot) {
  EXPECT_EQ(ButtonFromLinux(0x110), TMouseButton::Left);  // BTN_LEFT
  EXPECT_EQ(ButtonFromLinux(0x111), TMouseButton::Right);
  EXPECT_EQ(ButtonFromLinux(0x112), TMouseButton::Middle);
  EXPECT_FALSE(ButtonFromLinux(0x113).has_value());  // BTN_SIDE
  EXPECT_FALSE(ButtonFromLinux(0x114).has_value());
  EXPECT_FALSE(ButtonFromLinux(0).has_value());
}

// The braced argument is three modifier flags, the first alone giving Shift. The second argument
// is a mask of held buttons: 0b011 yields Left|Right and 0b100 yields Middle, so bit 0 is Left,
// bit 1 Right, bit 2 Middle.
TEST(WaylandInput, ModifiersAndHeldButtonsBecomeTheShiftState) {
  EXPECT_EQ(ShiftFromWayland({}, 0), 0);
  EXPECT_EQ(ShiftFromWayland({true, false, false}, 0), TShift::Shift);
  EXPECT_EQ(ShiftFromWayland({true, true, true}, 0), TShift::Shift | TShift::Ctrl | TShift::Alt);
  EXPECT_EQ(ShiftFromWayland({}, 0b011), TShift::Left | TShift::Right);
  EXPECT_EQ(ShiftFromWayland({}, 0b100), TShift::Middle);
}

// Dead keys and the Multi (Compose) key begin a composed character. A letter, space, a modifier
// and the plain apostrophe do not.
TEST(WaylandInput, DeadKeysAndComposeStartSequencesOtherKeysDoNot) {
  for (std::uint32_t k : {XKB_KEY_dead_acute, XKB_KEY_dead_grave, XKB_KEY_dead_diaeresis,
                          XKB_KEY_dead_tilde, XKB_KEY_Multi_key})
    EXPECT_TRUE(StartsComposeSequence(k)) << std::hex << k;
  for (std::uint32_t k : {XKB_KEY_a, XKB_KEY_space, XKB_KEY_Shift_L, XKB_KEY_apostrophe})
    EXPECT_FALSE(StartsComposeSequence(k)) << std::hex << k;
}

// C0 controls, DEL and the C1 control 0x85 are not text. A lone high surrogate counts as typed, so
// a character outside the BMP passes unit by unit.
TEST(WaylandInput, ControlCharactersAreNoTypedText) {
  for (char16_t c : {u'\t', u'\r', u'\x1b', u'\b', u'\x7f', u'\x85'})
    EXPECT_FALSE(IsTypedCharacter(c)) << static_cast<int>(c);
  for (char16_t c : {u' ', u'a', u'\u00e9', u'\u20ac', char16_t(0xD83D)})
    EXPECT_TRUE(IsTypedCharacter(c)) << static_cast<int>(c);
}

}  // namespace
}  // namespace ui::wayland
