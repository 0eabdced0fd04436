// Frames painted over the layer kept beneath a dialog's backdrop must be
// the frames painted without it, byte for byte, whatever happens while
// dialogs open and close; and frames painted with the masks kept from
// earlier frames (or made in a growing path's scratch surface) the frames
// painted with every mask made afresh.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/dialogs/DialogFixture.h"
#include "ui/cairo/MaskCache.h"
#include "ui/paint/Painter.h"

namespace dialog_test {
namespace {

struct LayerCache : DialogFixture {
  std::vector<std::uint32_t> Cached, Whole;
  int Width = 0, Height = 0;

  void SetUp() override {
    DialogFixture::SetUp();
    ui::paint::Install();
    // Something beneath the backdrop: a band, a label, buttons.
    auto* band = new ui::TRectangle(Form);
    band->SetParent(Form);
    band->SetBounds(0, 0, 343, 60);
    band->SetFill({ui::TBrushKind::Solid, 0xFF479EE4});
    auto* label = new ui::TLabel(Form);
    label->SetParent(band);
    label->SetBounds(10, 10, 320, 40);
    label->SetText(u"Tovik Sistemas - 2025");
    for (int i = 0; i < 3; ++i) {
      auto* button = new ui::TButton(Form);
      button->SetParent(Form);
      button->SetBounds(51, 227 + 44.5f * i, 241, 44);
      button->SetText(u"Botão " + std::u16string(1, static_cast<char16_t>(u'1' + i)));
    }
  }
  void TearDown() override {
    ui::paint::SetLayerCache(true);
    DialogFixture::TearDown();
  }

  // One frame as the window host paints it (the dirty area, over the
  // layer where there is one) against the whole form painted without
  // layers and without the masks of earlier frames.
  void Frame(const std::string& AWhen) {
    const int w = static_cast<int>(std::ceil(Form->ClientWidth()));
    const int h = static_cast<int>(std::ceil(Form->ClientHeight()));
    const bool fresh = w != Width || h != Height;
    if (fresh) {
      Width = w, Height = h;
      Cached.assign(static_cast<std::size_t>(w) * h, 0);
      Whole.assign(Cached.size(), 0);
    }
    const ui::TRectF dirty = Form->TakeDirtyRect();
    constexpr auto kFormat = ui::paint::TPixelFormat::RGB24;
    if (fresh) {
      ui::paint::PaintForm(*Form, Cached.data(), w, h, w * 4, 1, kFormat);
    } else if (!dirty.IsEmpty()) {
      const ui::TRectF clip{std::floor(dirty.Left), std::floor(dirty.Top), std::ceil(dirty.Right),
                            std::ceil(dirty.Bottom)};
      ui::paint::PaintForm(*Form, Cached.data(), w, h, w * 4, 1, kFormat, &clip);
    }
    ui::paint::SetLayerCache(false);
    ui::paint::TMaskCache::Instance().Clear();
    ui::paint::PaintForm(*Form, Whole.data(), w, h, w * 4, 1, kFormat);
    ui::paint::SetLayerCache(true);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < Whole.size(); ++i)
      if (Cached[i] != Whole[i] && differing++ == 0) first = i;
    ASSERT_EQ(differing, 0u) << AWhen << ": first at " << first % w << "," << first / w;
  }
  void Run(double ASeconds, const std::string& AWhat) {
    for (int i = 0; i < static_cast<int>(std::lround(ASeconds * 60)); ++i) {
      Host.Tick();
      Frame(AWhat + " frame " + std::to_string(i));
    }
  }
};

TEST_F(LayerCache, FramesEqualUncachedOnesThroughOpeningsAndClosings) {
  Frame("the window alone");
  const std::size_t usesBefore = ui::paint::LayerCacheStats().Uses;

  // 1. A dialog opens; halfway the window is resized.
  TDialogRef first = Open(u"Atenção!\r\nAproveite agora !!", mtWarning, {mbOK});
  ASSERT_TRUE(first);
  Frame("first opening starts");
  Run(0.25, "first opening");
  Form->SetClientSize(360, 580);
  Frame("resized");
  Run(0.35, "first opening after the resize");

  // 2. A follow-up opens on top and runs its whole opening.
  TDialogRef second = Open(u"Mais uma?", mtConfirmation, {mbYes, mbNo});
  ASSERT_TRUE(second);
  Frame("follow-up starts");
  Run(0.6, "follow-up opening");

  // 3. Both close, the top one first; a press lands on the button too.
  ClickAt(Buttons(second).back());
  Frame("follow-up answered");
  Run(0.6, "follow-up closing");
  ClickAt(Buttons(first).back());
  Frame("first answered");
  Run(0.6, "first closing");
  EXPECT_EQ(LiveDialogCount(), 0);

  // 4. In a window smaller than the card, the card is scaled down.
  Form->SetClientSize(220, 300);
  Frame("small window");
  TDialogRef small = Open(u"Cabe aqui?", mtInformation, {mbOK, mbCancel});
  ASSERT_TRUE(small);
  Frame("scaled opening starts");
  Run(0.6, "scaled opening");
  ClickAt(Buttons(small).front());
  Frame("scaled answered");
  Run(0.6, "scaled closing");
  EXPECT_EQ(LiveDialogCount(), 0);

  // The frames above really came over a layer.
  EXPECT_GT(ui::paint::LayerCacheStats().Uses, usesBefore + 60);
}

}  // namespace
}  // namespace dialog_test
