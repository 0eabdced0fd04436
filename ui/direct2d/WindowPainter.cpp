#include "ui/direct2d/WindowPainter.h"

#include <windows.h>

#include "ui/direct2d/D2DCanvas.h"

namespace ui::paint {

// A paint redraws the form's dirty area into a back buffer that keeps the
// whole last frame, a WIC bitmap in the process's memory, then copies that
// area of it into the window's device context with GDI. The window's
// pixels are then the system's, as a GDI program's are: it keeps them while
// they show and asks for what it lost (WM_PAINT's update region, which the
// host passes on), and nothing depends on a swap chain keeping its contents
// (drivers, remote sessions and Wine differ there; Wine shows a new swap
// chain's first frames not at all). Direct2D draws into a WIC bitmap on
// the CPU, which for a window of a dialog's size costs less than taking a
// frame back from the GPU (on Windows as under Wine, where a render target
// bound to a device context costs another whole-window pass as well). A
// lost target repaints all.
struct TWindowPainter::TImpl {
  HWND Window = nullptr;
  int Width = 0;  // client size in device pixels
  int Height = 0;
  float Scale = 0;  // of the frame in the back buffer
  bool Whole = true;  // the back buffer does not hold a whole frame
  ComPtr<IWICBitmap> Bitmap;
  ComPtr<ID2D1RenderTarget> Back;
  ComPtr<ID2D1SolidColorBrush> Brush;
  TBaseLayer Base;  // made on Back

  void Release() {
    Base.Release();
    Brush.Reset();
    Back.Reset();
    Bitmap.Reset();
    Whole = true;
  }
  // Makes what is missing. Throws when WIC or Direct2D refuse.
  void Make() {
    if (Back) return;
    Check(TFactories::Instance().Wic()->CreateBitmap(static_cast<UINT>(std::max(Width, 1)),
                                                     static_cast<UINT>(std::max(Height, 1)),
                                                     GUID_WICPixelFormat32bppPBGRA,
                                                     WICBitmapCacheOnLoad, &Bitmap),
          "IWICImagingFactory::CreateBitmap");
    // 96 DPI: one device-independent pixel is one device pixel, and the
    // canvas applies the form's scale itself.
    const D2D1_RENDER_TARGET_PROPERTIES properties{
        D2D1_RENDER_TARGET_TYPE_DEFAULT, {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
        96, 96, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT};
    Check(TFactories::Instance().D2D()->CreateWicBitmapRenderTarget(Bitmap.Get(), &properties, &Back),
          "ID2D1Factory::CreateWicBitmapRenderTarget");
    // Grey antialiasing, as in headless renders (see Painter.cpp).
    Back->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    Check(Back->CreateSolidColorBrush({0, 0, 0, 1}, &Brush), "CreateSolidColorBrush");
    Whole = true;
  }
  // The area of the back buffer into the window, pixel for pixel.
  void Present(HDC ADc, const TPixelBox& AArea) {
    const WICRect rect{AArea.X0, AArea.Y0, AArea.X1 - AArea.X0, AArea.Y1 - AArea.Y0};
    ComPtr<IWICBitmapLock> lock;
    Check(Bitmap->Lock(&rect, WICBitmapLockRead, &lock), "IWICBitmap::Lock");
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    Check(lock->GetStride(&stride), "IWICBitmapLock::GetStride");
    Check(lock->GetDataPointer(&size, &data), "IWICBitmapLock::GetDataPointer");
    // The locked rows as a top-down DIB as wide as the bitmap's stride.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(stride / 4);
    info.bmiHeader.biHeight = -rect.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (StretchDIBits(ADc, rect.X, rect.Y, rect.Width, rect.Height, 0, 0, rect.Width, rect.Height,
                      data, &info, DIB_RGB_COLORS, SRCCOPY) == 0)
      throw std::runtime_error("StretchDIBits failed");
  }
};

TWindowPainter::TWindowPainter(HWND__* AWindow) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Window = AWindow;
  TFactories::Instance().D2D();
  TFactories::Instance().Wic();
  RECT client{};
  if (GetClientRect(AWindow, &client)) {
    FImpl->Width = client.right - client.left;
    FImpl->Height = client.bottom - client.top;
  }
}

TWindowPainter::~TWindowPainter() = default;

void TWindowPainter::Paint(TForm& AForm, float AScale, const TRectF& AArea) {
  TImpl& p = *FImpl;
  if (p.Width <= 0 || p.Height <= 0 || !(AScale > 0)) return;  // minimised
  struct TWindowDc {
    HWND Window;
    HDC Dc;
    ~TWindowDc() { ReleaseDC(Window, Dc); }
  } dc{p.Window, GetDC(p.Window)};
  if (!dc.Dc) throw std::runtime_error("GetDC failed");
  // A target lost while drawing costs one more try on a new one.
  for (int attempt = 0;; ++attempt) {
    p.Make();
    // 1. The dirty area into the back buffer; all of the form when the
    //    buffer is new or the scale changed.
    const bool whole = p.Whole || AScale != p.Scale;
    const TPixelBox area = RepaintBox(whole ? nullptr : &AArea, AScale, p.Width, p.Height);
    if (area.IsEmpty()) return;
    p.Back->BeginDraw();
    PaintFormArea(p.Back.Get(), p.Brush.Get(), AForm, AScale, area, &p.Base);
    const HRESULT result = p.Back->EndDraw();
    if (result == kRecreateTarget && attempt == 0) {
      p.Release();
      continue;
    }
    Check(result, "drawing the window's frame");
    p.Whole = false;
    p.Scale = AScale;
    // 2. The same area into the window.
    p.Present(dc.Dc, area);
    return;
  }
}

void TWindowPainter::Resize(int AWidth, int AHeight) {
  TImpl& p = *FImpl;
  if (AWidth == p.Width && AHeight == p.Height) return;
  p.Width = AWidth;
  p.Height = AHeight;
  // A back buffer of the new size on the next paint.
  p.Release();
}

}  // namespace ui::paint
