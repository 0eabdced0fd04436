// The Win32 host's loop with real windows: messages posted to a window reach
// its form, keys sent through the system's input queue arrive as keys and
// characters, frames are presented, size and scale go both ways, and
// closing the main window ends Run. Under Wine this needs an X display
// (scripts/wine-run.sh gives it a private one). What every host's loop
// does the same (animations, work from other threads, failures) is the
// conformance test's (tests/hosts), built into this suite too.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/Tovik.Fmx.Dialogs.h"

#include "tests/hosts/HostForm.h"
#include "tests/win32/Win32TestSupport.h"
#include "ui/core/Animation.h"
#include "ui/core/PlatformServices.h"
#include "ui/win32/Win32Platform.h"

namespace ui::win32 {
namespace {

using test::PostClick;
using test::SendKeys;
using test::WindowOf;
using ui::test::THostForm;

SIZE ClientPixels(HWND AWindow) {
  RECT r{};
  GetClientRect(AWindow, &r);
  return {r.right, r.bottom};
}

class Win32Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    Application().CreateForm(Form);
    Form->Show();
    Window = WindowOf(*Form);
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    test::Platform().OnFramePresented = nullptr;
    Application().DestroyForms();
  }

  // A point in the form's units as a mouse message's device pixels.
  LPARAM At(float AX, float AY) const { return test::At(*Form, AX, AY); }
  void Post(UINT AMessage, WPARAM AWParam = 0, LPARAM ALParam = 0) const {
    ASSERT_TRUE(PostMessageW(Window, AMessage, AWParam, ALParam));
  }
  // Runs AStep once every animation has finished (a dialog fully open or
  // gone), from a timer of the loop's thread.
  static void WhenStill(std::function<void()> AStep) {
    Still() = std::move(AStep);
    ASSERT_NE(SetTimer(nullptr, 0, 20, &RunWhenStill), 0u);
  }
  static std::function<void()>& Still() {
    static std::function<void()> step;
    return step;
  }
  static void CALLBACK RunWhenStill(HWND, UINT, UINT_PTR AId, DWORD) {
    if (AnimationTimer().HasRunning()) return;
    KillTimer(nullptr, AId);
    if (auto step = std::exchange(Still(), nullptr)) step();
  }

  THostForm* Form = nullptr;
  HWND Window = nullptr;
};

TEST_F(Win32Loop, ClickReachesTheButtonOnlyAndClosingTheMainWindowEndsRun) {
  // Shown, the window is the active one, and so is its form.
  EXPECT_EQ(GetActiveWindow(), Window);
  EXPECT_EQ(Screen().ActiveForm(), Form);
  int clicks = 0;
  double timerLag = -1;
  Form->Button->OnClick = [&](TElement*) {
    ++clicks;
    timerLag = std::abs(TWin32Platform::Now() - AnimationTimer().Now());
  };
  PostClick(*Form, 30, 30);   // the rectangle
  PostClick(*Form, 140, 35);  // the button
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_EQ(clicks, 1);
  // The timer's clock was set when the message arrived: an animation
  // started by the click counts from then.
  EXPECT_GE(timerLag, 0);
  EXPECT_LT(timerLag, 0.25);
  EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST_F(Win32Loop, KeysAndTypedTextReachTheFocusedControl) {
  SetForegroundWindow(Window);
  SetFocus(Window);
  ASSERT_EQ(GetFocus(), Window);
  Form->Button->SetFocus();
  int clicks = 0;
  std::vector<std::pair<TKey, char16_t>> keys;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  Form->Button->OnKeyDown = [&](TElement*, TKey& AKey, char16_t& AChar, TShiftState) {
    keys.emplace_back(AKey, AChar);
  };
  // The space bar arrives as a key and as a character: one press, one click.
  // Return and Escape make control characters, which are no text.
  SendKeys({{VK_SPACE, true}, {VK_SPACE, false}});
  test::SendText(u"\u00E9");
  SendKeys({{VK_RETURN, true}, {VK_RETURN, false}, {VK_ESCAPE, true}, {VK_ESCAPE, false}});
  SendKeys({{VK_VOLUME_UP, true}, {VK_VOLUME_UP, false}});  // no virtual key: not delivered
  test::CloseAfterInput(*Form);
  Application().Run();
  EXPECT_EQ(clicks, 2);
  const std::vector<std::pair<TKey, char16_t>> expected{
      {vk::Space, u' '}, {0, u'\u00E9'}, {vk::Return, 0}, {vk::Escape, 0}};
  EXPECT_EQ(keys, expected);
}

TEST_F(Win32Loop, ButtonsAndDoubleClicksReachTheControlUnderThePointer) {
  std::vector<std::pair<TMouseButton, bool>> presses;
  Form->Rect->OnMouseDown = [&](TElement*, TMouseButton AButton, TShiftState AShift, float, float) {
    presses.emplace_back(AButton, (AShift & TShift::Double) != 0);
  };
  int clicks = 0;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  const LPARAM rect = At(30, 30), button = At(140, 35);
  // Windows sends the second press of a double click as its own message.
  for (auto [message, keys] : std::initializer_list<std::pair<UINT, WPARAM>>{
           {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON},
           {WM_LBUTTONUP, 0}, {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0},
           {WM_MBUTTONDOWN, MK_MBUTTON}, {WM_MBUTTONUP, 0}})
    Post(message, keys, rect);
  // Right and middle presses on the button click nothing.
  for (auto [message, keys] : std::initializer_list<std::pair<UINT, WPARAM>>{
           {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}, {WM_MBUTTONDOWN, MK_MBUTTON},
           {WM_MBUTTONUP, 0}})
    Post(message, keys, button);
  Post(WM_CLOSE);
  Application().Run();
  const std::vector<std::pair<TMouseButton, bool>> expected{{TMouseButton::Left, false},
                                                            {TMouseButton::Left, true},
                                                            {TMouseButton::Right, false},
                                                            {TMouseButton::Middle, false}};
  EXPECT_EQ(presses, expected);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Win32Loop, LeavingTheWindowTakesTheHoverAway) {
  std::vector<std::string> log;
  Form->Button->OnMouseEnter = [&](TElement*) { log.push_back("enter"); };
  Form->Button->OnMouseLeave = [&](TElement*) { log.push_back("leave"); };
  Post(WM_MOUSEMOVE, 0, At(140, 35));
  Post(WM_MOUSELEAVE);
  Post(WM_CLOSE);
  Application().Run();
  const std::vector<std::string> expected{"enter", "leave"};
  EXPECT_EQ(log, expected);
}

TEST_F(Win32Loop, ThePointerStaysCapturedWhilePressedAndAPressEndsWhenCaptureIsTaken) {
  int clicks = 0;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  bool capturedWhilePressed = false;
  Form->Button->OnMouseDown = [&](TElement*, TMouseButton, TShiftState, float, float) {
    capturedWhilePressed = GetCapture() == Window;
  };
  // Pressed on the button, released outside the window: no click, and the
  // pointer is free again.
  Post(WM_LBUTTONDOWN, MK_LBUTTON, At(140, 35));
  Post(WM_MOUSEMOVE, MK_LBUTTON, At(-40, 300));
  Post(WM_LBUTTONUP, 0, At(-40, 300));
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_TRUE(capturedWhilePressed);
  EXPECT_EQ(clicks, 0);
  EXPECT_NE(GetCapture(), Window);
}

TEST_F(Win32Loop, APressEndsWithoutAClickWhenAnotherWindowTakesThePointer) {
  int clicks = 0;
  bool pressedAfterLoss = true;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  Form->Button->OnMouseDown = [&](TElement*, TMouseButton, TShiftState, float, float) {
    ReleaseCapture();  // as a system dialog or a drag source would take it
    pressedAfterLoss = Form->Button->IsPressed();
  };
  Post(WM_LBUTTONDOWN, MK_LBUTTON, At(140, 35));
  Post(WM_LBUTTONUP, 0, At(140, 35));
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_FALSE(pressedAfterLoss);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Win32Loop, FirstFrameIsPresentedRightAfterShow) {
  int frames = 0;
  bool leftDirty = true;
  test::Platform().OnFramePresented = [&](double) {
    ++frames;
    leftDirty = Form->NeedsPaint();
    Application().Terminate();
  };
  Application().Run();  // frees the application's forms when it returns
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(leftDirty);
}

TEST_F(Win32Loop, TheClientAreasPlaceOnTheScreenIsGivenInUnits) {
  ASSERT_TRUE(SetWindowPos(Window, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(Window, &origin));
  const float s = Form->Host()->Scale();
  EXPECT_FLOAT_EQ(Form->Host()->ClientOrigin().X, static_cast<float>(origin.x) / s);
  EXPECT_FLOAT_EQ(Form->Host()->ClientOrigin().Y, static_cast<float>(origin.y) / s);
  EXPECT_GT(origin.x, 0);
}

TEST_F(Win32Loop, CaptionAndSizeGoBothWaysBetweenFormAndWindow) {
  Form->SetCaption(u"Ol\u00E1");
  wchar_t title[16]{};
  GetWindowTextW(Window, title, 16);
  EXPECT_EQ(std::wstring(title), L"Ol\u00E1");

  const float scale = Form->Host()->Scale();
  EXPECT_FLOAT_EQ(scale, static_cast<float>(GetDpiForWindow(Window)) / 96);
  Form->SetClientSize(400, 250);
  const SIZE client = ClientPixels(Window);
  EXPECT_EQ(client.cx, static_cast<LONG>(400 * scale));
  EXPECT_EQ(client.cy, static_cast<LONG>(250 * scale));

  // The system resizes the window: the form follows.
  TSizeF seen;
  Form->OnResize = [&](TElement*) { seen = {Form->ClientWidth(), Form->ClientHeight()}; };
  RECT outer{0, 0, static_cast<LONG>(320 * scale), static_cast<LONG>(240 * scale)};
  AdjustWindowRectExForDpi(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0, GetDpiForWindow(Window));
  SetWindowPos(Window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER);
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_EQ(seen, (TSizeF{320, 240}));
}

TEST_F(Win32Loop, AMoveToADisplayOfAnotherScaleKeepsUnitsAndRepaints) {
  UpdateWindow(Window);  // the first frame is out
  ASSERT_FALSE(Form->NeedsPaint());

  // Windows' suggestion for the window at twice the DPI: the same client
  // area in units. The frame stays as it is: the window's own DPI does not
  // really change here.
  const UINT dpi = 2 * GetDpiForWindow(Window);
  RECT suggested{};
  GetWindowRect(Window, &suggested);
  const SIZE before = ClientPixels(Window);
  suggested.right += before.cx;
  suggested.bottom += before.cy;
  SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

  EXPECT_FLOAT_EQ(Form->Host()->Scale(), static_cast<float>(dpi) / 96);
  EXPECT_EQ(Form->ClientWidth(), 200);
  EXPECT_EQ(Form->ClientHeight(), 100);
  const SIZE client = ClientPixels(Window);
  EXPECT_EQ(client.cx, 2 * before.cx);
  EXPECT_EQ(client.cy, 2 * before.cy);
  EXPECT_EQ(Form->DirtyRect(), Form->LocalRect()) << "everything repaints at the new scale";

  // Pointer positions are read at the new scale.
  int clicks = 0;
  Form->Button->OnClick = [&](TElement*) { ++clicks; };
  PostClick(*Form, 140, 35);
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Win32Loop, AnExceptionFromAHandlerIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reported;
  auto previous = std::exchange(Application().OnException,
                                [&](const std::string& AMessage) { reported.push_back(AMessage); });
  int clicks = 0;
  Form->Button->OnClick = [&](TElement*) {
    if (++clicks == 1) throw std::runtime_error("first click fails");
  };
  PostClick(*Form, 140, 35);
  PostClick(*Form, 140, 35);
  Post(WM_CLOSE);
  Application().Run();
  Application().OnException = std::move(previous);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(reported, std::vector<std::string>{"first click fails"});
}

TEST_F(Win32Loop, TheActiveFormFollowsTheActiveWindow) {
  std::vector<std::string> log;
  Form->OnActivate = [&](TElement*) { log.push_back("main on"); };
  Form->OnDeactivate = [&](TElement*) { log.push_back("main off"); };
  auto* other = new THostForm(nullptr, u"Other window");
  Application().AdoptForm(other);
  other->Show();
  EXPECT_EQ(Screen().ActiveForm(), other);
  SetActiveWindow(Window);
  EXPECT_EQ(Screen().ActiveForm(), Form);
  const std::vector<std::string> expected{"main off", "main on"};
  EXPECT_EQ(log, expected);
  Form->OnActivate = Form->OnDeactivate = nullptr;  // the log goes before the forms
}

TEST_F(Win32Loop, AFormFreedByItsOwnClickTakesItsWindowWithIt) {
  auto* other = new THostForm(nullptr, u"Other window");
  Application().AdoptForm(other);
  other->OnClose = [](TElement*, TCloseAction& AAction) { AAction = TCloseAction::Free; };
  other->Button->OnClick = [other](TElement*) { other->Close(); };
  other->Show();
  HWND otherWindow = WindowOf(*other);
  ASSERT_NE(otherWindow, nullptr);
  const LPARAM at = test::At(*other, 140, 35);
  ASSERT_TRUE(PostMessageW(otherWindow, WM_LBUTTONDOWN, MK_LBUTTON, at));
  ASSERT_TRUE(PostMessageW(otherWindow, WM_LBUTTONUP, 0, at));
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_FALSE(IsWindow(otherWindow));
}

TEST_F(Win32Loop, TheMotionPreferenceFollowsTheDesktopsAnimationSetting) {
  auto service = TPlatformServices::Current().GetPlatformService<IMotionPreferenceService>();
  ASSERT_NE(service, nullptr);
  BOOL animate = TRUE;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0));
  // For this session only (no SPIF_UPDATEINIFILE), and put back.
  for (const BOOL setting : {FALSE, TRUE}) {
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0,
                                      reinterpret_cast<void*>(static_cast<INT_PTR>(setting)), 0));
    EXPECT_EQ(service->ReducedMotion(), setting == FALSE);
  }
  SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0,
                        reinterpret_cast<void*>(static_cast<INT_PTR>(animate)), 0);
}

// A held key's repeats (bit 30 of WM_KEYDOWN's flags: the key was down
// already) arrive marked as repeats, so that they answer no dialog.
TEST_F(Win32Loop, AHeldKeysRepeatsArriveMarkedAsRepeats) {
  Form->Button->SetFocus();
  std::vector<TShiftState> repeats;
  Form->Button->OnKeyDown = [&](TElement*, TKey&, char16_t&, TShiftState AShift) {
    repeats.push_back(AShift & TShift::Repeat);
  };
  const LPARAM first = 1, again = 1 | (LPARAM{1} << 30);
  Post(WM_KEYDOWN, VK_RETURN, first);
  Post(WM_KEYDOWN, VK_RETURN, again);
  Post(WM_KEYDOWN, VK_RETURN, again);
  Post(WM_KEYUP, VK_RETURN, again | (LPARAM{1} << 31));
  Post(WM_CLOSE);
  Application().Run();
  EXPECT_EQ(repeats, (std::vector<TShiftState>{0, TShift::Repeat, TShift::Repeat}));
}

// The dialog's keyboard answers with keys from the system's input queue:
// Tab, Shift+Tab, Enter, Space and Escape as a keyboard sends them, each
// through WM_KEYDOWN and WM_CHAR.
TEST_F(Win32Loop, KeyboardAnswersTakeKeysFromTheKeyboard) {
  using namespace Tovik::Fmx::Dialogs;
  Form->SetClientSize(343, 552);
  SetForegroundWindow(Window);
  SetFocus(Window);
  ASSERT_EQ(GetFocus(), Window);
  DialogOptions().KeyboardAnswers = true;
  // The modal results of the buttons, left to right on screen.
  auto onScreen = [] {
    std::vector<std::pair<float, TModalResult>> buttons;
    for (TElement* e : CurrentDialog()->Elements().LayoutBtn->Children())
      buttons.emplace_back(dynamic_cast<TControl*>(e)->X(), static_cast<TModalResult>(e->Tag()));
    std::sort(buttons.begin(), buttons.end());
    std::vector<TModalResult> results;
    for (const auto& b : buttons) results.push_back(b.second);
    return results;
  };
  const TMsgDlgButtons three{mbYes, mbNo, mbCancel};
  std::vector<TModalResult> answers, expected;
  auto record = [&](TModalResult AResult) { answers.push_back(AResult); };
  // 1. The focus starts on the rightmost; Tab wraps to the leftmost, Enter
  //    presses it. 2. Shift+Tab goes one left, Space presses it. 3. Escape
  //    answers the cancel-like button. Then the window closes.
  TovikMessageDlg(u"Teclado", mtConfirmation, three, [&](TModalResult AFirst) {
    record(AFirst);
    TovikMessageDlg(u"Teclado", mtConfirmation, three, [&](TModalResult ASecond) {
      record(ASecond);
      TovikMessageDlg(u"Teclado", mtConfirmation, three, [&](TModalResult AThird) {
        record(AThird);
        WhenStill([this] { Form->Close(); });
      });
      expected.push_back(ButtonModalResult(static_cast<int>(mbCancel)));
      WhenStill([] { SendKeys({{VK_ESCAPE, true}, {VK_ESCAPE, false}}); });
    });
    expected.push_back(onScreen().end()[-2]);
    WhenStill([] {
      SendKeys({{VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_SHIFT, false},
                {VK_SPACE, true}, {VK_SPACE, false}});
    });
  });
  expected.push_back(onScreen().front());
  WhenStill([] { SendKeys({{VK_TAB, true}, {VK_TAB, false}, {VK_RETURN, true}, {VK_RETURN, false}}); });
  Application().Run();
  DialogOptions() = TDialogOptions{};
  ShutdownDialogs();
  EXPECT_EQ(answers, expected);
}

TEST_F(Win32Loop, VirtualKeyboardServiceExistsOnlyOnATouchScreen) {
  const bool offered =
      TPlatformServices::Current().GetPlatformService<IFMXVirtualKeyboardService>() != nullptr;
  EXPECT_EQ(offered, GetSystemMetrics(SM_MAXIMUMTOUCHES) > 0);
}

// FollowDesktop on Windows: "AppsUseLightTheme" in the user's registry
// (the Wine prefix's, under Wine), read again after the WM_SETTINGCHANGE
// Windows sends when it changes; each dialog takes the scheme as it is
// made. The value is put back as it was.
TEST_F(Win32Loop, DialogsFollowTheAppsColourSchemeInTheRegistry) {
  using namespace Tovik::Fmx::Dialogs;
  constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  constexpr const wchar_t* kValue = L"AppsUseLightTheme";
  DWORD saved = 0, size = sizeof saved;
  const bool had = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &saved, &size) ==
                   ERROR_SUCCESS;
  auto settingChanged = [this] {
    SendMessageW(Window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  };
  auto set = [&](DWORD AValue) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &AValue, sizeof AValue), ERROR_SUCCESS);
    settingChanged();
  };
  auto scheme = TPlatformServices::Current().GetPlatformService<IColorSchemeService>();
  ASSERT_NE(scheme, nullptr);
  DialogOptions().Theme = TDialogTheme::FollowDesktop;
  struct TRow {
    DWORD Light;
    TColorScheme Scheme;
    TAlphaColor Card;
  };
  const TRow rows[] = {{0, TColorScheme::Dark, ThemeColors(TDialogTheme::Dark).Card},
                       {1, TColorScheme::Light, 0xFFFFFFFF},
                       {0, TColorScheme::Dark, ThemeColors(TDialogTheme::Dark).Card}};
  for (const TRow& row : rows) {
    set(row.Light);
    EXPECT_EQ(scheme->ColorScheme(), row.Scheme) << row.Light;
    TovikMessageDlg(u"Tema", mtInformation, {mbOK});
    ASSERT_TRUE(CurrentDialog());
    EXPECT_EQ(CurrentDialog()->Elements().RectMsg->Fill().Color, row.Card) << row.Light;
  }
  if (had) {
    set(saved);
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    settingChanged();
    EXPECT_EQ(scheme->ColorScheme(), TColorScheme::NoPreference);
  }
  DialogOptions() = {};
  ShutdownDialogs();
}

// FollowSystem on Windows: the language is the user's display language as
// the system gives it, not the C library's locale variables, which are
// emptied here (the test command starts Wine in a Japanese locale and
// names the language it expects).
TEST_F(Win32Loop, FollowSystemTakesTheDisplayLanguage) {
  using namespace Tovik::Fmx::Dialogs;
  const char* expected = std::getenv("LUMORA_EXPECT_SYSTEM_LANGUAGE");
  if (!expected) GTEST_SKIP() << "LUMORA_EXPECT_SYSTEM_LANGUAGE names no language";
  const std::optional<TDialogLanguage> language = LanguageOfTag(expected);
  ASSERT_TRUE(language.has_value()) << expected;
  for (const char* emptied : {"LC_ALL=", "LC_MESSAGES=", "LANG="}) _putenv(emptied);
  EXPECT_EQ(BuiltInTexts(TDialogLanguage::FollowSystem).Tag, BuiltInTexts(*language).Tag);
}

}  // namespace
}  // namespace ui::win32
