// Renders the README's screenshots with the program's own code and no
// window: the main window, then each scenario's dialog fully open, at 1x
// and 2x. Usage: demo_screenshots OUTPUT_DIR
#include <cstdio>
#include <exception>
#include <string>

#include "demo/View.Main.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

namespace {

using View::Main::Form1;

// Centre of each scenario button in the window (Layout2 at 51, 227; the
// buttons 241 x 44, stacked from its top).
constexpr float kButtonX = 51 + 241 / 2.0f;
float ButtonY(int AIndex) { return 227 + 44 * AIndex + 22; }

// Inside the rightmost button of any dialog's row (the strip ends at window
// x 301.5 with a 5-unit gap; the row is 401..451 high): "OK", or "Sim".
constexpr float kRightmostDialogButtonX = 285;
constexpr float kDialogButtonY = 426;

bool Save(const std::string& ADir, const std::string& AName) {
  for (float scale : {1.0f, 2.0f}) {
    const std::string path = ADir + "/" + AName + (scale == 1 ? "" : "@2x") + ".png";
    if (!ui::paint::RenderForm(*Form1, scale).SavePng(path)) {
      std::fprintf(stderr, "demo_screenshots: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  try {
    ui::headless::THeadlessPlatform platform;
    ui::paint::Install();  // labels size themselves to their text
    ui::Application().CreateForm(Form1);
    Form1->Show();
    ok = Save(dir, "main-window");

    const char* names[] = {"dialog-warning", "dialog-error", "dialog-information",
                           "dialog-confirmation", "dialog-custom"};
    for (int i = 0; i < 5 && ok; ++i) {
      platform.Click(*Form1, kButtonX, ButtonY(i));
      platform.Advance(0.5);
      ok = Save(dir, names[i]);
      // Answer until the window is bare again (the questions' "Sim" opens
      // a notice, whose "OK" ends the scenario).
      for (int guard = 0; guard < 4 && Form1->Children().size() > 1; ++guard) {
        platform.Click(*Form1, kRightmostDialogButtonX, kDialogButtonY);
        platform.Advance(0.6);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo_screenshots: %s\n", e.what());
    ok = false;
  }
  ui::paint::Shutdown();
  return ok ? 0 : 1;
}
