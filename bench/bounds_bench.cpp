// Costs that must not grow with what a program hands the layer: a dialog's
// message of any length, path data of any size on a growing path element.
// In the headless host, painted into RGB24 pixels as the SDL host paints.
//
//   bounds_bench                         Google Benchmark timings
//   bounds_bench --memory[=BYTES]        resident memory of a path's growth
//                                        (default 4 MB of walk data)
//   bounds_bench --callgrind=WHAT        one case, callgrind collecting only
//                                        the painting it names:
//     message:KIND:LENGTH  the opening of a dialog with that message (its
//                          text is laid out in the frame the card first shows)
//     measure:KIND:LENGTH  measuring that message at the message width
//     path:KIND:BYTES[:N]  the last (or the N-th) frame of a path
//                          element's growth; every frame has a new size
//   bounds_bench --trace=WHAT            each frame of a path's growth or a
//                                        message's opening, with its CPU time
//   valgrind --tool=callgrind --collect-atstart=no bench/bounds_bench --callgrind=message:unbroken:10000000
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSurface.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

using namespace ui;
using namespace Tovik::Fmx::Dialogs;

namespace {

constexpr double kFrame = 1.0 / 60;

// ---------------------------------------------------------------- inputs

std::u16string Repeat(std::u16string_view APiece, std::size_t ALength) {
  std::u16string text;
  text.reserve(ALength + APiece.size());
  while (text.size() < ALength) text += APiece;
  text.resize(ALength);
  return text;
}

std::u16string CrLfRuns(std::size_t ALength) {
  std::u16string text;
  text.reserve(ALength + 16);
  for (int n = 0; text.size() < ALength; ++n) {
    text += u"Linha ";
    text += static_cast<char16_t>(u'0' + n % 10);
    for (int i = 0; i <= n % 5; ++i) text += u"\r\n";
  }
  text.resize(ALength);
  return text;
}

struct TMessageKind {
  const char* Name;
  std::u16string (*Make)(std::size_t);
};
// The four kinds of long message, then three that never break a line.
const TMessageKind kMessages[] = {
    {"words", [](std::size_t n) { return Repeat(u"Sua mensagem foi enviada com sucesso, voçê vai perder essa oportunidade? ", n); }},
    {"unbroken", [](std::size_t n) { return Repeat(u"QmFzZTY0IGJsb2IrL3dpdGhvdXQ9c3BhY2Vz", n); }},
    {"crlf", CrLfRuns},
    {"marks", [](std::size_t n) { return Repeat(u"c\u0327a\u0303o e\u0301\u0302\u0323 u\u0308\u0301 n\u0303a\u0300\u0301\u0302\u0303\u0304 ", n); }},
    {"blanks", [](std::size_t n) { return u"Ol\u00E1" + Repeat(u" ", n); }},
    {"zero-width", [](std::size_t n) { return u"Ol\u00E1" + Repeat(u"\u200B", n); }},
    {"cluster", [](std::size_t n) { return u"a" + Repeat(u"\u0301", n); }},
};

// Path data of about ABytes: "walk" a random walk of small relative steps
// (about 4.4 bytes a point, as machine-written data is); "outline" a wavy
// closed curve of quadratic segments; "scribble" absolute points all over,
// every segment crossing the shape.
std::string PathData(const std::string& AKind, std::size_t ABytes) {
  std::string d = "M480 480";
  std::mt19937 random(7);
  char piece[64];
  if (AKind == "walk") {
    d += "l";
    std::uniform_int_distribution<int> step(-9, 9);
    while (d.size() < ABytes) {
      std::snprintf(piece, sizeof piece, "%d %d ", step(random), step(random));
      d += piece;
    }
  } else if (AKind == "outline") {
    const std::size_t count = std::max<std::size_t>(8, ABytes / 14);
    for (std::size_t i = 0; d.size() < ABytes; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(count);
      const double r = 400 + 40 * std::sin(a * 97);
      std::snprintf(piece, sizeof piece, "Q%.0f %.0f %.0f %.0f", 480 + (r + 20) * std::cos(a + 0.001),
                    480 + (r + 20) * std::sin(a + 0.001), 480 + r * std::cos(a), 480 + r * std::sin(a));
      d += piece;
    }
  } else {
    std::uniform_int_distribution<int> coordinate(0, 960);
    d += "L";
    while (d.size() < ABytes) {
      std::snprintf(piece, sizeof piece, "%d %d ", coordinate(random), coordinate(random));
      d += piece;
    }
  }
  d += "Z";
  return d;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// CPU time of this thread: the machines these run on are shared, and a
// frame's wall time there says more about the neighbours than the frame.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// ---------------------------------------------------------------- a window

// A 343 x 552 window (the demo's size) in the headless host.
class TWindow {
 public:
  explicit TWindow(float AScale = 1) : Form(new TForm(nullptr)) {
    paint::Install();
    Application().AdoptForm(Form);
    Form->SetClientSize(343, 552);
    Form->SetFill(0xFFEDF0F0);
    Form->Show();
    Surface = std::make_unique<bench::TSurface>(*Form, AScale);
    Surface->PaintAll();
  }
  ~TWindow() {
    ShutdownDialogs();
    delete Form;
  }

  // Ticks frame by frame for ASeconds, painting each frame's dirty area;
  // AFrame sees each painting frame's milliseconds.
  template <class F>
  void Run(double ASeconds, F AFrame) {
    const double start = Host.Now();
    for (;;) {
      const double t0 = ThreadMs();
      if (Surface->PaintDirty()) AFrame(ThreadMs() - t0);
      if (Host.Now() - start >= ASeconds - 1e-9) break;
      Host.Tick(std::min(kFrame, start + ASeconds - Host.Now()));
    }
  }

  headless::THeadlessPlatform Host;
  TForm* Form;
  std::unique_ptr<bench::TSurface> Surface;
};

// A message the painter has not laid out before, in this case or any
// other: its first three units spell a count no text had.
void Vary(std::u16string& AText) {
  static int count = 0;
  int n = count++;
  for (std::size_t i = 0; i < 3 && i < AText.size(); ++i, n /= 26)
    AText[i] = static_cast<char16_t>(u'A' + n % 26);
}

// ---------------------------------------------------------------- messages

// A dialog opening with the message: every frame of its 0.5 s opening
// painted as the host paints it. worst_frame_ms is the longest frame seen
// (the first, which lays the text out), frame_ms the mean.
void BM_MessageOpening(benchmark::State& AState) {
  const TMessageKind& kind = kMessages[AState.range(0)];
  std::u16string text = kind.Make(static_cast<std::size_t>(AState.range(1)));
  TWindow window;
  double worst = 0, total = 0;
  long long frames = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    Vary(text);
    TovikMessageDlg(text, mtInformation, {mbOK}, {});
    AState.ResumeTiming();
    window.Run(0.5, [&](double AMs) {
      worst = std::max(worst, AMs);
      total += AMs;
      ++frames;
    });
    AState.PauseTiming();
    ShutdownDialogs();
    while (!window.Form->Children().empty()) delete window.Form->Children().back();
    window.Surface->PaintAll();
    AState.ResumeTiming();
  }
  AState.counters["worst_frame_ms"] = worst;
  AState.counters["frame_ms"] = frames ? total / static_cast<double>(frames) : 0;
  AState.SetLabel(kind.Name);
}
BENCHMARK(BM_MessageOpening)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1'000, 10'000, 100'000, 1'000'000, 10'000'000}})
    ->ArgNames({"kind", "length"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

TTextSettings MessageSettings() {
  TLabel label(nullptr);
  label.SetFontSize(15);
  label.SetHorzTextAlign(TTextAlign::Center);
  label.SetVertTextAlign(TTextAlign::Leading);
  label.SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
  return label.ResolvedTextSettings();
}

// Measuring the message at the message width, as an auto-sized label does.
void BM_MeasureMessage(benchmark::State& AState) {
  const TMessageKind& kind = kMessages[AState.range(0)];
  std::u16string text = kind.Make(static_cast<std::size_t>(AState.range(1)));
  TWindow window;
  const auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  const TTextSettings settings = MessageSettings();
  for (auto _ : AState) {
    AState.PauseTiming();
    Vary(text);
    AState.ResumeTiming();
    benchmark::DoNotOptimize(service->MeasureText(text, settings, 240));
  }
  AState.SetLabel(kind.Name);
}
BENCHMARK(BM_MeasureMessage)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1'000, 10'000, 100'000, 1'000'000, 10'000'000}})
    ->ArgNames({"kind", "length"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- paths

const char* const kPathKinds[] = {"walk", "outline", "scribble"};

// A path element that grows as a dialog's icon does: 0 to 110 units over
// 0.5 s, exponential ease-in, filled and outlined.
struct TGrowingPath {
  explicit TGrowingPath(TWindow& AWindow) {
    Path = new TPath(AWindow.Form);
    Path->SetParent(AWindow.Form);
    Path->SetAlign(TAlignLayout::Center);
    Path->SetSize(110, 110);
    Path->SetFillColor(0xFF17A2B8);
    for (const char* property : {"Height", "Width"}) {
      auto* growth = new TFloatAnimation(Path);
      growth->SetParent(Path);
      growth->SetPropertyName(property);
      growth->SetStartValue(0);
      growth->SetStopValue(110);
      growth->SetDuration(0.5f);
      growth->SetAnimationType(TAnimationType::In);
      growth->SetInterpolation(TInterpolationType::Exponential);
      Growth.push_back(growth);
    }
  }
  void Start() {
    for (TFloatAnimation* g : Growth) g->Start();
  }
  TPath* Path;
  std::vector<TFloatAnimation*> Growth;
};

// Every frame of the growth. Each iteration sets the data afresh (a new
// path: nothing of it is cached); worst_frame_ms is the longest frame.
void BM_PathGrowth(benchmark::State& AState) {
  const std::string kind = kPathKinds[AState.range(0)];
  std::string data = PathData(kind, static_cast<std::size_t>(AState.range(1)));
  TWindow window;
  TGrowingPath element(window);
  double worst = 0, total = 0;
  long long frames = 0;
  int iteration = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    data[1] = static_cast<char>('1' + iteration++ % 9);  // a new start point
    element.Path->SetData(data);
    AState.ResumeTiming();
    element.Start();
    window.Run(0.5, [&](double AMs) {
      worst = std::max(worst, AMs);
      total += AMs;
      ++frames;
    });
  }
  AState.counters["worst_frame_ms"] = worst;
  AState.counters["frame_ms"] = frames ? total / static_cast<double>(frames) : 0;
  AState.counters["points"] = static_cast<double>(element.Path->Data().Points().size());
  AState.SetLabel(kind);
}
BENCHMARK(BM_PathGrowth)
    ->ArgsProduct({{0, 1, 2}, {1'000, 10'000, 100'000, 1'000'000, 4'000'000}})
    ->ArgNames({"kind", "bytes"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int MemoryRun(std::size_t ABytes) {
  TWindow window;
  TGrowingPath element(window);
  const std::string data = PathData("walk", ABytes);
  const long before = ResidentKiB();
  element.Path->SetData(data);
  const long parsed = ResidentKiB();
  long peak = parsed;
  element.Start();
  window.Run(0.5, [&](double) { peak = std::max(peak, ResidentKiB()); });
  const long after = ResidentKiB();
  std::printf("path of %zu bytes, %zu points: resident before %ld KiB, parsed %ld KiB, "
              "during growth at most %ld KiB, after %ld KiB: growth %+ld KiB (%+ld KiB past parsing)\n",
              data.size(), element.Path->Data().Points().size(), before, parsed, peak, after,
              peak - before, peak - parsed);
  return 0;
}

// --callgrind=WHAT: see the top of the file.
// With ATrace each frame's CPU time is printed instead.
int CallgrindRun(const std::string& AWhat, bool ATrace) {
  const std::size_t first = AWhat.find(':'), second = AWhat.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos) {
    std::fprintf(stderr, "bounds_bench: --callgrind=message|measure|path:KIND:SIZE\n");
    return 2;
  }
  const std::string what = AWhat.substr(0, first);
  const std::string kind = AWhat.substr(first + 1, second - first - 1);
  const auto size = static_cast<std::size_t>(std::atoll(AWhat.c_str() + second + 1));
  TWindow window;
  if (ATrace && what == "path") {
    TGrowingPath element(window);
    element.Path->SetData(PathData(kind, size));
    element.Start();
    window.Run(0.5, [&](double AMs) {
      std::printf("%7.3f s  %6.2f x %6.2f units  %8.2f ms\n", window.Host.Now(), element.Path->Width(),
                  element.Path->Height(), AMs);
    });
    return 0;
  }
  if (what == "path") {
    // path:KIND:BYTES[:N]: the N-th frame (from 0; the last by default).
    const std::size_t third = AWhat.find(':', second + 1);
    const int wanted = third == std::string::npos ? -1 : std::atoi(AWhat.c_str() + third + 1);
    TGrowingPath element(window);
    element.Path->SetData(PathData(kind, size));
    element.Start();
    const double start = window.Host.Now();
    for (int frame = 0;; ++frame) {
      const bool last = window.Host.Now() - start >= 0.5 - 1e-9;
      const bool collect = frame == wanted || (wanted < 0 && last);
      if (collect) CALLGRIND_TOGGLE_COLLECT;
      window.Surface->PaintDirty();
      if (collect) {
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("frame %d of the growth, %.2f units: %zu points\n", frame, element.Path->Width(),
                    element.Path->Data().Points().size());
      }
      if (last) break;
      window.Host.Tick(std::min(kFrame, start + 0.5 - window.Host.Now()));
    }
    return 0;
  }
  for (const TMessageKind& k : kMessages) {
    if (kind != k.Name) continue;
    const std::u16string text = k.Make(size);
    if (what == "measure") {
      const auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
      CALLGRIND_TOGGLE_COLLECT;
      const TSizeF measured = service->MeasureText(text, MessageSettings(), 240);
      CALLGRIND_TOGGLE_COLLECT;
      std::printf("measured %zu units of %s: %.1f x %.1f\n", size, k.Name, measured.Width, measured.Height);
      return 0;
    }
    // A first dialog warms the fonts, as in a program that has shown one.
    TovikMessageDlg(u"Aquecendo", mtInformation, {mbOK}, {});
    window.Run(0.5, [](double) {});
    ShutdownDialogs();
    while (!window.Form->Children().empty()) delete window.Form->Children().back();
    window.Surface->PaintAll();
    TovikMessageDlg(text, mtInformation, {mbOK}, {});
    if (ATrace) {
      window.Run(0.5, [&](double AMs) { std::printf("%7.3f s  %8.2f ms\n", window.Host.Now(), AMs); });
      return 0;
    }
    // The whole opening; the text is laid out in the frame the panel
    // layer first shows (0.2 s), the other frames composite it.
    int frames = 0;
    const double start = window.Host.Now();
    for (;;) {
      CALLGRIND_TOGGLE_COLLECT;
      frames += window.Surface->PaintDirty();
      CALLGRIND_TOGGLE_COLLECT;
      if (window.Host.Now() - start >= 0.5 - 1e-9) break;
      window.Host.Tick(std::min(kFrame, start + 0.5 - window.Host.Now()));
    }
    std::printf("opening of a dialog with %zu units of %s: %d frames\n", size, k.Name, frames);
    return 0;
  }
  std::fprintf(stderr, "bounds_bench: no such kind: %s\n", kind.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    int rc = -1;
    if (std::strncmp(argv[i], "--memory", 8) == 0)
      rc = MemoryRun(argv[i][8] == '=' ? static_cast<std::size_t>(std::atoll(argv[i] + 9)) : 4'000'000);
    else if (std::strncmp(argv[i], "--callgrind=", 12) == 0)
      rc = CallgrindRun(argv[i] + 12, false);
    else if (std::strncmp(argv[i], "--trace=", 8) == 0)
      rc = CallgrindRun(argv[i] + 8, true);
    if (rc >= 0) {
      paint::Shutdown();
      return rc;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  paint::Shutdown();
  return 0;
}
