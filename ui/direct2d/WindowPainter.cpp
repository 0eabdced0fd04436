#include "ui/direct2d/WindowPainter.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "ui/direct2d/CoverBlend.h"
#include "ui/direct2d/CoverSprites.h"
#include "ui/direct2d/D2DCanvas.h"

namespace ui::paint {

// A paint redraws the form's dirty area into a back buffer that keeps the
// whole last frame, in the process's memory, then copies that area of it
// into the window's device context with GDI. The window's pixels are then
// the system's, as a GDI program's are: it keeps them while they show and
// asks for what it lost (WM_PAINT's update region, which the host passes
// on), and nothing depends on a swap chain keeping its contents (drivers,
// remote sessions and Wine differ there; Wine shows a new swap chain's
// first frames not at all). Direct2D draws into a WIC bitmap on the CPU,
// which for a window of a dialog's size costs less than taking a frame
// back from the GPU (on Windows as under Wine, where a render target bound
// to a device context costs another whole-window pass as well); what it
// drew is taken into the back buffer. A lost target repaints all.
//
// Beneath layers that cover the whole window (a dialog's backdrop and its
// panel) the window stays as it was while they animate. Its picture is
// kept here, and each frame starts from it: the covers are blended over it
// here, call by call, rectangles of one colour (the backdrop) directly
// (CoverBlend.h) and anything else (the card, its text and icon) from a
// picture Direct2D drew of that call once (CoverSprites.h). Direct2D's cost
// grows with the size of what it draws, clipped or not, so a whole-window
// backdrop, or a card, drawn by it each frame would cost that much each
// frame; a cover that clips its children is drawn by Direct2D where it
// draws, over the pixels so far. The picture beneath a new cover is the
// frame before it, when that showed no cover: only what the form says
// changed since beneath (a button let go as its click opens a dialog) is
// painted again, not the whole window.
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
  TCoverSprites Sprites;
  // The back buffer: the whole last frame, premultiplied BGRA, Width a row.
  std::vector<std::uint32_t> Frame;
  // The picture beneath the covers, and what it shows.
  std::vector<std::uint32_t> Beneath;
  TBaseKey BeneathKey;
  bool BeneathValid = false;
  // The last frame, when it showed no cover (at Scale): the form's
  // children then, and the hand-out of its dirty area it painted. A form
  // of more children pays for its picture beneath as a whole.
  static constexpr std::size_t kPlainChildren = 64;
  struct TPlainFrame {
    bool Valid = false;
    const TForm* Form = nullptr;
    std::uint64_t Take = 0;
    TAlphaColor Fill = 0;
    std::vector<const TControl*> Children;
  } Plain;
  // The pixels so far, handed to Direct2D where a cover draws over them.
  ComPtr<ID2D1Bitmap> Under;
  UINT UnderWidth = 0, UnderHeight = 0;
  TStats Stats;

  void Release() {
    Base.Release();
    Sprites.Release();
    Under.Reset();
    UnderWidth = UnderHeight = 0;
    Brush.Reset();
    Back.Reset();
    Bitmap.Reset();
    BeneathValid = false;
    Plain.Valid = false;
    Whole = true;
  }
  void ForgetBeneath() {
    std::vector<std::uint32_t>().swap(Beneath);
    BeneathValid = false;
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
    Sprites.SetTarget(Bitmap.Get(), Back.Get(), Brush.Get(), std::max(Width, 1), std::max(Height, 1));
    Frame.assign(static_cast<std::size_t>(std::max(Width, 1)) * static_cast<std::size_t>(std::max(Height, 1)), 0);
    Whole = true;
  }
  std::uint32_t* Row(std::vector<std::uint32_t>& APixels, int AY) {
    return APixels.data() + static_cast<std::ptrdiff_t>(AY) * Width;
  }
  // What Direct2D drew in AArea of the WIC bitmap into APixels.
  void Take(const TPixelBox& AArea, std::vector<std::uint32_t>& APixels) {
    const WICRect rect{AArea.X0, AArea.Y0, AArea.X1 - AArea.X0, AArea.Y1 - AArea.Y0};
    ComPtr<IWICBitmapLock> lock;
    Check(Bitmap->Lock(&rect, WICBitmapLockRead, &lock), "IWICBitmap::Lock");
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    Check(lock->GetStride(&stride), "IWICBitmapLock::GetStride");
    Check(lock->GetDataPointer(&size, &data), "IWICBitmapLock::GetDataPointer");
    for (int y = 0; y < rect.Height; ++y)
      std::memcpy(Row(APixels, rect.Y + y) + rect.X, data + static_cast<std::size_t>(y) * stride,
                  static_cast<std::size_t>(rect.Width) * 4);
  }
  // The area of the back buffer into the window, pixel for pixel.
  void Present(HDC ADc, const TPixelBox& AArea) {
    const int height = AArea.Y1 - AArea.Y0;
    // The area's rows as a top-down DIB as wide as the frame.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (StretchDIBits(ADc, AArea.X0, AArea.Y0, AArea.X1 - AArea.X0, height, AArea.X0, 0,
                      AArea.X1 - AArea.X0, height, Row(Frame, AArea.Y0), &info, DIB_RGB_COLORS,
                      SRCCOPY) == 0)
      throw std::runtime_error("StretchDIBits failed");
  }

  // Notes what the frame just painted, without covers, shows.
  void RememberPlain(TForm& AForm) {
    Plain.Valid = false;
    Plain.Children.clear();
    for (TElement* child : AForm.Children())
      if (const TControl* c = child->AsControl()) {
        if (Plain.Children.size() == kPlainChildren) return;
        Plain.Children.push_back(c);
      }
    Plain.Valid = true;
    Plain.Form = &AForm;
    Plain.Take = AForm.TakenDirtyParts().Take;
    Plain.Fill = AForm.PaintedFill();
  }
  // Where the frame in the back buffer, one without covers, differs from
  // the picture of ASplit.Beneath (empty when nowhere): what the form and
  // the children beneath asked to repaint since. None when that frame
  // cannot serve: a cover shown since, a hand-out of the dirty area it did
  // not see or that lists no parts, children gone or added beneath, a new
  // fill or scale.
  std::optional<TPixelBox> ChangedSincePlain(const TForm& AForm, float AScale, const TCoverSplit& ASplit) const {
    const TForm::TDirtyParts& taken = AForm.TakenDirtyParts();
    if (!Plain.Valid || Plain.Form != &AForm || taken.Take != Plain.Take + 1 || !taken.Complete ||
        Plain.Fill != AForm.PaintedFill() || Scale != AScale ||
        !std::equal(Plain.Children.begin(), Plain.Children.end(), ASplit.Beneath.begin(), ASplit.Beneath.end()))
      return std::nullopt;
    TRectF changed;
    for (const TForm::TDirtyPart& part : taken.Parts)
      if (std::find(ASplit.Covers.begin(), ASplit.Covers.end(), part.Child) == ASplit.Covers.end())
        changed = changed.Union(part.Rect);
    if (changed.IsEmpty()) return TPixelBox{};
    return RepaintBox(&changed, AScale, Width, Height);
  }

  HRESULT PaintArea(TForm& AForm, float AScale, const TPixelBox& AArea);
  HRESULT PaintOverCovers(TForm& AForm, float AScale, const TPixelBox& AArea, const TCoverSplit& ASplit);
  HRESULT DrawOver(TControl& AControl, float AScale, const TPixelBox& AArea);
};

// All of the form in AArea by Direct2D.
HRESULT TWindowPainter::TImpl::PaintArea(TForm& AForm, float AScale, const TPixelBox& AArea) {
  Back->BeginDraw();
  PaintFormArea(Back.Get(), Brush.Get(), AForm, AScale, AArea, &Base);
  const HRESULT result = Back->EndDraw();
  if (result >= 0) Take(AArea, Frame);
  return result;
}

HRESULT TWindowPainter::TImpl::PaintOverCovers(TForm& AForm, float AScale, const TPixelBox& AArea,
                                               const TCoverSplit& ASplit) {
  // 1. The picture beneath, made again when what it shows changed.
  std::size_t ahead = TCoverSprites::kAheadPixels;
  TBaseKey key = BaseKey(AForm, ASplit.Beneath, AScale, Width, Height);
  if (!BeneathValid || !(key == BeneathKey)) {
    BeneathValid = false;
    const std::optional<TPixelBox> changed = ChangedSincePlain(AForm, AScale, ASplit);
    const TPixelBox drawn = changed ? *changed : TPixelBox{0, 0, Width, Height};
    if (changed) Beneath = Frame;
    if (!drawn.IsEmpty()) {
      Back->BeginDraw();
      PaintBeneath(Back.Get(), Brush.Get(), AForm, AScale, ASplit.Beneath, changed ? &drawn : nullptr);
      if (const HRESULT result = Back->EndDraw(); result < 0) return result;
      Beneath.resize(Frame.size());
      Take(drawn, Beneath);
      Stats.BasePixels += static_cast<std::size_t>(drawn.X1 - drawn.X0) * static_cast<std::size_t>(drawn.Y1 - drawn.Y0);
    }
    BeneathKey = std::move(key);
    BeneathValid = true;
    ++Stats.BaseBuilds;
    if (!changed) ahead = 0;
  }
  // 2. The area starts from it.
  for (int y = AArea.Y0; y < AArea.Y1; ++y)
    std::memcpy(Row(Frame, y) + AArea.X0, Row(Beneath, y) + AArea.X0,
                static_cast<std::size_t>(AArea.X1 - AArea.X0) * 4);
  // 3. The covers, bottom first, each over the pixels so far: blended
  //    here call by call, or where that cannot be, rectangles of a colour
  //    blended here and anything else drawn by Direct2D where it draws
  //    (nothing at all while a layer is fully transparent).
  const TRectF clip{AArea.X0 / AScale, AArea.Y0 / AScale, AArea.X1 / AScale, AArea.Y1 / AScale};
  for (TControl* cover : ASplit.Covers) {
    const std::size_t before = Sprites.DrawnPixels();
    const HRESULT blended = Sprites.Paint(*cover, AScale, AArea, Frame.data(), Width, Height, ahead);
    Stats.DrawnPixels += Sprites.DrawnPixels() - before;
    if (blended < 0) return blended;
    if (blended == S_OK) continue;
    TDrawRecorder drawing(AScale, clip);
    cover->PaintTree(drawing, 1);
    const TPixelBox b = drawing.Bounds(Width, Height);
    const TPixelBox drawn{std::max(b.X0, AArea.X0), std::max(b.Y0, AArea.Y0),
                          std::min(b.X1, AArea.X1), std::min(b.Y1, AArea.Y1)};
    if (drawn.IsEmpty()) continue;
    if (drawing.Plain()) {
      BlendRects(Frame.data(), Width, AArea, drawing.Ops());
    } else if (const HRESULT result = DrawOver(*cover, AScale, drawn); result < 0) {
      return result;
    }
  }
  ++Stats.CoverFrames;
  return S_OK;
}

// AControl in AArea by Direct2D, over the pixels the frame has there.
HRESULT TWindowPainter::TImpl::DrawOver(TControl& AControl, float AScale, const TPixelBox& AArea) {
  const UINT width = static_cast<UINT>(AArea.X1 - AArea.X0);
  const UINT height = static_cast<UINT>(AArea.Y1 - AArea.Y0);
  if (!Under || width > UnderWidth || height > UnderHeight) {
    Under.Reset();
    UnderWidth = std::max(width, UnderWidth);
    UnderHeight = std::max(height, UnderHeight);
    const D2D1_BITMAP_PROPERTIES properties{
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
    if (const HRESULT result =
            Back->CreateBitmap({UnderWidth, UnderHeight}, nullptr, 0, &properties, &Under);
        result < 0)
      return result;
  }
  const D2D1_RECT_U source{0, 0, width, height};
  if (const HRESULT result =
          Under->CopyFromMemory(&source, Row(Frame, AArea.Y0) + AArea.X0, static_cast<UINT32>(Width) * 4);
      result < 0)
    return result;
  Back->BeginDraw();
  Back->SetTransform({1, 0, 0, 1, 0, 0});
  const D2D1_RECT_F area{static_cast<float>(AArea.X0), static_cast<float>(AArea.Y0),
                         static_cast<float>(AArea.X1), static_cast<float>(AArea.Y1)};
  const D2D1_RECT_F from{0, 0, static_cast<float>(width), static_cast<float>(height)};
  Back->DrawBitmap(Under.Get(), area, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &from);
  PaintControlsArea(Back.Get(), Brush.Get(), AScale, AArea, {&AControl});
  const HRESULT result = Back->EndDraw();
  if (result >= 0) {
    Take(AArea, Frame);
    Stats.DrawnPixels += static_cast<std::size_t>(width) * height;
  }
  return result;
}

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
    const TCoverSplit split = SplitAtCover(AForm);
    if (split.Covers.empty()) p.ForgetBeneath();  // nothing worth keeping
    const HRESULT result = split.Covers.empty() ? p.PaintArea(AForm, AScale, area)
                                                : p.PaintOverCovers(AForm, AScale, area, split);
    if (result == kRecreateTarget && attempt == 0) {
      p.Release();
      continue;
    }
    Check(result, "drawing the window's frame");
    if (split.Covers.empty()) p.RememberPlain(AForm);
    else p.Plain.Valid = false;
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

TWindowPainter::TStats TWindowPainter::Stats() const { return FImpl->Stats; }

}  // namespace ui::paint
