// Costs of the layer and the dialog without drawing: parsing the icons,
// laying out a full button strip, and one dialog's whole life on the
// virtual clock. The memory run opens, answers and disposes 10,000 dialogs
// one after the other and reports the resident set before and after.
//
//   dialog_bench                  Google Benchmark timings
//   dialog_bench --memory[=N]     the memory run (N dialogs, default 10000)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/PathData.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"

using namespace ui;
using namespace Tovik::Fmx::Dialogs;

namespace {

void BM_ParseFiveIcons(benchmark::State& AState) {
  for (auto _ : AState) {
    for (int t = 0; t < kDialogTypeCount; ++t) {
      TPathData path(IconPathData(static_cast<TMsgDlgType>(t)));
      benchmark::DoNotOptimize(path.GetBounds());
    }
  }
}
BENCHMARK(BM_ParseFiveIcons);

// Twelve buttons made as a dialog makes them: each step lays the strip out.
void BM_LayoutTwelveButtonStrip(benchmark::State& AState) {
  for (auto _ : AState) {
    TLayout strip(nullptr);
    strip.SetSize(260, 50);
    const float w = 260.0f / 12 - 5;
    for (int i = 0; i < 12; ++i) {
      auto* b = new TRectangle(&strip);
      b->SetParent(&strip);
      b->SetAlign(TAlignLayout::Right);
      b->SetWidth(w);
      b->SetHeight(50);
      b->SetMargins({0, 0, 5, 0});
    }
    benchmark::DoNotOptimize(strip.Children().back());
  }
}
BENCHMARK(BM_LayoutTwelveButtonStrip);

struct TWindow {
  headless::THeadlessPlatform Host;
  TForm* Form;
  TWindow() : Form(new TForm(nullptr)) {
    Application().AdoptForm(Form);
    Form->SetClientSize(343, 552);
    Form->Show();
  }
};

// One dialog from the call to its disposal: open 0.5 s, click OK, 0.5 s.
void OneDialog(TWindow& AWindow) {
  int answers = 0;
  TovikMessageDlg(u"Atenção!\r\nAproveite agora !!", mtWarning, {mbOK},
                  [&answers](TModalResult) { ++answers; });
  AWindow.Host.Advance(0.5);
  AWindow.Host.Click(*AWindow.Form, 171, 426);
  AWindow.Host.Advance(0.55);
  if (answers != 1 || LiveDialogCount() != 0) std::abort();
}

void BM_DialogWholeLife(benchmark::State& AState) {
  TWindow window;
  for (auto _ : AState) OneDialog(window);
}
BENCHMARK(BM_DialogWholeLife)->Unit(benchmark::kMicrosecond);

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

int MemoryRun(int ACount) {
  TWindow window;
  for (int i = 0; i < 100; ++i) OneDialog(window);  // warm caches and allocator
  const long before = ResidentKiB();
  for (int i = 0; i < ACount; ++i) OneDialog(window);
  const long after = ResidentKiB();
  std::printf("dialogs: %d  resident before: %ld KiB  after: %ld KiB  growth: %ld KiB\n", ACount,
              before, after, after - before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--memory", 8) == 0)
      return MemoryRun(argv[i][8] == '=' ? std::atoi(argv[i] + 9) : 10000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
