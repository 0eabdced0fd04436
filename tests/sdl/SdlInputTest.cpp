// Translation of SDL's keys, modifiers, buttons and text to the layer's.
#include <SDL.h>
#include <gtest/gtest.h>

#include "ui/sdl/SdlInput.h"

namespace ui::sdl {
namespace {

// Letters map to their upper-case character and digits to their own character, so SDLK_a yields
// 'A'; keys with no virtual key, such as SDLK_UNKNOWN and SDLK_VOLUMEUP, yield 0.
TEST(SdlInput, KeysTheLayerReactsToMapToItsVirtualKeys) {
  const struct {
    SDL_Keycode Sdl;
    TKey Expected;
  } cases[] = {
      {SDLK_TAB, vk::Tab},       {SDLK_RETURN, vk::Return}, {SDLK_KP_ENTER, vk::Return},
      {SDLK_SPACE, vk::Space},   {SDLK_ESCAPE, vk::Escape}, {SDLK_BACKSPACE, vk::Back},
      {SDLK_LEFT, vk::Left},     {SDLK_UP, vk::Up},         {SDLK_RIGHT, vk::Right},
      {SDLK_DOWN, vk::Down},     {SDLK_a, 'A'},             {SDLK_z, 'Z'},
      {SDLK_0, '0'},             {SDLK_9, '9'},             {SDLK_F1, 112},
      {SDLK_DELETE, 46},         {SDLK_UNKNOWN, 0},         {SDLK_VOLUMEUP, 0},
  };
  // SDL_GetKeyName labels each failure with the key's name, so a wrong row can be found among the
  // table's cases.
  for (const auto& c : cases)
    EXPECT_EQ(KeyFromSdl(c.Sdl), c.Expected) << SDL_GetKeyName(c.Sdl);
}

TEST(SdlInput, ModifiersAndHeldButtonsBecomeTheShiftState) {
  EXPECT_EQ(ShiftFromSdl(KMOD_NONE, 0), 0);
  EXPECT_EQ(ShiftFromSdl(KMOD_LSHIFT, 0), TShift::Shift);
  // A modifier counts from either side: right Shift, left Ctrl and right Alt together give one
  // Shift, one Ctrl and one Alt flag.
  EXPECT_EQ(ShiftFromSdl(KMOD_RSHIFT | KMOD_LCTRL | KMOD_RALT, 0),
            TShift::Shift | TShift::Ctrl | TShift::Alt);
  // Lock keys are no modifiers.
  EXPECT_EQ(ShiftFromSdl(KMOD_NUM | KMOD_CAPS, 0), 0);
  // The second argument is a mask of held mouse buttons, which joins the modifiers in the same
  // shift state.
  EXPECT_EQ(ShiftFromSdl(KMOD_NONE, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK),
            TShift::Left | TShift::Right);
  EXPECT_EQ(ShiftFromSdl(KMOD_NONE, SDL_BUTTON_MMASK), TShift::Middle);
  // The optional third argument marks the key as repeating, adding Repeat to the modifiers.
  EXPECT_EQ(ShiftFromSdl(KMOD_LCTRL, 0, true), TShift::Ctrl | TShift::Repeat);
}

TEST(SdlInput, LeftRightAndMiddleButtonsMapTheExtraOnesDoNot) {
  EXPECT_EQ(ButtonFromSdl(SDL_BUTTON_LEFT), TMouseButton::Left);
  EXPECT_EQ(ButtonFromSdl(SDL_BUTTON_RIGHT), TMouseButton::Right);
  EXPECT_EQ(ButtonFromSdl(SDL_BUTTON_MIDDLE), TMouseButton::Middle);
  // X1 and X2 yield an empty optional rather than a button.
  EXPECT_FALSE(ButtonFromSdl(SDL_BUTTON_X1).has_value());
  EXPECT_FALSE(ButtonFromSdl(SDL_BUTTON_X2).has_value());
}

// A lone high surrogate, a lone low surrogate and a high surrogate followed by a letter each
// become U+FFFD (bytes EF BF BD), and the characters next to it are kept.
TEST(SdlInput, CaptionsConvertToUtf8AndLoneSurrogatesBecomeReplacements) {
  const struct {
    std::u16string In;
    std::string Out;
  } cases[] = {
      {u"", ""},
      {u"Informação", "Informa\xC3\xA7\xC3\xA3o"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDE00), u'a'}, "\xEF\xBF\xBD" "a"},
      {std::u16string{u'x', char16_t(0xD83D), u'y'}, "x\xEF\xBF\xBDy"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.In), c.Out);
}

// Each malformed sequence here becomes one U+FFFD; an ASCII byte after a truncated sequence still
// comes through.
TEST(SdlInput, TypedTextConvertsToUtf16AndBadBytesBecomeReplacements) {
  const struct {
    std::string In;
    std::u16string Out;
  } cases[] = {
      {"a", u"a"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xFF" "a", u"\uFFFDa"},
      {"\xC3", u"\uFFFD"},               // truncated at the end
      {"\xE2\x82" "a", u"\uFFFDa"},      // truncated before an ASCII byte
      {"\xC0\xAF", u"\uFFFD"},           // overlong
      {"\xED\xA0\x80", u"\uFFFD"},       // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},   // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace ui::sdl
