// What the host conformance test (HostConformanceTest.cpp, one source built
// into each host's suite) asks of the host it runs against: input as that
// host's system delivers it, and its clock. Each suite defines
// HostUnderTest() next to the environment that makes its platform.
#pragma once

#include <functional>
#include <string_view>

#include "ui/core/Form.h"

namespace ui::conformance {

class THostUnderTest {
 public:
  virtual ~THostUnderTest() = default;
  // The host's monotonic clock, the one its animation timer is fed from.
  virtual double Now() = 0;
  // Frames per second the host paces animations at.
  virtual double FrameRate() = 0;
  // Called after each frame that reaches a window; nullptr stops it.
  virtual void SetFramePresented(std::function<void()> AHandler) = 0;
  // Gives the form's window the keyboard, as a user's click on it would.
  virtual void Focus(TForm& AForm) = 0;
  // Input for the form's window, taken by the loop in the order given:
  // a pointer click (move, press, release) at a point in units; the space
  // bar pressed and released as a keyboard does it; characters typed.
  virtual void Click(TForm& AForm, float AX, float AY) = 0;
  virtual void PressSpace(TForm& AForm) = 0;
  virtual void Type(TForm& AForm, std::u16string_view AText) = 0;
  // The window's close button, after everything given before.
  virtual void RequestClose(TForm& AForm) = 0;
};

THostUnderTest& HostUnderTest();

}  // namespace ui::conformance
