/*
 * Reports screen, system and window DPI, each falling back to GDI's screen value and then to 96
 * when a newer function is missing or returns 0.
 */
#include "ui/win32/Win32Dpi.h"

#include <algorithm>
#include <cmath>

namespace ui::win32 {

const TDpiFunctions& Dpi() {
  static const TDpiFunctions functions;
  return functions;
}

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT SystemDpi() {
  const UINT dpi = Dpi().GetDpiForSystem ? Dpi().GetDpiForSystem() : 0;
  return dpi ? dpi : ScreenDpi();
}

UINT WindowDpi(HWND AWindow) {
  const UINT dpi = Dpi().GetDpiForWindow ? Dpi().GetDpiForWindow(AWindow) : 0;
  return dpi ? dpi : ScreenDpi();
}

int DevicePixels(float AUnits, UINT ADpi) {
  // 10 units at 144 DPI give 15 pixels; 0.3 units at 96 DPI round to 0 and are raised to 1.
  return std::max(1, static_cast<int>(std::lround(AUnits * static_cast<float>(ADpi) / kDefaultDpi)));
}

}  // namespace ui::win32
