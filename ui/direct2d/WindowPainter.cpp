#include "ui/direct2d/WindowPainter.h"

#include <windows.h>

#include "ui/direct2d/D2DCanvas.h"

namespace ui::paint {

// A paint redraws the form's dirty area into a back buffer that keeps the
// whole last frame, then copies that area of it into the window's device
// context through a DC render target. The window's pixels are then the
// system's, as a GDI program's are: it keeps them while they show and asks
// for what it lost (WM_PAINT's update region, which the host passes on),
// and nothing depends on a swap chain keeping its contents (drivers,
// remote sessions and Wine differ there; Wine shows a new swap chain's
// first frames not at all). A lost device repaints all.
struct TWindowPainter::TImpl {
  HWND Window = nullptr;
  int Width = 0;  // client size in device pixels
  int Height = 0;
  float Scale = 0;  // of the frame in the back buffer
  bool Whole = true;  // the back buffer does not hold a whole frame
  ComPtr<ID2D1DCRenderTarget> Target;
  ComPtr<ID2D1BitmapRenderTarget> Back;
  ComPtr<ID2D1Bitmap> BackBitmap;
  ComPtr<ID2D1SolidColorBrush> Brush;

  D2D1_SIZE_U PixelSize() const {
    return {static_cast<UINT32>(std::max(Width, 1)), static_cast<UINT32>(std::max(Height, 1))};
  }
  void ReleaseBack() {
    Brush.Reset();
    BackBitmap.Reset();
    Back.Reset();
    Whole = true;
  }
  void Release() {
    ReleaseBack();
    Target.Reset();
  }
  // Makes what is missing. Throws when Direct2D refuses.
  void Make(HDC ADc) {
    if (!Target) {
      // 96 DPI: one device-independent pixel is one device pixel, and the
      // canvas applies the form's scale itself.
      const D2D1_RENDER_TARGET_PROPERTIES properties{
          D2D1_RENDER_TARGET_TYPE_DEFAULT, {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
          96, 96, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT};
      Check(TFactories::Instance().D2D()->CreateDCRenderTarget(&properties, &Target),
            "ID2D1Factory::CreateDCRenderTarget");
    }
    if (!Back) {
      // The target makes resources for the device it is bound to.
      const RECT client{0, 0, Width, Height};
      Check(Target->BindDC(ADc, &client), "ID2D1DCRenderTarget::BindDC");
      const D2D1_SIZE_U pixels = PixelSize();
      const D2D1_SIZE_F size{static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
      Check(Target->CreateCompatibleRenderTarget(&size, &pixels, nullptr,
                                                 D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, &Back),
            "CreateCompatibleRenderTarget");
      // Grey antialiasing, as in headless renders (see Painter.cpp).
      Back->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
      Check(Back->GetBitmap(&BackBitmap), "ID2D1BitmapRenderTarget::GetBitmap");
      Check(Back->CreateSolidColorBrush({0, 0, 0, 1}, &Brush), "CreateSolidColorBrush");
      Whole = true;
    }
  }
};

TWindowPainter::TWindowPainter(HWND__* AWindow) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Window = AWindow;
  TFactories::Instance().D2D();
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
  // A device lost in either step costs one more try on new targets.
  for (int attempt = 0;; ++attempt) {
    p.Make(dc.Dc);
    // 1. The dirty area into the back buffer; all of the form when the
    //    buffer is new or the scale changed.
    const bool whole = p.Whole || AScale != p.Scale;
    const TPixelBox area = RepaintBox(whole ? nullptr : &AArea, AScale, p.Width, p.Height);
    p.Back->BeginDraw();
    if (!area.IsEmpty()) PaintFormArea(p.Back.Get(), p.Brush.Get(), AForm, AScale, area);
    HRESULT result = p.Back->EndDraw();
    if (result >= 0) {
      p.Whole = false;
      p.Scale = AScale;
      // 2. The same area into the window, pixel for pixel.
      const RECT window{area.X0, area.Y0, area.X1, area.Y1};
      const float w = static_cast<float>(area.X1 - area.X0);
      const float h = static_cast<float>(area.Y1 - area.Y0);
      const D2D1_RECT_F from{static_cast<float>(area.X0), static_cast<float>(area.Y0),
                             static_cast<float>(area.X1), static_cast<float>(area.Y1)};
      if (!area.IsEmpty() && (result = p.Target->BindDC(dc.Dc, &window)) >= 0) {
        p.Target->BeginDraw();
        p.Target->SetTransform({1, 0, 0, 1, 0, 0});
        p.Target->DrawBitmap(p.BackBitmap.Get(), {0, 0, w, h}, 1.0f,
                             D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &from);
        result = p.Target->EndDraw();
      }
    }
    if (result == kRecreateTarget && attempt == 0) {
      p.Release();
      continue;
    }
    Check(result, "presenting the window's frame");
    return;
  }
}

void TWindowPainter::Resize(int AWidth, int AHeight) {
  TImpl& p = *FImpl;
  if (AWidth == p.Width && AHeight == p.Height) return;
  p.Width = AWidth;
  p.Height = AHeight;
  // The DC target is bound at the new size on the next paint.
  p.ReleaseBack();
}

}  // namespace ui::paint
