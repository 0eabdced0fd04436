// A small program on the SDL host for the real-window test and the
// measuring script: a 300 x 200 form with two rectangles, a button that
// swaps the left rectangle's colour and fades the right one, and a patch
// that shows whether the window is active. Escape on the focused button
// closes the window. Every character typed at the button (composed ones
// included) is reported on standard output as "typed U+XXXX".
//
// With LUMORA_PROBE_TRACE set it reports on standard error when it started,
// when its first frame and every later frame reached the window, and when
// the fade started and finished.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/Form.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/sdl/SdlPlatform.h"

namespace {

using namespace ui;

constexpr TAlphaColor kRed = 0xFFD03030;
constexpr TAlphaColor kGreen = 0xFF30A040;
constexpr TAlphaColor kBlue = 0xFF3050D0;
constexpr TAlphaColor kInactive = 0xFF808080;
constexpr TAlphaColor kActive = 0xFFF0C000;

bool Tracing() {
  static const bool on = std::getenv("LUMORA_PROBE_TRACE") != nullptr;
  return on;
}

long long EpochNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TRectangle* MakeRect(TForm* AForm, float AX, float AY, TAlphaColor AColor) {
  auto* r = new TRectangle(AForm);
  r->SetParent(AForm);
  r->SetBounds(AX, AY, 120, 80);
  r->SetFillColor(AColor);
  r->SetStrokeKind(TBrushKind::None);
  return r;
}

class TProbeForm : public TForm {
 public:
  explicit TProbeForm(TElement* AOwner) : TForm(AOwner) {
    SetCaption(u"Lumora window probe");
    SetClientSize(300, 200);
    SetFill(TAlphaColors::White);

    Swatch = MakeRect(this, 20, 20, kRed);
    Faded = MakeRect(this, 160, 20, kBlue);
    ActiveMark = MakeRect(this, 160, 130, kInactive);
    ActiveMark->SetHeight(40);

    Fade = new TFloatAnimation(Faded);
    Fade->SetParent(Faded);
    Fade->SetPropertyName("Opacity");
    Fade->SetStartValue(1);
    Fade->SetStopValue(0.4f);
    Fade->SetDuration(0.5f);
    Fade->OnFinish = [](TElement*) {
      if (Tracing()) std::fprintf(stderr, "anim-finish %.6f\n", AnimationTimer().Now());
    };

    Button = new TButton(this);
    Button->SetParent(this);
    Button->SetBounds(20, 130, 120, 40);
    Button->SetText(u"Paint");
    Button->OnClick = [this](TElement*) {
      Swatch->SetFillColor(Swatch->Fill().Color == kRed ? kGreen : kRed);
      if (Tracing()) std::fprintf(stderr, "anim-start %.6f\n", AnimationTimer().Now());
      Fade->Start();
    };
    Button->OnKeyDown = [this](TElement*, TKey& AKey, char16_t& AKeyChar, TShiftState) {
      if (AKey == vk::Escape) Close();
      if (AKey == 0 && AKeyChar != 0) {
        std::printf("typed U+%04X\n", static_cast<unsigned>(AKeyChar));
        std::fflush(stdout);
      }
    };
    Button->SetFocus();

    OnActivate = [this](TElement*) { ActiveMark->SetFillColor(kActive); };
    OnDeactivate = [this](TElement*) { ActiveMark->SetFillColor(kInactive); };
  }

  TRectangle* Swatch = nullptr;
  TRectangle* Faded = nullptr;
  TRectangle* ActiveMark = nullptr;
  TFloatAnimation* Fade = nullptr;
  TButton* Button = nullptr;
};

}  // namespace

int main() {
  if (Tracing()) std::fprintf(stderr, "main-epoch-ns %lld\n", EpochNs());
  try {
    ui::sdl::TSdlPlatform platform;
    if (Tracing()) {
      std::fprintf(stderr, "platform-ready-epoch-ns %lld\n", EpochNs());
      std::fprintf(stderr, "frame-rate %.3f\n", platform.FrameRate());
      platform.OnFramePresented = [first = true](double AAt) mutable {
        if (first) std::fprintf(stderr, "first-frame-epoch-ns %lld\n", EpochNs());
        first = false;
        std::fprintf(stderr, "frame %.6f\n", AAt);
      };
    }
    Application().Initialize();
    TProbeForm* form = nullptr;
    Application().CreateForm(form);
    Application().Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sdl_window_probe: %s\n", e.what());
    return 1;
  }
  return 0;
}
