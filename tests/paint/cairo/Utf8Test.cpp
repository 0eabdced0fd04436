// Pango takes UTF-8: the Cairo painter's conversion repairs what is not
// text and folds "\r\n" into one break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/cairo/Utf.h"

using namespace ui;

TEST(PangoUtf8, ConvertsAndRepairs) {
  struct Case {
    std::u16string In;
    std::string Out;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"Não", "N\xC3\xA3o"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
      {std::u16string(u"a") + char16_t(0xDE00) + u"b", "a\xEF\xBF\xBD" "b"},
      {std::u16string(u"a") + char16_t(0xD83D) + char16_t(0xD83D) + u"\U0001F600",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {u"a\r\nb\r\n", "a\nb\n"},
      {u"a\rb\n\r", "a\rb\n\r"},  // only the pair is folded
      {std::u16string(u"a\0b", 3), "a\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(paint::PangoUtf8(c.In), c.Out);
}
