// The display scale of the screen and of windows, for the Win32 host and
// the UI Automation provider beside it. The functions Windows 10 brought
// are looked up at run time, so that the program still starts on Windows 7,
// where every window has the screen's scale; ModuleFunction serves every
// such look-up.
#pragma once

#include <windows.h>

namespace ui::win32 {

constexpr UINT kDefaultDpi = 96;

// AModule's function AName as the function pointer type F, or null where
// the module has none of that name.
template <class F>
F ModuleFunction(HMODULE AModule, const char* AName) {
  // Through a plain function type: FARPROC is a placeholder for any signature.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(AModule, AName)));
}

// A function of a system library already loaded, or null where this
// Windows has none of that name.
template <class F>
F SystemFunction(const wchar_t* ALibrary, const char* AName) {
  HMODULE module = GetModuleHandleW(ALibrary);
  return module ? ModuleFunction<F>(module, AName) : nullptr;
}

// The functions newer than Windows 7; null where the system lacks them.
struct TDpiFunctions {
  using TSetAwarenessContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  using TGetDpiForSystem = UINT(WINAPI*)();
  using TAdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  TSetAwarenessContext SetProcessDpiAwarenessContext =
      SystemFunction<TSetAwarenessContext>(L"user32.dll", "SetProcessDpiAwarenessContext");
  TGetDpiForWindow GetDpiForWindow =
      SystemFunction<TGetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
  TGetDpiForSystem GetDpiForSystem =
      SystemFunction<TGetDpiForSystem>(L"user32.dll", "GetDpiForSystem");
  TAdjustForDpi AdjustWindowRectExForDpi =
      SystemFunction<TAdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
};

// Looked up once, on first use.
const TDpiFunctions& Dpi();

// The screen's DPI as GDI reports it (96 where it reports none).
UINT ScreenDpi();
// The system's DPI, else the screen's.
UINT SystemDpi();
// AWindow's DPI where Windows keeps one per window, else the screen's.
UINT WindowDpi(HWND AWindow);
// AUnits at ADpi, rounded, at least one pixel.
int DevicePixels(float AUnits, UINT ADpi);

}  // namespace ui::win32
