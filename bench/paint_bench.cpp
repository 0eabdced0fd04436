// Cost of painting one full 343 x 552 frame of a window with an open dialog:
// strips, tinted buttons, the 0.7 black backdrop, a white rounded card with
// an icon, wrapped text and three blue buttons.
//
//   paint_bench                       Google Benchmark timings
//   paint_bench --frames=N [--scale=S] [--grow] [--png=FILE]
//                                     paints N frames and exits; under
//                                     callgrind only those frames count:
//   valgrind --tool=callgrind --collect-atstart=no paint_bench --frames=10
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/core/Application.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"
#include "ui/paint/Painter.h"

using namespace ui;

namespace {

constexpr const char* kWarningIcon =
    "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280q0-17"
    "-11.5-28.5T480-320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Zm"
    "40-100Z";

TLabel* Caption(TControl* AParent, const char16_t* AText, float ASize, TAlphaColor AColor) {
  auto* label = new TLabel(AParent);
  label->SetParent(AParent);
  label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
  label->SetFontSize(ASize);
  label->SetFontColor(AColor);
  label->SetHorzTextAlign(TTextAlign::Center);
  label->SetText(AText);
  return label;
}

TRectangle* Rect(TControl* AParent, TAlignLayout AAlign, float AW, float AH, TAlphaColor AFill) {
  auto* r = new TRectangle(AParent);
  r->SetParent(AParent);
  r->SetSize(AW, AH);
  r->SetFillColor(AFill);
  r->SetStrokeKind(TBrushKind::None);
  r->SetAlign(AAlign);
  return r;
}

// The demo's main window with its warning dialog fully shown.
struct TScene {
  headless::THeadlessPlatform Platform;
  TForm* Form = nullptr;
  TPath* Icon = nullptr;

  TScene() {
    paint::Install();
    Form = new TForm(nullptr);
    Application().AdoptForm(Form);
    Form->SetClientSize(343, 552);
    Form->SetFill(0xFFEDF0F0);

    // 1. The main window: three strips with auto-sized labels, five buttons.
    auto* layout1 = new TLayout(Form);
    layout1->SetParent(Form);
    layout1->SetAlign(TAlignLayout::Client);
    struct Strip {
      float Height;
      const char16_t* Text;
      float Size;
      TAlphaColor Color;
    };
    const Strip strips[] = {{50, u"Tovik Sistemas - 2025", 30, 0xFFDEFDEA},
                            {30, u"contato@tovik.com.br", 20, 0xFFEEFD8B},
                            {50, u"Lumora", 25, 0xFF3B3B3B}};
    float y = 0;
    for (const Strip& s : strips) {
      auto* strip = Rect(layout1, TAlignLayout::None, 343, s.Height, 0xFF479EE4);
      strip->SetY(y);
      strip->SetAlign(TAlignLayout::Top);
      y += s.Height;
      auto* label = Caption(strip, s.Text, s.Size, s.Color);
      label->SetWordWrap(false);
      label->SetAutoSize(true);
      label->SetAlign(TAlignLayout::Center);
    }
    auto* layout2 = new TLayout(layout1);
    layout2->SetParent(layout1);
    layout2->SetSize(241, 228);
    layout2->SetAlign(TAlignLayout::Center);
    const std::pair<const char16_t*, TAlphaColor> buttons[] = {{u"Warning", 0xFFFFC107},
                                                               {u"Error", 0xFFDC3545},
                                                               {u"Information", 0xFF17A2B8},
                                                               {u"Confirmation", 0xFF28A745},
                                                               {u"Custom", 0xFF007BFF}};
    float by = 0;
    for (auto [text, tint] : buttons) {
      auto* b = new TButton(layout2);
      b->SetParent(layout2);
      b->SetBounds(0, by, 241, 44);
      by += 44;
      b->SetAlign(TAlignLayout::Top);
      b->SetText(text);
      b->SetTintColor(tint);
    }

    // 2. The dialog: backdrop, panel layer, card, icon, message, buttons.
    auto* backdrop = Rect(Form, TAlignLayout::Contents, 343, 552, TAlphaColors::Black);
    backdrop->SetStroke({TBrushKind::Solid, 0xAE000000, 1});
    backdrop->SetOpacity(0.7f);
    auto* layer = new TLayout(Form);
    layer->SetParent(Form);
    layer->SetAlign(TAlignLayout::Contents);
    auto* card = Rect(layer, TAlignLayout::Center, 280, 400, TAlphaColors::White);
    card->SetXRadius(6);
    card->SetYRadius(6);
    auto* band = new TLayout(card);
    band->SetParent(card);
    band->SetHeight(110);
    band->SetMargins({0, 40, 0, 0});
    band->SetAlign(TAlignLayout::MostTop);
    auto* icon = Icon = new TPath(band);
    icon->SetParent(band);
    icon->SetSize(110, 110);
    icon->SetAlign(TAlignLayout::Center);
    icon->SetData(kWarningIcon);
    icon->SetFillColor(0xFFFFC107);
    auto* message = Caption(card, u"Que incrível!!\r\nVoçê coseguiu !! Agora pode usar esse "
                                  u"Dialog em seus projetos!!", 15, 0xFF848484);
    message->SetVertTextAlign(TTextAlign::Leading);
    message->SetMargins({20, 20, 20, 0});
    message->SetAlign(TAlignLayout::Client);
    auto* strip = new TLayout(card);
    strip->SetParent(card);
    strip->SetHeight(50);
    strip->SetMargins({10, 0, 10, 25});
    strip->SetAlign(TAlignLayout::Bottom);
    const float w = strip->Width() / 3 - 5;
    for (const char16_t* text : {u"Sim", u"Não", u"Cancelar"}) {
      auto* b = Rect(strip, TAlignLayout::None, w, 50, 0xFF007BFF);
      b->SetXRadius(4);
      b->SetYRadius(4);
      b->SetAlign(TAlignLayout::Right);
      b->SetMargins({0, 0, 5, 0});
      auto* caption = Caption(b, text, 17, TAlphaColors::White);
      caption->SetVertTextAlign(TTextAlign::Center);
      caption->SetAlign(TAlignLayout::Contents);
    }
  }
};

struct TFrame {
  int Width, Height;
  std::vector<std::uint32_t> Pixels;
  explicit TFrame(float AScale)
      : Width(static_cast<int>(343 * AScale)),
        Height(static_cast<int>(552 * AScale)),
        Pixels(static_cast<std::size_t>(Width) * Height) {}
  void Paint(TForm& AForm, float AScale) {
    paint::PaintForm(AForm, Pixels.data(), Width, Height, Width * 4, AScale);
  }
};

void BM_PaintDialogFrame(benchmark::State& AState) {
  const float scale = static_cast<float>(AState.range(0));
  TScene scene;
  TFrame frame(scale);
  frame.Paint(*scene.Form, scale);  // fonts loaded, layouts cached
  for (auto _ : AState) {
    frame.Paint(*scene.Form, scale);
    benchmark::DoNotOptimize(frame.Pixels.data());
  }
}
BENCHMARK(BM_PaintDialogFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A frame of the opening animation: the icon has a new size every frame,
// so its masks are rasterised afresh each time.
void BM_PaintGrowingIconFrame(benchmark::State& AState) {
  TScene scene;
  TFrame frame(1);
  frame.Paint(*scene.Form, 1);
  int step = 0;
  for (auto _ : AState) {
    const float size = 20 + static_cast<float>(step++ % 90);
    scene.Icon->SetSize(size, size);
    frame.Paint(*scene.Form, 1);
    benchmark::DoNotOptimize(frame.Pixels.data());
  }
}
BENCHMARK(BM_PaintGrowingIconFrame)->Unit(benchmark::kMicrosecond);

// The first frame: fonts found, every text laid out.
void BM_PaintFirstFrame(benchmark::State& AState) {
  for (auto _ : AState) {
    AState.PauseTiming();
    auto scene = std::make_unique<TScene>();
    TFrame frame(1);
    paint::Shutdown();
    paint::Install();
    AState.ResumeTiming();
    frame.Paint(*scene->Form, 1);
    benchmark::DoNotOptimize(frame.Pixels.data());
  }
}
BENCHMARK(BM_PaintFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// --frames=N: paints N warm frames with callgrind collecting only those;
// with --grow the icon changes size every frame, as while the dialog opens.
int PaintFrames(int AFrames, float AScale, bool AGrow, const char* APng) {
  TScene scene;
  TFrame frame(AScale);
  frame.Paint(*scene.Form, AScale);
  CALLGRIND_TOGGLE_COLLECT;
  for (int i = 0; i < AFrames; ++i) {
    if (AGrow) scene.Icon->SetSize(20.0f + static_cast<float>(i % 90), 20.0f + static_cast<float>(i % 90));
    frame.Paint(*scene.Form, AScale);
  }
  CALLGRIND_TOGGLE_COLLECT;
  if (APng) paint::RenderForm(*scene.Form, AScale).SavePng(APng);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 0;
  float scale = 1;
  const char* png = nullptr;
  bool grow = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::atoi(argv[i] + 9);
    else if (std::strncmp(argv[i], "--scale=", 8) == 0) scale = static_cast<float>(std::atof(argv[i] + 8));
    else if (std::strncmp(argv[i], "--png=", 6) == 0) png = argv[i] + 6;
    else if (std::strcmp(argv[i], "--grow") == 0) grow = true;
  }
  int rc = 0;
  if (frames > 0) {
    rc = PaintFrames(frames, scale, grow, png);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  paint::Shutdown();
  return rc;
}
