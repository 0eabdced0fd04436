// A control's Scale shrinks or grows its whole subtree as drawn: shapes,
// icons and text come out as the same subtree built at the smaller size
// would, drawn for the real resolution, and a partial repaint of a scaled
// subtree matches a whole one.
#include <string>
#include <vector>

#include "tests/paint/PaintFixture.h"

using namespace ui;
using painttest::ColorDistance;

namespace {

constexpr const char* kShield =
    "M480-80q-139-35-229.5-159.5T160-516v-244l320-120 320 120v244q0 152-90.5 276.5T480-80Zm0-84q104-33 "
    "172-132t68-220v-189l-240-90-240 90v189q0 121 68 220t172 132Z";

class ScalePaint : public painttest::PaintFixture {
 protected:
  // A rounded rectangle, an icon and a text in a layout at a fractional
  // place; AScale on the layout, or AUnits folded into every size instead.
  TLayout* Build(float AScale, float AUnits) {
    auto* holder = Add<TLayout>(Form, 10.3f, 7.6f, 180 / AUnits, 140 / AUnits);
    holder->SetScale(AScale);
    auto* rect = AddRect(holder, 4 * AUnits, 6 * AUnits, 100 * AUnits, 60 * AUnits, 0xFF007BFF);
    rect->SetXRadius(8 * AUnits);
    rect->SetYRadius(8 * AUnits);
    auto* icon = Add<TPath>(holder, 110 * AUnits, 4 * AUnits, 60 * AUnits, 60 * AUnits);
    icon->SetData(kShield);
    icon->SetFillColor(0xFF28A745);
    icon->SetStrokeKind(TBrushKind::None);
    auto* label = Add<TLabel>(holder, 4 * AUnits, 80 * AUnits, 170 * AUnits, 40 * AUnits);
    label->SetText(u"Olá, mundo pequeno");
    label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
    label->SetFontSize(20 * AUnits);
    label->SetFontColor(0xFF202020);
    return holder;
  }
};

}  // namespace

TEST_F(ScalePaint, AScaledSubtreeDrawsAsItsSmallerSelf) {
  struct TRow {
    float Scale, DeviceScale;
  };
  for (const TRow& row : {TRow{0.5f, 1}, TRow{0.5f, 2}, TRow{0.25f, 2}, TRow{1.5f, 1}}) {
    SCOPED_TRACE(std::to_string(row.Scale) + " at " + std::to_string(row.DeviceScale));
    Form->SetClientSize(300, 260);
    TLayout* scaled = Build(row.Scale, 1);
    const paint::TBitmap a = paint::RenderForm(*Form, row.DeviceScale);
    delete scaled;
    TLayout* smaller = Build(1, row.Scale);
    const paint::TBitmap b = paint::RenderForm(*Form, row.DeviceScale);
    delete smaller;
    painttest::Dump(a, "scaled");
    painttest::Dump(b, "smaller");
    ASSERT_EQ(a.Pixels.size(), b.Pixels.size());
    int worst = 0, inked = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
      worst = std::max(worst, ColorDistance(a.Pixels[i], b.Pixels[i]));
      if (a.Pixels[i] != 0xFFEDF0F0u) ++inked;
    }
    EXPECT_LE(worst, 3);
    EXPECT_GT(inked, 100);
  }
}

TEST_F(ScalePaint, RepaintingPartOfAScaledSubtreeMatchesTheWholeFrame) {
  Form->SetClientSize(200, 150);
  Build(0.6f, 1);
  const paint::TBitmap whole = paint::RenderForm(*Form, 2);
  // Patches across the rectangle's corner, the icon and the text; the rest
  // of the buffer keeps what it had.
  for (const TRectF& patch : {TRectF{12, 9, 40, 30}, TRectF{70, 5, 110, 50}, TRectF{15, 55, 80, 80}}) {
    std::vector<std::uint32_t> pixels(whole.Pixels.size(), 0xFF112233u);
    paint::PaintForm(*Form, pixels.data(), whole.Width, whole.Height, whole.Width * 4, 2, &patch);
    int wrong = 0;
    for (int y = static_cast<int>(patch.Top * 2); y < static_cast<int>(patch.Bottom * 2); ++y)
      for (int x = static_cast<int>(patch.Left * 2); x < static_cast<int>(patch.Right * 2); ++x)
        if (pixels[static_cast<std::size_t>(y) * whole.Width + x] != whole.Pixels[static_cast<std::size_t>(y) * whole.Width + x]) ++wrong;
    EXPECT_EQ(wrong, 0) << patch.Left << "," << patch.Top;
  }
}
