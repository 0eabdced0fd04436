/*
 * Starts one Win32 platform for the whole test program through a gtest global environment, and
 * gives tests helpers built on it. The helpers find a form's window by its caption, turn form
 * units into device-pixel mouse coordinates, post clicks, inject keys and text through SendInput,
 * and close a form from a timer after queued input. Platform() is only valid between the
 * environment's SetUp and TearDown.
 */
#include "tests/win32/Win32TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ui::win32::test {
namespace {

class TWin32Environment : public ::testing::Environment {
 public:
  void SetUp() override { Platform = std::make_unique<TWin32Platform>(); }
  void TearDown() override { Platform.reset(); }
  static inline std::unique_ptr<TWin32Platform> Platform;
};
// Registering during static initialisation lets gtest own the environment and run its SetUp before
// any test.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TWin32Environment);

// SendInput returns how many events it inserted; fewer than given means input was blocked.
void Send(std::vector<INPUT>& AInputs) {
  ASSERT_EQ(SendInput(static_cast<UINT>(AInputs.size()), AInputs.data(), sizeof(INPUT)), AInputs.size());
}

// A weak reference, so a form freed before the timer fires is not closed.
TWeakRef<TForm>& Closing() {
  static TWeakRef<TForm> form;
  return form;
}

void CALLBACK CloseNow(HWND, UINT, UINT_PTR AId, DWORD) {
  KillTimer(nullptr, AId);
  if (TForm* form = Closing().Get()) form->Close();
}

}  // namespace

TWin32Platform& Platform() { return *TWin32Environment::Platform; }

HWND WindowOf(const TForm& AForm) {
  // Relies on each form having a distinct caption; with two equal captions either window may be
  // found.
  return FindWindowW(L"Lumora.Form", reinterpret_cast<const wchar_t*>(AForm.Caption().c_str()));
}

LPARAM At(const TForm& AForm, float AX, float AY) {
  const float s = AForm.Host()->Scale();
  // Truncates: at scale 1.5, the point (140, 35) becomes (210, 52).
  return MAKELPARAM(static_cast<int>(AX * s), static_cast<int>(AY * s));
}

void PostClick(const TForm& AForm, float AX, float AY) {
  const HWND window = WindowOf(AForm);
  const LPARAM at = At(AForm, AX, AY);
  ASSERT_TRUE(PostMessageW(window, WM_MOUSEMOVE, 0, at));
  ASSERT_TRUE(PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at));
  ASSERT_TRUE(PostMessageW(window, WM_LBUTTONUP, 0, at));
}

void SendKeys(std::initializer_list<std::pair<WORD, bool>> AKeys) {
  std::vector<INPUT> inputs;
  for (const auto& [key, down] : AKeys) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    // The scan code is filled so the receiver sees what a real keyboard produces.
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  Send(inputs);
}

void SendText(std::u16string_view AText) {
  std::vector<INPUT> inputs;
  for (char16_t c : AText)
    for (bool down : {true, false}) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      // With KEYEVENTF_UNICODE, wScan carries the UTF-16 unit and wVk stays 0. A surrogate pair is
      // sent as two units.
      in.ki.wScan = c;
      in.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
      inputs.push_back(in);
    }
  Send(inputs);
}

void CloseAfterInput(TForm& AForm) {
  Closing().Reset(&AForm);
  // WM_TIMER is only generated when no other messages wait, so the close follows queued input. A
  // second call replaces the form held by Closing().
  ASSERT_NE(SetTimer(nullptr, 0, 0, &CloseNow), 0u);
}

}  // namespace ui::win32::test
