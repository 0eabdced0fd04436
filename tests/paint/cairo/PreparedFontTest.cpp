// Fonts prepared on the text engine's worker thread: text drawn while the
// worker prepares the same font, and after it, comes out exactly as text
// drawn without it.
#include <string>

#include "tests/paint/PaintFixture.h"
#include "ui/cairo/TextEngine.h"
#include "ui/core/Style.h"

using namespace ui;

namespace {

class PreparedFont : public painttest::PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    Form->SetClientSize(240, 90);
    for (float size : {15.0f, 17.0f}) {
      auto* label = Add<TLabel>(Form, 5, size == 15 ? 5 : 45, 230, 40);
      label->SetText(u"N\u00E3o, est\u00E1 \u00F3timo: Cancelar");
      label->SetFontSize(size);
    }
  }
  void TearDown() override {
    paint::TTextEngine::Instance().Reset();  // joins the worker
    PaintFixture::TearDown();
  }
};

}  // namespace

TEST_F(PreparedFont, TextDrawnWhileAndAfterThePreparationIsUnchanged) {
  auto& engine = paint::TTextEngine::Instance();
  const std::u16string sample = u"ABCabc\u00C3\u00E3\u00C9\u00E9\u00C7\u00E70123 OKSimN\u00E3oCancelar";
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    engine.Reset();
    const paint::TBitmap reference = paint::RenderForm(*Form, scale);
    for (int round = 0; round < 6; ++round) {
      engine.Reset();
      // The worker prepares for the contexts the UI thread has made.
      engine.Measure(u"x", Style().DefaultText(), 0);
      for (float size : {15.0f, 17.0f, 15.0f + round})
        engine.PrepareLater({Style().UIFontFamily, size, 0}, sample);
      const paint::TBitmap during = paint::RenderForm(*Form, scale);
      const paint::TBitmap after = paint::RenderForm(*Form, scale);
      ASSERT_EQ(during.Pixels, reference.Pixels) << "round " << round;
      ASSERT_EQ(after.Pixels, reference.Pixels) << "round " << round;
    }
  }
}

// The first window's fonts are prepared on the font set-up thread before
// the engine has any context or font map: text drawn afterwards is the same.
TEST_F(PreparedFont, TextPreparedWhileTheHostStartsIsUnchanged) {
  auto& engine = paint::TTextEngine::Instance();
  const paint::TBitmap reference = paint::RenderForm(*Form, 1);
  for (int round = 0; round < 3; ++round) {
    paint::Shutdown();  // no font map, no fontconfig
    paint::Install();
    paint::BeginFontSetUp({{{Style().UIFontFamily, 15, 0}, u"N\u00E3o, est\u00E1 \u00F3timo"},
                           {{Style().UIFontFamily, 17.0f + round, 0}, u"Cancelar"}});
    if (round != 1) paint::EndFontSetUp();  // once without waiting: the lock orders them
    EXPECT_EQ(paint::RenderForm(*Form, 1).Pixels, reference.Pixels) << "round " << round;
    paint::EndFontSetUp();
    EXPECT_EQ(paint::RenderForm(*Form, 1).Pixels, reference.Pixels) << "round " << round;
    EXPECT_GT(engine.CachedLayouts(), 0u);
  }
}
