// The Win32 host for the host conformance test: pointer messages posted to
// the form's window, keys and characters through the system's input queue
// as a keyboard makes them, under Wine. The suite's environment
// (Win32LoopTest.cpp) starts the platform.
#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/hosts/HostUnderTest.h"
#include "ui/win32/Win32Platform.h"

namespace ui::conformance {
namespace {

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
  void Click(TForm& AForm, float AX, float AY) override {
    const float s = AForm.Host()->Scale();
    const LPARAM at = MAKELPARAM(static_cast<int>(AX * s), static_cast<int>(AY * s));
    Post(AForm, WM_MOUSEMOVE, 0, at);
    Post(AForm, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Post(AForm, WM_LBUTTONUP, 0, at);
  }
  // Windows makes the character from the key itself.
  void PressSpace(TForm&) override {
    std::vector<INPUT> inputs;
    for (bool down : {true, false}) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = VK_SPACE;
      in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC));
      in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
      inputs.push_back(in);
    }
    Send(inputs);
  }
  void Type(TForm&, std::u16string_view AText) override {
    std::vector<INPUT> inputs;
    for (char16_t c : AText)
      for (bool down : {true, false}) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wScan = c;
        in.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
        inputs.push_back(in);
      }
    Send(inputs);
  }
  // Input from the system's queue comes after posted messages, and a
  // timer's message after both: the close request is made by a timer.
  void RequestClose(TForm& AForm) override {
    Closing().Reset(&AForm);
    ASSERT_NE(SetTimer(nullptr, 0, 0, &CloseNow), 0u);
  }

 private:
  static win32::TWin32Platform& Platform() {
    return dynamic_cast<win32::TWin32Platform&>(*Application().Platform());
  }
  static HWND WindowOf(const TForm& AForm) {
    return FindWindowW(L"Lumora.Form", reinterpret_cast<const wchar_t*>(AForm.Caption().c_str()));
  }
  static void Post(TForm& AForm, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
    ASSERT_TRUE(PostMessageW(WindowOf(AForm), AMessage, AWParam, ALParam));
  }
  static void Send(std::vector<INPUT>& AInputs) {
    ASSERT_EQ(SendInput(static_cast<UINT>(AInputs.size()), AInputs.data(), sizeof(INPUT)), AInputs.size());
  }
  static TWeakRef<TForm>& Closing() {
    static TWeakRef<TForm> form;
    return form;
  }
  static void CALLBACK CloseNow(HWND, UINT, UINT_PTR AId, DWORD) {
    KillTimer(nullptr, AId);
    if (TForm* form = Closing().Get()) form->Close();
  }
};

}  // namespace

THostUnderTest& HostUnderTest() {
  static TWin32HostUnderTest host;
  return host;
}

}  // namespace ui::conformance
