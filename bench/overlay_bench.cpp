// What the overlay host costs a program's frame, on a virtual clock at 60
// frames a second in a 1920 x 1080 window (1x, and 2x: 3840 x 2160 device
// pixels):
//   BM_FrameWithoutDialog      Frame() and Paint() with nothing shown
//   BM_Opening/<scale>         one 0.5 s opening, frame by frame: the CPU of
//                              Frame() and Paint() (painting, and the pixels
//                              turned into bytes R, G, B, A) and the bytes
//                              handed out as changed, mean and largest, beside
//                              the card's own pixels
//   BM_FrameDialogOpen         Frame() and Paint() with a dialog fully open
//   BM_FollowUpOpening         the follow-up opening over a fading dialog
//                              (two translucent covers: the whole window goes
//                              out as pixels)
// Counters: frame_us_mean / frame_us_max (the CPU time of one frame on the
// calling thread: a loaded machine's preemption is not in it; wall_us_max
// is the longest by the wall clock), bytes_mean /
// bytes_max (changed bytes handed out in a frame), card_bytes (280 x 400
// units as device pixels, 4 bytes each), cover_bytes (0: the backdrop is
// always one fill), paints (frames that painted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/embed/Overlay.h"

using namespace Tovik::Fmx::Dialogs;
using ui::embed::TOverlay;
using ui::embed::TOverlayFrame;

namespace {

double GNow = 0;
double Clock() { return GNow; }
constexpr double kFrame = 1.0 / 60;

// One program window with its overlay.
struct TProgram {
  TOverlay Overlay{&Clock};
  explicit TProgram(float AScale) { Overlay.SetSize(1920, 1080, AScale); }
  // One frame of the program's loop: time in, the overlay's frame.
  const TOverlayFrame& Frame() {
    GNow += kFrame;
    Overlay.Frame();
    return Overlay.Paint();
  }
  void Frames(double ASeconds) {
    for (double t = 0; t < ASeconds - 1e-9; t += kFrame) Frame();
  }
  void Ask(TCloseDialogProc AProc = {}) {
    TovikMessageDlg(u"Sair do jogo?", mtConfirmation, {mbYes, mbNo}, std::move(AProc));
  }
  // "Sim" of a card centred in 1920 x 1080 units.
  void AnswerAndClose() {
    Overlay.PointerDown(ui::TMouseButton::Left, 1022, 690);
    Overlay.PointerUp(ui::TMouseButton::Left, 1022, 690);
    Frames(0.6);
  }
};

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct TFrameFigures {
  double SumUs = 0, MaxUs = 0, MaxWallUs = 0, SumBytes = 0, MaxBytes = 0, CoverBytes = 0;
  int Frames = 0;
  void Add(double AUs, double AWallUs, double ABytes) {
    SumUs += AUs;
    MaxUs = std::max(MaxUs, AUs);
    MaxWallUs = std::max(MaxWallUs, AWallUs);
    SumBytes += ABytes;
    MaxBytes = std::max(MaxBytes, ABytes);
    ++Frames;
  }
  void Report(benchmark::State& AState, float AScale) const {
    AState.counters["frame_us_mean"] = SumUs / Frames;
    AState.counters["frame_us_max"] = MaxUs;
    AState.counters["wall_us_max"] = MaxWallUs;
    AState.counters["bytes_mean"] = SumBytes / Frames;
    AState.counters["bytes_max"] = MaxBytes;
    AState.counters["card_bytes"] = 280.0 * AScale * 400.0 * AScale * 4;
    AState.counters["cover_bytes"] = CoverBytes;
  }
};

// The frames of one 0.5 s opening, each timed on its own.
template <class F>
void TimedFrames(TProgram& AProgram, double ASeconds, TFrameFigures& AFigures, F&& AOnFrame) {
  for (double t = 0; t < ASeconds - 1e-9; t += kFrame) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuUs();
    const TOverlayFrame& f = AProgram.Frame();
    const double cpuUs = ThreadCpuUs() - cpu;
    const auto end = std::chrono::steady_clock::now();
    const double wallUs = std::chrono::duration<double, std::micro>(end - start).count();
    AFigures.Add(cpuUs, wallUs, static_cast<double>(f.Changed.Width()) * f.Changed.Height() * 4);
    AOnFrame(f);
  }
}

void BM_FrameWithoutDialog(benchmark::State& AState) {
  TProgram program(1);
  program.Frames(0.1);
  for (auto _ : AState) benchmark::DoNotOptimize(program.Frame());
  AState.counters["paints"] = static_cast<double>(program.Overlay.Stats().Paints);
}
BENCHMARK(BM_FrameWithoutDialog);

void BM_Opening(benchmark::State& AState) {
  const float scale = static_cast<float>(AState.range(0));
  TProgram program(scale);
  // The first dialog's fonts and masks, once.
  program.Ask();
  program.Frames(0.5);
  program.AnswerAndClose();
  TFrameFigures figures;
  for (auto _ : AState) {
    program.Ask();
    TimedFrames(program, 0.5, figures, [](const TOverlayFrame&) {});
    AState.PauseTiming();
    program.AnswerAndClose();
    AState.ResumeTiming();
  }
  figures.Report(AState, scale);
}
BENCHMARK(BM_Opening)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameDialogOpen(benchmark::State& AState) {
  TProgram program(1);
  program.Ask();
  program.Frames(0.6);
  const auto before = program.Overlay.Stats();
  double bytes = 0;
  for (auto _ : AState) {
    const TOverlayFrame& f = program.Frame();
    bytes += static_cast<double>(f.Changed.Width()) * f.Changed.Height() * 4;
  }
  AState.counters["bytes_total"] = bytes;
  AState.counters["paints"] = static_cast<double>(program.Overlay.Stats().Paints - before.Paints);
}
BENCHMARK(BM_FrameDialogOpen);

void BM_FollowUpOpening(benchmark::State& AState) {
  TProgram program(1);
  TFrameFigures figures;
  for (auto _ : AState) {
    AState.PauseTiming();
    program.Ask([](TModalResult) {
      TovikMessageDlg(u"Tem certeza?", mtWarning, {mbOK}, [](TModalResult) {});
    });
    program.Frames(0.5);
    program.Overlay.PointerDown(ui::TMouseButton::Left, 1022, 690);
    program.Overlay.PointerUp(ui::TMouseButton::Left, 1022, 690);
    AState.ResumeTiming();
    TimedFrames(program, 0.5, figures, [](const TOverlayFrame&) {});
    AState.PauseTiming();
    program.Overlay.PointerDown(ui::TMouseButton::Left, 960, 690);  // the follow-up's "OK"
    program.Overlay.PointerUp(ui::TMouseButton::Left, 960, 690);
    program.Frames(0.6);
    AState.ResumeTiming();
  }
  figures.Report(AState, 1);
}
BENCHMARK(BM_FollowUpOpening)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
