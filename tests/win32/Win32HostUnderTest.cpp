// The Win32 host for the host conformance test: pointer messages posted to
// the form's window, keys and characters through the system's input queue
// as a keyboard makes them, under Wine. The suite's environment
// (Win32TestSupport.cpp) starts the platform.
#include <windows.h>

#include "tests/hosts/HostUnderTest.h"
#include "tests/win32/Win32TestSupport.h"
#include "ui/win32/Win32Platform.h"

namespace ui::conformance {
namespace {

using namespace win32::test;

class TWin32HostUnderTest final : public THostUnderTest {
 public:
  double Now() override { return win32::TWin32Platform::Now(); }
  double FrameRate() override { return Platform().FrameRate(); }
  void SetFramePresented(std::function<void()> AHandler) override {
    if (AHandler) Platform().OnFramePresented = [handler = std::move(AHandler)](double) { handler(); };
    else Platform().OnFramePresented = nullptr;
  }
  void Focus(TForm& AForm) override {
    HWND window = WindowOf(AForm);
    SetForegroundWindow(window);
    SetFocus(window);
  }
  void Click(TForm& AForm, float AX, float AY) override { PostClick(AForm, AX, AY); }
  // Windows makes the character from the key itself.
  void PressSpace(TForm&) override { SendKeys({{VK_SPACE, true}, {VK_SPACE, false}}); }
  void Type(TForm&, std::u16string_view AText) override { SendText(AText); }
  void RequestClose(TForm& AForm) override { CloseAfterInput(AForm); }
};

}  // namespace

THostUnderTest& HostUnderTest() {
  static TWin32HostUnderTest host;
  return host;
}

}  // namespace ui::conformance
