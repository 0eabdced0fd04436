#include "ui/direct2d/WindowPainter.h"

#include <windows.h>

#include "ui/direct2d/D2DCanvas.h"

namespace ui::paint {

// The window's render target presents a back buffer that keeps the whole
// last frame: a paint redraws the form's dirty area into the back buffer
// and copies all of it to the window. What the window shows then never
// depends on whether the swap chain kept its contents (drivers, remote
// sessions and Wine differ there), and a lost device just repaints all.
struct TWindowPainter::TImpl {
  HWND Window = nullptr;
  int Width = 0;  // client size in device pixels
  int Height = 0;
  float Scale = 0;  // of the frame in the back buffer
  bool Whole = true;  // the back buffer does not hold a whole frame
  ComPtr<ID2D1HwndRenderTarget> Target;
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
  // Throws when Direct2D refuses.
  void Make() {
    if (!Target) {
      // 96 DPI: one device-independent pixel is one device pixel, and the
      // canvas applies the form's scale itself. Presenting keeps to the
      // display's refresh (Wine presents nothing when told not to wait).
      const D2D1_RENDER_TARGET_PROPERTIES properties{
          D2D1_RENDER_TARGET_TYPE_DEFAULT, {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
          96, 96, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT};
      const D2D1_HWND_RENDER_TARGET_PROPERTIES window{Window, PixelSize(),
                                                      D2D1_PRESENT_OPTIONS_NONE};
      Check(TFactories::Instance().D2D()->CreateHwndRenderTarget(&properties, &window, &Target),
            "ID2D1Factory::CreateHwndRenderTarget");
    }
    if (!Back) {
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
  // A device lost in either step costs one more try on new targets.
  for (int attempt = 0;; ++attempt) {
    p.Make();
    // 1. The dirty area into the back buffer; all of the form when the
    //    buffer is new or the scale changed.
    const bool whole = p.Whole || AScale != p.Scale;
    const D2D1_RECT_U area = DeviceArea(whole ? nullptr : &AArea, AScale, p.Width, p.Height);
    p.Back->BeginDraw();
    if (area.right > area.left) PaintFormArea(p.Back.Get(), p.Brush.Get(), AForm, AScale, area);
    HRESULT result = p.Back->EndDraw();
    if (result >= 0) {
      p.Whole = false;
      p.Scale = AScale;
      // 2. The whole frame to the window, pixel for pixel.
      p.Target->BeginDraw();
      p.Target->SetTransform({1, 0, 0, 1, 0, 0});
      p.Target->DrawBitmap(p.BackBitmap.Get(), nullptr, 1.0f,
                           D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
      result = p.Target->EndDraw();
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
  p.ReleaseBack();
  // The window's target keeps its device; one that cannot resize is made anew.
  if (p.Target && p.Target->Resize(p.PixelSize()) < 0) p.Release();
}

}  // namespace ui::paint
