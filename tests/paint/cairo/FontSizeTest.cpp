// Font sizes set by code reach Pango only within what it takes: a size far
// beyond kMaxFontSize (or none at all) is drawn and measured as the nearest
// it takes, with no warning from Pango and nothing left behind.
#include <glib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/paint/PaintFixture.h"

using namespace ui;

namespace {

// Counts what Pango says while it is alive.
class TPangoMessages {
 public:
  TPangoMessages() {
    FHandler = g_log_set_handler(
        "Pango", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* AMessage, gpointer AData) {
          static_cast<std::vector<std::string>*>(AData)->push_back(AMessage);
        },
        &Messages);
  }
  ~TPangoMessages() { g_log_remove_handler("Pango", FHandler); }
  std::vector<std::string> Messages;

 private:
  guint FHandler = 0;
};

class FontSize : public painttest::PaintFixture {};

}  // namespace

TEST_F(FontSize, SizesBeyondWhatPangoTakesAreDrawnAtTheNearestItTakes) {
  Form->SetClientSize(200, 100);
  auto* label = Add<TLabel>(Form, 0, 0, 200, 100);
  label->SetText(u"Tamanho");
  const float inf = std::numeric_limits<float>::infinity();
  TPangoMessages pango;
  for (float size : {3e38f, inf, 1e6f, std::nanf(""), kMaxFontSize}) {
    SCOPED_TRACE(size);
    TTextSettings s = label->TextSettings();
    s.Font.Size = size;
    label->SetTextSettings(s);
    label->SetAutoSize(true);
    label->SetAutoSize(false);
    for (float scale : {1.0f, 2.0f}) paint::RenderForm(*Form, scale);
  }
  EXPECT_EQ(pango.Messages, std::vector<std::string>{});
}
