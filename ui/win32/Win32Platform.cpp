#include "ui/win32/Win32Platform.h"

#include <windows.h>
#include <mmsystem.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/FrameDriver.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Utf.h"
#include "ui/direct2d/WindowPainter.h"
#include "ui/paint/Painter.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/Win32Input.h"
#include "ui/win32/Win32Settings.h"

// The layer's strings are UTF-16, as Windows' own: they pass straight through.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace ui::win32 {

class TWin32FormHost;

// The loop's steps are the frame driver's; this is Windows' side of them.
struct TWin32Platform::TImpl final : IEventSource {
  explicit TImpl(TWin32Platform& AOwner) : Owner(AOwner) {}

  TWin32FormHost* HostOf(HWND AWindow) const;
  TForm* KeyTarget(HWND AWindow) const;
  LRESULT Dispatch(TWin32FormHost& AHost, HWND AWindow, UINT AMessage, WPARAM AWParam,
                   LPARAM ALParam);
  void PointerEvent(TWin32FormHost& AHost, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  void KeyEvent(HWND AWindow, WPARAM AVirtualKey, LPARAM AFlags, bool ADown);
  void TextEvent(HWND AWindow, WPARAM AChar);
  double RefreshPeriod() const;
  void SetFineTimer(bool AOn);

  // IEventSource
  double Now() override { return TWin32Platform::Now(); }
  bool WaitForEvents(double ADeadline) override;
  void DispatchEvents() override;

  TWin32Platform& Owner;
  IPlatform* Previous = nullptr;
  // Made once the window classes exist; its windows are the TWin32FormHosts.
  std::unique_ptr<TFrameDriver> Driver;
  // The message a wait took, dispatched first.
  MSG Waited{};
  bool HasWaited = false;
  HINSTANCE Instance = nullptr;
  ATOM FormClass = 0;
  ATOM WakeClass = 0;
  DWORD LoopThread = 0;
  // WakeUp posts to a message-only window: unlike a thread message, a
  // window's message is also dispatched by the modal loops of Windows
  // (a window being dragged, a message box), so queued work runs there
  // too. One wake-up message at a time is enough.
  HWND WakeWindow = nullptr;
  std::atomic<bool> WakePending{false};
  // The desktop's settings as the core's services, while the platform lives.
  std::unique_ptr<TWin32Settings> Settings;
  IWin32AccessibleObjects* AccessibleObjects = nullptr;
  bool RoutedExceptions = false;
  // The first window shown takes the show state the program was started
  // with (a shortcut set to "minimised", say).
  bool FirstShow = true;
  // Timed waits end on the system's timer tick, 15.6 ms unless raised: too
  // coarse for a frame every 16.7 ms. Raised only while animations run.
  bool FineTimer = false;
};

namespace {

constexpr wchar_t kFormClassName[] = L"Lumora.Form";
constexpr wchar_t kWakeClassName[] = L"Lumora.Wake";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFormExStyle = 0;
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT_PTR kSizeMoveTimer = 1;

const wchar_t* Wide(const std::u16string& AText) {
  return reinterpret_cast<const wchar_t*>(AText.c_str());
}

// "WHAT failed: the system's words for the last error (error N)".
std::string LastErrorText(const char* AWhat) {
  const DWORD error = GetLastError();
  wchar_t text[256]{};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                           0, text, 256, nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L'.')) --n;
  std::string result = std::string(AWhat) + " failed: ";
  if (n > 0)
    result += Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), n)) + " ";
  return result + "(error " + std::to_string(error) + ")";
}

// Outer window size for a client area of AWidth x AHeight units at ADpi.
SIZE WindowSizeFor(float AWidth, float AHeight, UINT ADpi) {
  RECT r{0, 0, DevicePixels(AWidth, ADpi), DevicePixels(AHeight, ADpi)};
  if (Dpi().AdjustWindowRectExForDpi)
    Dpi().AdjustWindowRectExForDpi(&r, kFormStyle, FALSE, kFormExStyle, ADpi);
  else
    AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  return {r.right - r.left, r.bottom - r.top};
}

bool KeyHeld(int AVirtualKey) { return GetKeyState(AVirtualKey) < 0; }

// Modifiers and buttons as they stand, for messages that do not carry them.
TShiftState CurrentShift() {
  std::uint32_t keys = 0;
  if (KeyHeld(VK_SHIFT)) keys |= MK_SHIFT;
  if (KeyHeld(VK_CONTROL)) keys |= MK_CONTROL;
  if (KeyHeld(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (KeyHeld(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (KeyHeld(VK_MBUTTON)) keys |= MK_MBUTTON;
  return ShiftFromWin32(keys, KeyHeld(VK_MENU));
}

bool HasStandardError() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN;
}


LRESULT CALLBACK FormWindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);

LRESULT CALLBACK WakeWindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  if (AMessage != kWakeMessage) return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  auto* pending = reinterpret_cast<std::atomic<bool>*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  // Cleared first: work queued while this runs posts a new wake-up.
  if (pending) pending->store(false);
  Application().ProcessQueued();
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- form host

class TWin32FormHost final : public IFormHost, public IFrameWindow {
 public:
  TWin32FormHost(TWin32Platform::TImpl& APlatform, TForm& AForm) : FPlatform(&APlatform), FForm(AForm) {
    // Hidden until Show, so that caption and size changes before it never
    // flash on the screen. The monitor is not known before the window is:
    // sized for the system's DPI first, then for the window's own.
    FDpi = SystemDpi();
    const SIZE size = WindowSizeFor(AForm.ClientWidth(), AForm.ClientHeight(), FDpi);
    FWindow = CreateWindowExW(kFormExStyle, kFormClassName, Wide(AForm.Caption()), kFormStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                              APlatform.Instance, nullptr);
    if (!FWindow) throw std::runtime_error(LastErrorText("CreateWindowExW"));
    try {
      FPainter = std::make_unique<ui::paint::TWindowPainter>(FWindow);
      SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      if (const UINT dpi = WindowDpi(FWindow); dpi != FDpi) {
        FDpi = dpi;
        ClientSizeChanged();
      }
      RECT client{};
      GetClientRect(FWindow, &client);
      FPainter->Resize(client.right, client.bottom);
    } catch (...) {
      SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
      DestroyWindow(FWindow);
      throw;
    }
    FPlatform->Driver->AddWindow(*this);
  }

  ~TWin32FormHost() override { Detach(); }
  TWin32FormHost(const TWin32FormHost&) = delete;
  TWin32FormHost& operator=(const TWin32FormHost&) = delete;

  // The platform goes away before this form: let go of the window while
  // Windows and the painter still serve it. The window forgets its host
  // first, so the messages its destruction sends reach no one.
  void Detach() {
    if (FPlatform) FPlatform->Driver->RemoveWindow(*this);
    FPainter.reset();
    if (FWindow) {
      if (FPlatform && FPlatform->AccessibleObjects)
        FPlatform->AccessibleObjects->WindowDestroying(FWindow);
      SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
      DestroyWindow(FWindow);
    }
    FWindow = nullptr;
    FPlatform = nullptr;
  }

  TForm& Form() const override { return FForm; }
  HWND Window() const { return FWindow; }
  TWin32Platform::TImpl* Platform() const { return FPlatform; }

  void Show() override {
    if (!FWindow || !FPlatform) return;
    const bool first = std::exchange(FPlatform->FirstShow, false);
    ShowWindow(FWindow, first ? SW_SHOWDEFAULT : SW_SHOW);
  }
  void Hide() override {
    if (FWindow) ShowWindow(FWindow, SW_HIDE);
  }
  // The loop looks at every form's dirty area before it waits.
  void Invalidate() override {}
  void CaptionChanged() override {
    if (FWindow) SetWindowTextW(FWindow, Wide(FForm.Caption()));
  }
  void ClientSizeChanged() override {
    if (!FWindow || FSyncingSize) return;
    const SIZE size = WindowSizeFor(FForm.ClientWidth(), FForm.ClientHeight(), FDpi);
    SetWindowPos(FWindow, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  float Scale() const override { return static_cast<float>(FDpi) / kDefaultDpi; }
  TPointF ClientOrigin() const override {
    POINT origin{0, 0};
    if (FWindow) ClientToScreen(FWindow, &origin);
    return {static_cast<float>(origin.x) / Scale(), static_cast<float>(origin.y) / Scale()};
  }

  // The window moved to a monitor of another scale: take the size Windows
  // suggests (it keeps the window where the user put it, without flipping
  // back and forth at a monitor's edge) and repaint everything at the new
  // scale. The form keeps its size in units.
  void DpiChanged(UINT ADpi, const RECT& ASuggested) {
    FDpi = ADpi ? ADpi : kDefaultDpi;
    SetWindowPos(FWindow, nullptr, ASuggested.left, ASuggested.top,
                 ASuggested.right - ASuggested.left, ASuggested.bottom - ASuggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FForm.InvalidateAll();
  }

  // The client area has a new size in device pixels: the form follows
  // (unless it is the size it already has at this scale), and the new
  // target needs a whole frame, also while a modal sizing loop runs.
  void WindowResized(int AWidth, int AHeight) {
    if (!FWindow || AWidth <= 0 || AHeight <= 0) return;  // minimised
    if (FPainter) FPainter->Resize(AWidth, AHeight);
    if (DevicePixels(FForm.ClientWidth(), FDpi) != AWidth ||
        DevicePixels(FForm.ClientHeight(), FDpi) != AHeight) {
      FSyncingSize = true;
      FForm.SetClientSize(static_cast<float>(AWidth) / Scale(), static_cast<float>(AHeight) / Scale());
      FSyncingSize = false;
    }
    FForm.InvalidateAll();
    InvalidateRect(FWindow, nullptr, FALSE);
  }

  // The loop's part: the form's changed area becomes the window's update
  // region, painted now rather than when the queue runs dry. Returns
  // whether a frame reached the window.
  bool PaintFrame() override {
    if (!FWindow || !FForm.NeedsPaint()) return false;
    if (!FForm.Showing() || !IsWindowVisible(FWindow) || IsIconic(FWindow)) {
      FForm.TakeDirtyRect();  // a window shown again is painted whole
      return false;
    }
    const RECT r = DeviceRect(FForm.DirtyRect());
    if (r.right <= r.left || r.bottom <= r.top) {
      FForm.TakeDirtyRect();
      return false;
    }
    InvalidateRect(FWindow, &r, FALSE);
    FPresented = false;
    UpdateWindow(FWindow);
    return FPresented;
  }

  // WM_PAINT: the update region (what the form changed, and what the
  // system uncovered), in whole device pixels; the painter gets exactly
  // that area back in units, so that painting and presenting agree.
  bool PaintUpdate() {
    TPaintScope paint(FWindow);
    const TRectF dirty = FForm.TakeDirtyRect();
    RECT client{};
    GetClientRect(FWindow, &client);
    if (!FPainter || !FForm.Showing() || client.right <= 0 || client.bottom <= 0) return false;
    RECT r = paint.Area();
    if (!dirty.IsEmpty()) {
      const RECT d = DeviceRect(dirty);
      UnionRect(&r, &r, &d);
    }
    IntersectRect(&r, &r, &client);
    if (IsRectEmpty(&r)) return false;
    const float scale = Scale();
    const TRectF area{static_cast<float>(r.left) / scale, static_cast<float>(r.top) / scale,
                      static_cast<float>(r.right) / scale, static_cast<float>(r.bottom) / scale};
    FPainter->Paint(FForm, scale, area);
    FPresented = true;
    return true;
  }

  // The pointer stays with this window from a press until the last button
  // is up, also when it leaves the window meanwhile.
  void CapturePointer(TMouseButton AButton) {
    FHeldButton = AButton;
    FCapturing = true;
    if (GetCapture() != FWindow) SetCapture(FWindow);
  }
  void ReleasePointer() {
    FCapturing = false;
    if (GetCapture() == FWindow) ReleaseCapture();
  }
  // Another window took the pointer while a button was held (a system
  // dialog, say): the press ends where it can click nothing.
  void PointerTaken() {
    if (!std::exchange(FCapturing, false)) return;
    FForm.MouseUp(FHeldButton, CurrentShift(), -1e6f, -1e6f);
  }
  // Asks Windows for WM_MOUSELEAVE while a control shows the pointer over
  // it: only then has leaving the window something to undo. (Wine polls
  // the pointer for as long as a window tracks it.)
  void TrackLeave(bool AWanted) {
    if (AWanted == FTrackingLeave) return;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), AWanted ? TME_LEAVE : TME_LEAVE | TME_CANCEL,
                          FWindow, 0};
    if (TrackMouseEvent(&track)) FTrackingLeave = AWanted;
  }
  void PointerLeft() { FTrackingLeave = false; }

 private:
  class TPaintScope {
   public:
    explicit TPaintScope(HWND AWindow) : FWindow(AWindow) { BeginPaint(FWindow, &FPaint); }
    ~TPaintScope() { EndPaint(FWindow, &FPaint); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    RECT Area() const { return FPaint.rcPaint; }

   private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
  };

  // An area in units as whole device pixels, rounded outwards.
  RECT DeviceRect(const TRectF& AArea) const {
    const float s = Scale();
    return {static_cast<LONG>(std::floor(AArea.Left * s)), static_cast<LONG>(std::floor(AArea.Top * s)),
            static_cast<LONG>(std::ceil(AArea.Right * s)), static_cast<LONG>(std::ceil(AArea.Bottom * s))};
  }

  TWin32Platform::TImpl* FPlatform;
  TForm& FForm;
  HWND FWindow = nullptr;
  std::unique_ptr<ui::paint::TWindowPainter> FPainter;
  UINT FDpi = kDefaultDpi;
  TMouseButton FHeldButton = TMouseButton::Left;
  bool FCapturing = false;
  bool FTrackingLeave = false;
  bool FSyncingSize = false;
  bool FPresented = false;
};

namespace {

LRESULT CALLBACK FormWindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  // Messages sent while the window is made, or after its host let go of
  // it, get Windows' default handling.
  auto* host = reinterpret_cast<TWin32FormHost*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  if (!host || !host->Platform()) return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  return host->Platform()->Dispatch(*host, AWindow, AMessage, AWParam, ALParam);
}

}  // namespace

// ---------------------------------------------------------------- platform

TWin32Platform::TWin32Platform() : FImpl(std::make_unique<TImpl>(*this)) {
  TImpl& p = *FImpl;
  // Units stay units on every monitor: per-monitor (v2) awareness, which
  // the program's manifest asks for too; a program without one (a test)
  // gets it here. Refused when the manifest already set it, which is fine.
  if (Dpi().SetProcessDpiAwarenessContext)
    Dpi().SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  else
    SetProcessDPIAware();

  p.Instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  // No background brush: the painter covers every pixel, so nothing is
  // erased first and nothing flickers.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &FormWindowProc;
  windowClass.hInstance = p.Instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kFormClassName;
  p.FormClass = RegisterClassExW(&windowClass);
  if (!p.FormClass) throw std::runtime_error(LastErrorText("RegisterClassExW"));
  WNDCLASSEXW wakeClass{};
  wakeClass.cbSize = sizeof(wakeClass);
  wakeClass.lpfnWndProc = &WakeWindowProc;
  wakeClass.hInstance = p.Instance;
  wakeClass.lpszClassName = kWakeClassName;
  p.WakeClass = RegisterClassExW(&wakeClass);
  if (p.WakeClass)
    p.WakeWindow = CreateWindowExW(0, kWakeClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   p.Instance, nullptr);
  if (!p.WakeWindow) {
    const std::string error = LastErrorText("CreateWindowExW (message window)");
    if (p.WakeClass) UnregisterClassW(kWakeClassName, p.Instance);
    UnregisterClassW(kFormClassName, p.Instance);
    throw std::runtime_error(error);
  }
  SetWindowLongPtrW(p.WakeWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&p.WakePending));
  try {
    ui::paint::Install();
  } catch (...) {
    DestroyWindow(p.WakeWindow);
    UnregisterClassW(kWakeClassName, p.Instance);
    UnregisterClassW(kFormClassName, p.Instance);
    throw;
  }

  // The thread's message queue exists from here on, so WakeUp can post to it.
  MSG peek;
  PeekMessageW(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  p.LoopThread = GetCurrentThreadId();

  p.Settings = std::make_unique<TWin32Settings>();
  // A program started from the desktop has no standard error: what the
  // application reports goes to the debugger's output instead.
  if (!HasStandardError() && !Application().OnException) {
    Application().OnException = [](const std::string& AMessage) {
      const std::u16string text = u"Exception: " + Utf8ToUtf16(AMessage) + u"\n";
      OutputDebugStringW(Wide(text));
    };
    p.RoutedExceptions = true;
  }
  p.Previous = Application().Platform();
  Application().SetPlatform(this);
  p.Driver = std::make_unique<TFrameDriver>(
      TFrameDriver::THooks{[this] { return FImpl->RefreshPeriod(); }, [this] { WakeUp(); },
                           [this] {
                             if (OnFramePresented) OnFramePresented(Now());
                           }},
      Now());
}

TWin32Platform::~TWin32Platform() {
  // First: no other thread's wake-up (Queue) reaches this platform from now.
  Application().RemovePlatform(this, FImpl->Previous);
  FImpl->Driver->Stop();
  Application().DestroyForms();
  // Forms the application does not own may outlive the platform; their
  // windows may not outlive the window class and the painter.
  for (IFrameWindow* window : std::vector<IFrameWindow*>(FImpl->Driver->Windows()))
    static_cast<TWin32FormHost*>(window)->Detach();
  FImpl->SetFineTimer(false);
  FImpl->Settings.reset();
  if (FImpl->RoutedExceptions) Application().OnException = nullptr;
  // Work still queued is dropped with the loop that would have run it.
  SetWindowLongPtrW(FImpl->WakeWindow, GWLP_USERDATA, 0);
  DestroyWindow(FImpl->WakeWindow);
  UnregisterClassW(kWakeClassName, FImpl->Instance);
  UnregisterClassW(kFormClassName, FImpl->Instance);
  ui::paint::Shutdown();
}

double TWin32Platform::Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

double TWin32Platform::FrameRate() const { return 1.0 / FImpl->RefreshPeriod(); }

HWND__* TWin32Platform::WindowOf(const TForm& AForm) const {
  for (IFrameWindow* w : FImpl->Driver->Windows())
    if (auto* h = static_cast<TWin32FormHost*>(w); &h->Form() == &AForm) return h->Window();
  return nullptr;
}

void TWin32Platform::SetAccessibleObjects(IWin32AccessibleObjects* AObjects) {
  FImpl->AccessibleObjects = AObjects;
}

IWin32AccessibleObjects* TWin32Platform::AccessibleObjects() const {
  return FImpl->AccessibleObjects;
}

std::unique_ptr<IFormHost> TWin32Platform::CreateFormHost(TForm& AForm) {
  return std::make_unique<TWin32FormHost>(*FImpl, AForm);
}

void TWin32Platform::WakeUp() {
  // On the loop's own thread the loop is not waiting: it looks at the
  // application, its queue and the timer again before it blocks. From any
  // other thread: PostMessageW may be called from any thread.
  if (GetCurrentThreadId() == FImpl->LoopThread) return;
  if (!FImpl->WakePending.exchange(true) && !PostMessageW(FImpl->WakeWindow, kWakeMessage, 0, 0))
    FImpl->WakePending = false;
}

void TWin32Platform::RunLoop() {
  FImpl->Driver->Run(*FImpl);
  FImpl->SetFineTimer(false);
}

// ---------------------------------------------------------------- loop parts

bool TWin32Platform::TImpl::WaitForEvents(double ADeadline) {
  if (ADeadline == TFrameDriver::kNoDeadline) {
    SetFineTimer(false);
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  } else {
    SetFineTimer(true);
    const double wait = ADeadline - Now();
    if (wait > 0)
      MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::ceil(wait * 1000)),
                                  QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  HasWaited = PeekMessageW(&Waited, nullptr, 0, 0, PM_REMOVE) != 0;
  return HasWaited;
}

void TWin32Platform::TImpl::DispatchEvents() {
  if (!std::exchange(HasWaited, false)) return;
  MSG msg = Waited;
  do {
    if (msg.message == WM_QUIT) {  // the system asking the program to end
      Application().Terminate();
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  } while (!Application().Terminated() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TWin32FormHost* TWin32Platform::TImpl::HostOf(HWND AWindow) const {
  for (IFrameWindow* w : Driver->Windows())
    if (auto* h = static_cast<TWin32FormHost*>(w); h->Window() == AWindow) return h;
  return nullptr;
}

TForm* TWin32Platform::TImpl::KeyTarget(HWND AWindow) const {
  if (TWin32FormHost* h = HostOf(AWindow)) return &h->Form();
  return Screen().ActiveForm();
}

double TWin32Platform::TImpl::RefreshPeriod() const {
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  MONITORINFOEXW monitor{};
  monitor.cbSize = sizeof(monitor);
  const wchar_t* device = nullptr;  // the primary display
  if (Driver && !Driver->Windows().empty()) {
    const auto* first = static_cast<const TWin32FormHost*>(Driver->Windows().front());
    HMONITOR m = MonitorFromWindow(first->Window(), MONITOR_DEFAULTTOPRIMARY);
    if (m && GetMonitorInfoW(m, &monitor)) device = monitor.szDevice;
  }
  // 0 and 1 stand for the hardware's default rate.
  if (EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency >= 24 &&
      mode.dmDisplayFrequency <= 500)
    return 1.0 / mode.dmDisplayFrequency;
  return 1.0 / 60;
}

void TWin32Platform::TImpl::SetFineTimer(bool AOn) {
  if (AOn == FineTimer) return;
  FineTimer = AOn;
  if (AOn) timeBeginPeriod(1);
  else timeEndPeriod(1);
}

LRESULT TWin32Platform::TImpl::Dispatch(TWin32FormHost& AHost, HWND AWindow, UINT AMessage,
                                        WPARAM AWParam, LPARAM ALParam) {
  // Nothing may unwind through Windows' own frames: every handler's
  // exception is reported here. A handler may free the form and its host,
  // so nothing touches AHost after one ran.
  try {
    switch (AMessage) {
      case WM_CLOSE:
        AHost.Form().Close();  // the form decides; Windows does not destroy the window
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(AWParam) == WA_INACTIVE) AHost.Form().Deactivate();
        else AHost.Form().Activate();
        break;  // Windows then gives the window the keyboard focus
      case WM_MOUSELEAVE:
        AHost.PointerLeft();
        AHost.Form().MouseLeave();
        return 0;
      case WM_SETTINGCHANGE:
        if (Settings) Settings->SettingsChanged();
        break;
      case WM_ERASEBKGND:
        return 1;  // the next paint covers it
      case WM_PAINT:
        if (AHost.PaintUpdate()) Driver->Presented();
        return 0;
      case WM_SIZE:
        if (AWParam != SIZE_MINIMIZED) AHost.WindowResized(LOWORD(ALParam), HIWORD(ALParam));
        return 0;
      case WM_DPICHANGED:
        AHost.DpiChanged(LOWORD(AWParam), *reinterpret_cast<const RECT*>(ALParam));
        return 0;
      // Dragging the frame runs a loop of Windows' own: animations go on
      // from a timer meanwhile.
      case WM_ENTERSIZEMOVE:
        SetTimer(AWindow, kSizeMoveTimer, static_cast<UINT>(std::lround(1000 / Driver->FrameRate())),
                 nullptr);
        return 0;
      case WM_EXITSIZEMOVE:
        KillTimer(AWindow, kSizeMoveTimer);
        return 0;
      case WM_TIMER:
        if (AWParam != kSizeMoveTimer) break;
        Driver->Turn(TWin32Platform::Now());
        return 0;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MBUTTONDBLCLK:
        PointerEvent(AHost, AMessage, AWParam, ALParam);
        return 0;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(ALParam) != AWindow) AHost.PointerTaken();
        return 0;
      case WM_KEYDOWN:
      case WM_KEYUP:
        KeyEvent(AWindow, AWParam, ALParam, AMessage == WM_KEYDOWN);
        return 0;
      // Alt combinations reach the form too, and then Windows (Alt+F4
      // closes, Alt+Space opens the window menu).
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        KeyEvent(AWindow, AWParam, ALParam, AMessage == WM_SYSKEYDOWN);
        break;
      case WM_CHAR:
        TextEvent(AWindow, AWParam);
        return 0;
      // Screen readers ask for the window's accessible object.
      case WM_GETOBJECT:
        if (std::intptr_t result = 0;
            AccessibleObjects &&
            AccessibleObjects->ObjectRequested(AHost.Form(), AWindow, AWParam, ALParam, result))
          return result;
        break;
      default:
        break;
    }
  } catch (...) {
    Application().HandleException(std::current_exception());
    if (AMessage == WM_CLOSE || AMessage == WM_PAINT) return 0;
  }
  return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
}

void TWin32Platform::TImpl::PointerEvent(TWin32FormHost& AHost, UINT AMessage, WPARAM AWParam,
                                         LPARAM ALParam) {
  // Pointer positions come in device pixels; the form works in units.
  const float scale = AHost.Scale();
  const float x = static_cast<float>(GET_X_LPARAM(ALParam)) / scale;
  const float y = static_cast<float>(GET_Y_LPARAM(ALParam)) / scale;
  const auto keys = static_cast<std::uint32_t>(GET_KEYSTATE_WPARAM(AWParam));
  TShiftState shift = ShiftFromWin32(keys, KeyHeld(VK_MENU));
  TForm& form = AHost.Form();
  TWeakRef<TForm> alive(&form);
  const auto button = MouseButtonFromWin32(AMessage);
  if (AMessage == WM_MOUSEMOVE) {
    form.MouseMove(shift, x, y);
  } else if (!button) {
    return;
  } else if (button->Down) {
    AHost.CapturePointer(button->Button);
    if (button->Double) shift |= TShift::Double;
    form.MouseDown(button->Button, shift, x, y);
  } else {
    form.MouseUp(button->Button, shift, x, y);
    if (alive && (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) AHost.ReleasePointer();
  }
  if (alive) AHost.TrackLeave(form.Hovered() != nullptr);
}

void TWin32Platform::TImpl::KeyEvent(HWND AWindow, WPARAM AVirtualKey, LPARAM AFlags, bool ADown) {
  TForm* form = KeyTarget(AWindow);
  const TKey key = KeyFromWin32(static_cast<std::uint32_t>(AVirtualKey));
  // Bit 30: the key was down already, so this press is the auto-repeat's.
  TShiftState shift = CurrentShift();
  if (ADown && (AFlags & (LPARAM{1} << 30))) shift |= TShift::Repeat;
  if (ADown) Driver->KeyDown(form, key, shift);
  else Driver->KeyUp(form, key, CurrentShift());
}

void TWin32Platform::TImpl::TextEvent(HWND AWindow, WPARAM AChar) {
  // A character outside the basic plane comes as two messages, one per
  // UTF-16 unit; what is not typed text (control characters) reaches no one.
  const auto c = static_cast<char16_t>(AChar);
  Driver->Text(KeyTarget(AWindow), IsTypedCharacter(c) ? std::u16string_view(&c, 1) : std::u16string_view(),
               CurrentShift());
}

// ---------------------------------------------------------------- start-up errors

void ShowStartupError(std::u16string_view ATitle, std::string_view AMessage) {
  if (HasStandardError()) {
    std::fprintf(stderr, "%s: %.*s\n", Utf16ToUtf8(ATitle).c_str(), static_cast<int>(AMessage.size()),
                 AMessage.data());
    std::fflush(stderr);
    return;
  }
  const std::u16string title(ATitle);
  const std::u16string text = Utf8ToUtf16(AMessage);
  MessageBoxW(nullptr, Wide(text), Wide(title), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace ui::win32
