// Font sizes set by code reach Pango only within what it takes: a size
// beyond kMaxFontSize is measured and drawn as kMaxFontSize, and one below
// 1 (or none at all) as 1, with no word from Pango.
#include <glib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/paint/PaintFixture.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Text.h"

using namespace ui;

namespace {

// What Pango said, whichever way it logs (Pango logs structured messages,
// which go to the writer, not to per-domain handlers).
std::vector<std::string>& PangoMessages() {
  static std::vector<std::string> messages;
  static const bool installed = [] {
    g_log_set_writer_func(
        [](GLogLevelFlags ALevel, const GLogField* AFields, gsize ACount, gpointer) {
          std::string domain, message;
          for (gsize i = 0; i < ACount; ++i) {
            const std::string key = AFields[i].key;
            if (AFields[i].length >= 0) continue;  // only the text fields
            if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(AFields[i].value);
            if (key == "MESSAGE") message = static_cast<const char*>(AFields[i].value);
          }
          if (domain == "Pango") messages.push_back(message);
          return g_log_writer_default(ALevel, AFields, ACount, nullptr);
        },
        nullptr, nullptr);
    return true;
  }();
  (void)installed;
  return messages;
}

class FontSize : public painttest::PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    Form->SetClientSize(200, 100);
    Label = Add<TLabel>(Form, 0, 0, 200, 100);
    Label->SetText(u"T\u00E3");
    Label->SetWordWrap(false);
    Label->SetFontColor(TAlphaColors::Black);
    Label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
  }

  struct TSeen {
    TSizeF Measured;
    std::vector<std::uint32_t> Pixels;  // at 2x
  };
  TSeen At(float ASize) {
    TTextSettings s = Label->TextSettings();
    s.Font.Size = ASize;
    Label->SetTextSettings(s);
    auto measurer = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
    return {measurer->MeasureText(Label->Text(), Label->ResolvedTextSettings(), 0),
            paint::RenderForm(*Form, 2).Pixels};
  }

  TLabel* Label = nullptr;
};

}  // namespace

TEST_F(FontSize, SizesBeyondWhatPangoTakesAreMeasuredAndDrawnAtTheNearestItTakes) {
  PangoMessages().clear();
  const TSeen largest = At(kMaxFontSize);
  const TSeen smallest = At(1);
  ASSERT_GT(largest.Measured.Height, 100 * smallest.Measured.Height);
  const float inf = std::numeric_limits<float>::infinity();
  for (float size : {3e38f, inf, 1e6f, 2 * kMaxFontSize}) {
    SCOPED_TRACE(size);
    const TSeen seen = At(size);
    EXPECT_EQ(seen.Measured, largest.Measured);
    EXPECT_TRUE(seen.Pixels == largest.Pixels);
  }
  for (float size : {std::nanf(""), 0.0f, -5.0f, 0.25f}) {
    SCOPED_TRACE(size);
    const TSeen seen = At(size);
    EXPECT_EQ(seen.Measured, smallest.Measured);
    EXPECT_TRUE(seen.Pixels == smallest.Pixels);
  }
  EXPECT_EQ(PangoMessages(), std::vector<std::string>{});
}
