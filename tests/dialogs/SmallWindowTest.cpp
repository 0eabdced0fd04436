// A window smaller than the card: the card and all it holds shrink
// together to fit, so the dialog stays whole, readable and answerable.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DialogFixture.h"

using namespace dialog_test;
using ui::TRectF;

namespace {

struct DialogInSmallWindows : DialogFixture {
  // Asserts that every part of the dialog lies in the window, the card
  // centred with 8 units to spare on its tighter side (none needed where it
  // fits), then answers through each button in turn.
  void ExpectWholeAndAnswerable(const TDialogRef& ADialog, std::vector<TModalResult> AResults,
                                const std::shared_ptr<std::vector<TModalResult>>& ALog) {
    const float w = Form->ClientWidth(), h = Form->ClientHeight();
    const TDialogElements e = ADialog->Elements();
    const TRectF card = e.RectMsg->AbsoluteRect();
    const bool fits = w >= 280 && h >= 400;
    const float scale = fits ? 1 : std::min((w - 16) / 280, (h - 16) / 400);
    EXPECT_NEAR(card.Width(), 280 * scale, 1e-3);
    EXPECT_NEAR(card.Height(), 400 * scale, 1e-3);
    EXPECT_NEAR(card.Left + card.Right, w, 1e-3);  // centred
    EXPECT_NEAR(card.Top + card.Bottom, h, 1e-3);
    const float margin = std::min({card.Left, card.Top, w - card.Right, h - card.Bottom});
    if (!fits) {
      EXPECT_NEAR(margin, 8, 1e-3);
    }
    auto inside = [](const TRectF& AInner, const TRectF& AOuter) {
      return AInner.Left >= AOuter.Left - 1e-3f && AInner.Top >= AOuter.Top - 1e-3f &&
             AInner.Right <= AOuter.Right + 1e-3f && AInner.Bottom <= AOuter.Bottom + 1e-3f;
    };
    const TRectF window{0, 0, w, h};
    EXPECT_TRUE(inside(card, window));
    EXPECT_TRUE(inside(e.LabelMensagem->AbsoluteRect(), card));
    EXPECT_TRUE(inside(e.LabelIcon->AbsoluteRect(), card));
    // The message keeps its 240-unit wrap width: it reads as it would in a
    // big window, only smaller.
    EXPECT_NEAR(e.LabelMensagem->Width(), 240, 1e-3);

    const std::vector<ui::TRectangle*> buttons = Buttons(ADialog);
    ASSERT_EQ(buttons.size(), AResults.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(inside(buttons[i]->AbsoluteRect(), card));
      EXPECT_TRUE(inside(buttons[i]->AbsoluteRect(), window));
      const ui::TPointF p = Centre(buttons[i]);
      EXPECT_EQ(Form->ObjectAtPoint(p), buttons[i]);
      ALog->clear();
      Host.Click(*Form, p.X, p.Y);  // clicks while closing still answer
      EXPECT_EQ(*ALog, std::vector<TModalResult>{AResults[i]});
    }
  }
};

}  // namespace

TEST_F(DialogInSmallWindows, TheCardShrinksToFitAndEveryButtonAnswers) {
  struct TRow {
    float Width, Height;
  };
  const TRow rows[] = {{200, 300}, {100, 100}, {300, 300}, {279, 552}, {343, 399},
                       {1000, 120}, {280, 400}, {343, 552}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Width) + " x " + std::to_string(row.Height));
    Form->SetClientSize(row.Width, row.Height);
    auto log = std::make_shared<std::vector<TModalResult>>();
    const TDialogRef dialog = Open(u"Cabe na janela?", mtConfirmation, {mbYes, mbNo, mbCancel},
                                   [log](TModalResult r) { log->push_back(r); });
    Host.Advance(0.6);
    ExpectWholeAndAnswerable(dialog, {2, 7, 6}, log);  // Cancelar, Não, Sim
    Host.Advance(0.5);
    EXPECT_EQ(LiveDialogCount(), 0u);
  }
}

// The window changes size while the dialog opens, and again while it is
// open: the card follows at once, and is back at its own size, exactly where
// it stands in a big window, once the window is big enough again.
TEST_F(DialogInSmallWindows, TheCardFollowsAResizeMidOpening) {
  auto log = std::make_shared<std::vector<TModalResult>>();
  const TDialogRef dialog =
      Open(u"Redimensione", mtWarning, {mbOK}, [log](TModalResult r) { log->push_back(r); });
  Host.Advance(0.3);
  Form->SetClientSize(200, 250);
  Host.Advance(0.3);
  const TRectF small = dialog->Elements().RectMsg->AbsoluteRect();
  EXPECT_NEAR(small.Height(), 250 - 16, 1e-3);
  Form->SetClientSize(343, 552);
  const TDialogElements e = dialog->Elements();
  EXPECT_EQ(e.RectMsg->BoundsRect(), (TRectF{31.5f, 76, 311.5f, 476}));
  EXPECT_EQ(e.RectMsg->AbsoluteRect(), (TRectF{31.5f, 76, 311.5f, 476}));
  Form->SetClientSize(100, 100);
  ExpectWholeAndAnswerable(dialog, {1}, log);
}
