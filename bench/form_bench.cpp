// Cost of a form against its shape: nested layouts up to the deepest a
// description may nest (kMaxFormNesting, 256), and one container with up to
// 100,000 children. Each phase is timed on its own:
//   Read    ReadForm into a new form, its layout included
//   Resize  the window resized, so that every level is laid out again
//   Paint   the whole window painted by the painter (RGB24, 343 x 552, 1x)
//   Free    the form destroyed with everything in it
// The time of one form should grow with its elements, not with how deeply
// they nest: time per element stays flat along each row of a table.
//
//   form_bench                      every case
//   form_bench --benchmark_filter=Nested
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/core/FormShapes.h"
#include "ui/core/FormLoader.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

using namespace ui;

namespace {

class TBenchForm : public TForm {
 public:
  TBenchForm() : TForm(nullptr) {}
};

const TFormBindings& Bindings() {
  static const TFormBindings bindings("TBenchForm");
  return bindings;
}

constexpr std::string_view kForm = "object Bench: TBenchForm";
constexpr std::string_view kFill = "Fill.Color = xFF479EE4\n";

// ADepth levels: layouts each filling its parent but a unit at the top,
// and a filled rectangle at the bottom, level ADepth.
std::string Nested(int ADepth) { return test::NestedLayouts(kForm, ADepth - 1, kFill); }

// ACount filled two-unit strips stacked at the top of one layout, described
// in the reverse of their order on screen.
std::string Siblings(int ACount) { return test::StackedSiblings(kForm, ACount, kFill); }

std::string Describe(bool ANested, int AN) { return ANested ? Nested(AN) : Siblings(AN); }

std::unique_ptr<TBenchForm> Read(const std::string& AText) {
  auto form = std::make_unique<TBenchForm>();
  ReadForm(*form, AText, Bindings(), "bench.fmx");
  return form;
}

void Count(benchmark::State& AState, int AElements) {
  AState.counters["elements"] = AElements;
  AState.counters["per_element"] = benchmark::Counter(
      static_cast<double>(AElements), benchmark::Counter::kIsIterationInvariantRate |
                                          benchmark::Counter::kInvert);
}

void BM_Read(benchmark::State& AState, bool ANested) {
  headless::THeadlessPlatform host;
  const int n = static_cast<int>(AState.range(0));
  const std::string text = Describe(ANested, n);
  for (auto _ : AState) {
    auto form = Read(text);
    AState.PauseTiming();
    form.reset();
    AState.ResumeTiming();
  }
  Count(AState, n);
}

void BM_Resize(benchmark::State& AState, bool ANested) {
  headless::THeadlessPlatform host;
  const int n = static_cast<int>(AState.range(0));
  auto form = Read(Describe(ANested, n));
  bool wide = false;
  for (auto _ : AState) {
    wide = !wide;
    form->SetClientSize(wide ? 400 : 343, wide ? 600 : 552);
  }
  Count(AState, n);
}

void BM_Paint(benchmark::State& AState, bool ANested) {
  headless::THeadlessPlatform host;
  paint::Install();
  const int n = static_cast<int>(AState.range(0));
  auto form = Read(Describe(ANested, n));
  const int w = 343, h = 552;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (auto _ : AState) {
    form->InvalidateAll();
    paint::PaintForm(*form, pixels.data(), w, h, w * 4, 1, paint::TPixelFormat::RGB24);
    benchmark::DoNotOptimize(pixels.data());
  }
  Count(AState, n);
}

void BM_Free(benchmark::State& AState, bool ANested) {
  headless::THeadlessPlatform host;
  const int n = static_cast<int>(AState.range(0));
  const std::string text = Describe(ANested, n);
  for (auto _ : AState) {
    AState.PauseTiming();
    auto form = Read(text);
    AState.ResumeTiming();
    form.reset();
  }
  Count(AState, n);
}

void Depths(benchmark::internal::Benchmark* ABench) {
  for (int depth : {16, 32, 64, 128, 256}) ABench->Arg(depth);
  ABench->Unit(benchmark::kMicrosecond);
}

void Counts(benchmark::internal::Benchmark* ABench) {
  for (int count : {1000, 4000, 16000, 100000}) ABench->Arg(count);
  ABench->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Read, Nested, true)->Apply(Depths);
BENCHMARK_CAPTURE(BM_Resize, Nested, true)->Apply(Depths);
BENCHMARK_CAPTURE(BM_Paint, Nested, true)->Apply(Depths);
// Each freed form is read first, untimed: a fixed count of them keeps the
// run short where reading costs much more than freeing.
BENCHMARK_CAPTURE(BM_Free, Nested, true)->Apply(Depths)->Iterations(10);
BENCHMARK_CAPTURE(BM_Read, Siblings, false)->Apply(Counts);
BENCHMARK_CAPTURE(BM_Resize, Siblings, false)->Apply(Counts);
BENCHMARK_CAPTURE(BM_Paint, Siblings, false)->Apply(Counts);
BENCHMARK_CAPTURE(BM_Free, Siblings, false)->Apply(Counts)->Iterations(10);

BENCHMARK_MAIN();
