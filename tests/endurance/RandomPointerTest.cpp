// 100,000 random pointer events mixed with random clock steps on the demo's
// main window: nothing may crash or leak, and once every dialog is answered
// the window is exactly as it started.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"

using namespace ui;
using namespace Tovik::Fmx::Dialogs;

namespace {

int CountDescendants(const TElement* AElement) {
  int n = 0;
  for (const TElement* c : AElement->Children()) n += 1 + CountDescendants(c);
  return n;
}

}  // namespace

TEST(Endurance, RandomPointerStormLeavesTheMainWindowAsItWas) {
  headless::THeadlessPlatform host;
  View::Main::TForm1* form = nullptr;
  Application().CreateForm(form);
  form->Show();
  const int ownElements = CountDescendants(form);
  ASSERT_EQ(ownElements, 13);

  std::mt19937 rng(20261215);
  std::uniform_real_distribution<float> x(-10, form->ClientWidth() + 10);
  std::uniform_real_distribution<float> y(-10, form->ClientHeight() + 10);
  std::uniform_int_distribution<int> action(0, 9);
  std::uniform_int_distribution<int> button(0, 2);
  std::uniform_real_distribution<double> step(0, 0.3);
  const TMouseButton buttons[] = {TMouseButton::Left, TMouseButton::Right, TMouseButton::Middle};

  std::size_t mostDialogs = 0;
  for (int i = 0; i < 100000; ++i) {
    const float px = x(rng), py = y(rng);
    switch (action(rng)) {
      case 0: case 1: case 2: host.MouseMove(*form, px, py); break;
      case 3: case 4: host.MouseDown(*form, px, py, buttons[button(rng)]); break;
      case 5: case 6: host.MouseUp(*form, px, py, buttons[button(rng)]); break;
      case 7: host.Click(*form, px, py); break;
      default: host.Advance(step(rng)); break;
    }
    mostDialogs = std::max(mostDialogs, LiveDialogCount());
  }
  EXPECT_GT(mostDialogs, 0u) << "the storm never opened a dialog";

  // Answer whatever is open: the rightmost button of any dialog lies near
  // the right end of its strip (card x 10..270, y 325..375, centred).
  const float cardLeft = (form->ClientWidth() - 280) / 2, cardTop = (form->ClientHeight() - 400) / 2;
  host.MouseUp(*form, 0, 0);  // release anything the storm left pressed
  // Stop as soon as none is left: the same point on the bare window is a
  // main-window button.
  for (int round = 0; round < 100; ++round) {
    host.Advance(0.6);
    if (LiveDialogCount() == 0) break;
    host.Click(*form, cardLeft + 250, cardTop + 350);
  }
  host.Advance(1);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(CurrentDialog(), nullptr);
  EXPECT_EQ(CountDescendants(form), ownElements);
  EXPECT_FALSE(AnimationTimer().HasRunning());
}
