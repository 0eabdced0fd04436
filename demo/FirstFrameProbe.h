// The measuring build's probe (DemoLumoraProbe, which scripts/measure.sh
// and scripts/measure-demo.sh run): FirstFrameProbe.cpp, linked into that
// program only, installs it before main() runs. The shipped program has
// none and prints nothing.
#pragma once

#include <functional>

namespace Demo {

class TProbe {
 public:
  // main() has begun.
  virtual void Started() = 0;
  // The platform is made, before the first window: the probe takes the
  // platform's frame notification.
  virtual void Watch(std::function<void(double APresentedAt)>& AOnFramePresented) = 0;

 protected:
  ~TProbe() = default;
};

// The probe linked into this program, or nullptr.
inline TProbe* GProbe = nullptr;

}  // namespace Demo
