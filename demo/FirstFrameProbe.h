// The measuring build's probe (DemoLumoraProbe, which scripts/measure.sh
// and scripts/measure-demo.sh run): FirstFrameProbe.cpp, linked into that
// program only, installs it before main() runs. The shipped program has
// none and prints nothing.
#pragma once

#include <functional>

namespace ui {
class TForm;
namespace paint {
struct TBitmap;
}
}  // namespace ui

namespace Demo {

// Reads back the pixels a form's window last showed (a host's
// ReadPresentedFrame); empty where the host has none.
using TReadFrame = std::function<bool(const ui::TForm& AForm, ui::paint::TBitmap& AFrame)>;

class TProbe {
 public:
  // main() has begun.
  virtual void Started() = 0;
  // The platform is made, before the first window: the probe takes the
  // platform's frame notification and what reads back its frames.
  virtual void Watch(std::function<void(double APresentedAt)>& AOnFramePresented,
                     TReadFrame AReadFrame) = 0;

 protected:
  ~TProbe() = default;
};

// The probe linked into this program, or nullptr.
inline TProbe* GProbe = nullptr;

}  // namespace Demo
