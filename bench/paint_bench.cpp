// Cost of painting the demo's window with its message dialog: the real
// main window (View::Main::TForm1) and the real dialog (TovikMessageDlg,
// the three-button "Custom" scenario) in the headless host, painted by the
// painter into RGB24 pixels as the SDL host paints its window surface.
//
//   paint_bench                    Google Benchmark timings
//   paint_bench --callgrind=WHAT [--size=WxH] [--scale=S]
//                                  runs one case with callgrind collecting
//                                  only the painting it names:
//     frame035  the frame of t = 0.35 s of the opening (the icon has just
//               changed size), painted as the host paints it: the dirty area
//     open      one whole frame of the fully open dialog, the first after
//               its opening
//     open-again  another whole frame of it, after that one
//     opening   every frame of the 0.5 s opening, dirty areas only; divide
//               the total by the frame count it prints
//   valgrind --tool=callgrind --collect-atstart=no bench/paint_bench --callgrind=frame035
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSurface.h"
#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

using namespace ui;
using namespace Tovik::Fmx::Dialogs;

namespace {

constexpr double kFrame = 1.0 / 60;

// The demo's window in the headless host, with a window surface of its own.
class TDemoWindow {
 public:
  TDemoWindow(float AWidth, float AHeight, float AScale) {
    paint::Install();
    Application().CreateForm(FForm);
    FForm->SetClientSize(AWidth, AHeight);
    FForm->Show();
    FSurface = std::make_unique<bench::TSurface>(*FForm, AScale);
    PaintAll();
  }

  View::Main::TForm1& Form() { return *FForm; }
  headless::THeadlessPlatform& Host() { return FHost; }
  const std::vector<std::uint32_t>& Pixels() const { return FSurface->Pixels(); }

  void PaintAll() { FSurface->PaintAll(); }
  bool PaintDirty() { return FSurface->PaintDirty(); }

  // The demo's "Custom" scenario without its follow-up: Sim, Não, Cancelar.
  static void OpenDialog() {
    TovikMessageDlg(u"voçê vai perder essa oportunidade?", mtCustom, {mbYes, mbNo, mbCancel},
                    [](TModalResult) {});
  }

  // Presses the rightmost button and lets the closing run out.
  void AnswerDialog() {
    const float left = (FForm->ClientWidth() - 280) / 2, top = (FForm->ClientHeight() - 400) / 2;
    FHost.Click(*FForm, left + 250, top + 350);
    FHost.Advance(0.6);
    PaintDirty();
    if (LiveDialogCount() != 0) {
      std::fprintf(stderr, "paint_bench: the dialog did not close\n");
      std::abort();
    }
  }

  // Ticks frame by frame until ASeconds of the opening have passed,
  // painting each frame's dirty area.
  void RunTo(double AStart, double ASeconds) {
    while (FHost.Now() - AStart < ASeconds - 1e-9) {
      FHost.Tick(std::min(kFrame, AStart + ASeconds - FHost.Now()));
      PaintDirty();
    }
  }

 private:
  headless::THeadlessPlatform FHost;
  View::Main::TForm1* FForm = nullptr;
  std::unique_ptr<bench::TSurface> FSurface;
};

struct TSize {
  float Width, Height;
};
constexpr TSize kSizes[] = {{343, 552}, {1920, 1080}};

std::string CaseLabel(const benchmark::State& AState) {
  const TSize s = kSizes[AState.range(0)];
  return std::to_string(static_cast<int>(s.Width)) + "x" + std::to_string(static_cast<int>(s.Height)) +
         " @" + std::to_string(AState.range(1)) + "x";
}

// One whole frame of the dialog at a moment of its opening, repainted
// (range 2: 350 = t 0.35 s, 500 = fully open). The state stands still, so
// this is the cost of a frame whose icon size the painter has seen before.
void BM_DialogFrame(benchmark::State& AState) {
  const TSize size = kSizes[AState.range(0)];
  TDemoWindow window(size.Width, size.Height, static_cast<float>(AState.range(1)));
  const double start = window.Host().Now();
  TDemoWindow::OpenDialog();
  window.PaintDirty();
  window.RunTo(start, static_cast<double>(AState.range(2)) / 1000);
  window.PaintAll();
  for (auto _ : AState) {
    window.PaintAll();
    benchmark::DoNotOptimize(window.Pixels().data());
  }
  AState.SetLabel(CaseLabel(AState) + (AState.range(2) >= 500 ? " open" : " t=0.35s"));
  window.AnswerDialog();
}
BENCHMARK(BM_DialogFrame)
    ->ArgsProduct({{0, 1}, {1, 2}, {350, 500}})
    ->ArgNames({"size", "scale", "ms"})
    ->Unit(benchmark::kMicrosecond);

// The whole 0.5 s opening frame by frame, each frame painting only what the
// form reports dirty: the work of the painter while a dialog opens. The
// time is per opening; paint_us_per_frame counts the painting alone.
void BM_Opening(benchmark::State& AState) {
  const TSize size = kSizes[AState.range(0)];
  TDemoWindow window(size.Width, size.Height, static_cast<float>(AState.range(1)));
  // The first opening lays the dialog's texts out; later ones reuse them.
  TDemoWindow::OpenDialog();
  window.RunTo(window.Host().Now(), 0.5);
  window.AnswerDialog();
  long long frames = 0;
  double paintSeconds = 0;
  for (auto _ : AState) {
    const double start = window.Host().Now();
    auto t0 = std::chrono::steady_clock::now();
    TDemoWindow::OpenDialog();
    frames += window.PaintDirty();
    while (window.Host().Now() - start < 0.5 - 1e-9) {
      window.Host().Tick(std::min(kFrame, start + 0.5 - window.Host().Now()));
      frames += window.PaintDirty();
    }
    paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    AState.PauseTiming();
    window.AnswerDialog();
    AState.ResumeTiming();
  }
  AState.counters["frames"] = benchmark::Counter(static_cast<double>(frames),
                                                 benchmark::Counter::kAvgIterations);
  AState.counters["us_per_frame"] = frames ? paintSeconds * 1e6 / static_cast<double>(frames) : 0;
  AState.SetLabel(CaseLabel(AState));
}
BENCHMARK(BM_Opening)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"size", "scale"})
    ->Unit(benchmark::kMillisecond);

// Building a dialog, the call alone (no frame painted), with the painter's
// text service measuring: range 0 is the demo's dialog as ever; 1 the same
// in English; 2 twelve English buttons, whose captions are fitted; 3 the
// English dialog with a heading. Texts the engine has laid out before come
// from its cache, as from the second dialog of a program on.
void BM_BuildDialog(benchmark::State& AState) {
  TDemoWindow window(343, 552, 1);
  const long which = AState.range(0);
  DialogOptions().Language = which == 0 ? TDialogLanguage::Portuguese : TDialogLanguage::English;
  auto open = [which] {
    if (which == 2)
      TovikMessageDlg(u"voçê vai perder essa oportunidade?", mtCustom, TMsgDlgButtons(0x0FFF));
    else if (which == 3)
      TovikMessageDlg(u"voçê vai perder essa oportunidade?", mtCustom, {mbYes, mbNo, mbCancel},
                      {.Heading = u"Save the changes?"});
    else
      TDemoWindow::OpenDialog();
  };
  for (auto _ : AState) {
    open();
    AState.PauseTiming();
    window.Host().Advance(0.5);
    window.AnswerDialog();
    AState.ResumeTiming();
  }
  DialogOptions() = {};
  const char* labels[] = {"as ever", "English", "twelve fitted", "heading"};
  AState.SetLabel(labels[which]);
}
BENCHMARK(BM_BuildDialog)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The very first frame of the window: fonts found, every text laid out.
void BM_FirstFrame(benchmark::State& AState) {
  for (auto _ : AState) {
    AState.PauseTiming();
    paint::Shutdown();
    paint::Install();
    {
      headless::THeadlessPlatform host;
      View::Main::TForm1* form = nullptr;
      Application().CreateForm(form);
      form->Show();
      std::vector<std::uint32_t> pixels(343 * 552);
      AState.ResumeTiming();
      paint::PaintForm(*form, pixels.data(), 343, 552, 343 * 4, 1, paint::TPixelFormat::RGB24);
      AState.PauseTiming();
    }
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// --callgrind=WHAT: see the top of the file.
int CallgrindRun(const std::string& AWhat, TSize ASize, float AScale) {
  TDemoWindow window(ASize.Width, ASize.Height, AScale);
  // A first opening warms the fonts and the texts' layouts, as a window
  // that has shown a dialog before.
  TDemoWindow::OpenDialog();
  window.RunTo(window.Host().Now(), 0.5);
  window.AnswerDialog();

  const double start = window.Host().Now();
  TDemoWindow::OpenDialog();
  window.PaintDirty();
  if (AWhat == "frame035") {
    window.RunTo(start, 0.35 - kFrame);
    window.Host().Tick(start + 0.35 - window.Host().Now());
    const TRectF dirty = window.Form().DirtyRect();
    CALLGRIND_TOGGLE_COLLECT;
    window.PaintDirty();
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("frame at t=0.35 s: dirty area %.1f,%.1f - %.1f,%.1f\n", dirty.Left, dirty.Top,
                dirty.Right, dirty.Bottom);
  } else if (AWhat == "open" || AWhat == "open-again") {
    window.RunTo(start, 0.55);
    if (AWhat == "open-again") window.PaintAll();
    CALLGRIND_TOGGLE_COLLECT;
    window.PaintAll();
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("one whole frame of the open dialog\n");
  } else if (AWhat == "opening") {
    int frames = 1;  // the frame painted right after the call
    CALLGRIND_TOGGLE_COLLECT;
    while (window.Host().Now() - start < 0.5 - 1e-9) {
      CALLGRIND_TOGGLE_COLLECT;
      window.Host().Tick(std::min(kFrame, start + 0.5 - window.Host().Now()));
      CALLGRIND_TOGGLE_COLLECT;
      frames += window.PaintDirty();
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("opening: %d frames painted after the first (divide the total by %d)\n", frames - 1,
                frames - 1);
  } else {
    std::fprintf(stderr, "paint_bench: --callgrind=frame035|open|open-again|opening\n");
    return 2;
  }
  window.AnswerDialog();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string callgrind;
  TSize size = kSizes[0];
  float scale = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--callgrind=", 12) == 0) callgrind = argv[i] + 12;
    else if (std::strncmp(argv[i], "--scale=", 8) == 0) scale = static_cast<float>(std::atof(argv[i] + 8));
    else if (std::strncmp(argv[i], "--size=", 7) == 0)
      std::sscanf(argv[i] + 7, "%fx%f", &size.Width, &size.Height);
  }
  int rc = 0;
  if (!callgrind.empty()) {
    rc = CallgrindRun(callgrind, size, scale);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  paint::Shutdown();
  return rc;
}
