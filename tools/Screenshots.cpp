// Renders the documentation's pictures with the program's own code and no
// window, at 1x and 2x: the main window and each scenario's dialog fully
// open, an English dark dialog and an Arabic one as a program may choose
// them, then animated PNGs at 60 frames per second of a dialog opening and
// closing, of a confirmation whose answer opens its follow-up on top, and of
// a dialog with the whole row of twelve buttons.
// Usage: screenshots OUTPUT_DIR [--stills]   (--stills: no animations)
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "tools/AnimatedPng.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

namespace {

using namespace Tovik::Fmx::Dialogs;
using View::Main::Form1;

// Centre of each scenario button in the window (Layout2 at 51, 227; the
// buttons 241 x 44, stacked from its top).
constexpr float kButtonX = 51 + 241 / 2.0f;
float ButtonY(int AIndex) { return 227 + 44 * AIndex + 22; }

// Inside the rightmost button of any dialog's row (the strip ends at window
// x 301.5 with a 5-unit gap; the row is 401..451 high): "OK", or "Sim".
constexpr float kRightmostDialogButtonX = 285;
constexpr float kDialogButtonY = 426;

// Bare background, where the pointer rests between presses so that no
// button shows its hover look.
constexpr float kRestX = 335;
constexpr float kRestY = 545;

enum TScenario { scWarning, scError, scInformation, scConfirmation, scCustom };

bool SaveStill(const std::string& ADir, const std::string& AName) {
  for (float scale : {1.0f, 2.0f}) {
    const std::string path = ADir + "/" + AName + (scale == 1 ? "" : "@2x") + ".png";
    if (!ui::paint::RenderForm(*Form1, scale).SavePng(path)) {
      std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
  }
  return true;
}

bool Stills(ui::headless::THeadlessPlatform& APlatform, const std::string& ADir) {
  if (!SaveStill(ADir, "main-window")) return false;
  const char* names[] = {"dialog-warning", "dialog-error", "dialog-information",
                         "dialog-confirmation", "dialog-custom"};
  for (int i = scWarning; i <= scCustom; ++i) {
    APlatform.Click(*Form1, kButtonX, ButtonY(i));
    APlatform.Advance(0.5);
    if (!SaveStill(ADir, names[i])) return false;
    // Answer until the window is bare again (the questions' "Sim" opens
    // a notice, whose "OK" ends the scenario).
    for (int guard = 0; guard < 4 && Form1->Children().size() > 1; ++guard) {
      APlatform.Click(*Form1, kRightmostDialogButtonX, kDialogButtonY);
      APlatform.Advance(0.6);
    }
  }
  // The options a program may choose (DialogOptions, a request per call):
  // an English dark dialog with a heading and a destructive button, and an
  // Arabic one, its row read from the right. Each is answered by its
  // rightmost button, which closes it.
  const TDialogOptions defaults = DialogOptions();
  DialogOptions().Language = TDialogLanguage::English;
  DialogOptions().Theme = TDialogTheme::Dark;
  TovikMessageDlg("The 3 selected files will be deleted for good. This cannot be undone.", mtWarning,
                  {mbYes, mbCancel},
                  {.Heading = "Delete 3 files?", .Captions = {{mbYes, "Delete"}}, .Destructive = mbYes});
  APlatform.Advance(0.5);
  if (!SaveStill(ADir, "dialog-dark-english")) return false;
  APlatform.Click(*Form1, kRightmostDialogButtonX, kDialogButtonY);
  APlatform.Advance(0.6);
  DialogOptions() = defaults;
  DialogOptions().Language = TDialogLanguage::Arabic;
  TovikMessageDlg(u8"هل تريد حفظ التغييرات قبل الإغلاق؟", mtConfirmation, {mbYes, mbNo, mbCancel},
                  {.Heading = u8"حفظ التغييرات؟", .Suggested = mbYes});
  APlatform.Advance(0.5);
  if (!SaveStill(ADir, "dialog-arabic")) return false;
  APlatform.Click(*Form1, kRightmostDialogButtonX, kDialogButtonY);
  APlatform.Advance(0.6);
  DialogOptions() = defaults;
  return true;
}

// Records what the window shows, frame by frame on the virtual clock, into
// one animation at 1x and one at 2x.
class TFilm {
 public:
  TFilm(ui::headless::THeadlessPlatform& APlatform, std::string ADir, std::string AName)
      : FPlatform(APlatform), FDir(std::move(ADir)), FName(std::move(AName)) {
    Frame();
  }

  // Lets ASeconds pass one frame at a time, recording each frame.
  void Play(double ASeconds) {
    const int frames = static_cast<int>(std::lround(ASeconds * 60));
    for (int i = 0; i < frames; ++i) {
      FPlatform.Advance(1.0 / 60);
      Frame();
    }
  }
  // A press held for a moment, so the pressed look is seen, then released:
  // the click happens on the release, as with a pointer.
  void Press(float AX, float AY) {
    FPlatform.MouseMove(*Form1, AX, AY);
    FPlatform.MouseDown(*Form1, AX, AY);
    Play(0.15);
    FPlatform.MouseUp(*Form1, AX, AY);
    FPlatform.MouseMove(*Form1, kRestX, kRestY);
    Frame();
  }
  bool Save() {
    for (const auto& [film, suffix] : {std::pair{&F1x, ""}, std::pair{&F2x, "@2x"}}) {
      const std::string path = FDir + "/" + FName + suffix + ".png";
      if (!FOk || !film->Save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
        return false;
      }
      std::printf("%s (%d frames, %.2f s)\n", path.c_str(), film->FrameCount(),
                  film->TickCount() / 60.0);
    }
    return true;
  }

 private:
  // The frame the window shows now, lasting until the next one.
  void Frame() {
    FOk = FOk && F1x.Add(ui::paint::RenderForm(*Form1, 1)) &&
          F2x.Add(ui::paint::RenderForm(*Form1, 2));
  }

  ui::headless::THeadlessPlatform& FPlatform;
  std::string FDir;
  std::string FName;
  Tools::TAnimatedPng F1x;
  Tools::TAnimatedPng F2x;
  bool FOk = true;
};

bool Motion(ui::headless::THeadlessPlatform& APlatform, const std::string& ADir) {
  APlatform.MouseMove(*Form1, kRestX, kRestY);
  {
    // A notice: it opens, stays, and closes on "OK".
    TFilm film(APlatform, ADir, "motion-open-close");
    film.Play(0.6);
    film.Press(kButtonX, ButtonY(scInformation));
    film.Play(1.5);
    film.Press(kRightmostDialogButtonX, kDialogButtonY);
    film.Play(1.0);
    if (!film.Save()) return false;
  }
  {
    // The answer "Sim" opens the follow-up while the question fades out
    // beneath it; the film ends on the follow-up and starts again.
    TFilm film(APlatform, ADir, "motion-follow-up");
    film.Play(0.6);
    film.Press(kButtonX, ButtonY(scConfirmation));
    film.Play(1.3);
    film.Press(kRightmostDialogButtonX, kDialogButtonY);
    film.Play(2.0);
    if (!film.Save()) return false;
    // Its closing is the first film's; the notice goes unfilmed.
    APlatform.Click(*Form1, kRightmostDialogButtonX, kDialogButtonY);
    APlatform.MouseMove(*Form1, kRestX, kRestY);
    APlatform.Advance(0.6);
  }
  {
    // Every button kind at once, in the order the row makes them.
    TFilm film(APlatform, ADir, "motion-twelve-buttons");
    film.Play(0.4);
    TovikMessageDlg(u"Todos os doze botões numa só fileira.", mtCustom, TMsgDlgButtons(0x0FFF));
    film.Play(2.2);
    film.Press(kRightmostDialogButtonX, kDialogButtonY);
    film.Play(1.0);
    if (!film.Save()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool stillsOnly = argc == 3 && std::string(argv[2]) == "--stills";
  if (argc != 2 && !stillsOnly) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [--stills]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  try {
    ui::headless::THeadlessPlatform platform;
    ui::paint::Install();  // labels size themselves to their text
    ui::Application().CreateForm(Form1);
    Form1->Show();
    ok = Stills(platform, dir) && (stillsOnly || Motion(platform, dir));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshots: %s\n", e.what());
    ok = false;
  }
  ui::paint::Shutdown();
  return ok ? 0 : 1;
}
