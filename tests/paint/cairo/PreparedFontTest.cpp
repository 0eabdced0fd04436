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
