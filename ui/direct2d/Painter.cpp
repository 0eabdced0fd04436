#include "ui/paint/Painter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "ui/core/Style.h"
#include "ui/core/Utf.h"
#include "ui/direct2d/D2DCanvas.h"
#include "ui/direct2d/TextEngine.h"

namespace ui::paint {

namespace {

class TDirectWriteTextService final : public ITextLayoutService {
 public:
  TSizeF MeasureText(std::u16string_view AText, const TTextSettings& ASettings,
                     float AMaxWidth) override {
    return TTextEngine::Instance().Measure(AText, ASettings, AMaxWidth);
  }
};

// The render target PaintForm draws into: a WIC bitmap that only grows, so
// that renders at 1x and 2x, or of forms of several sizes, reuse one target
// (making a target is the expensive part). Each call copies the area it
// repainted out into the caller's pixels.
struct TTarget {
  int Width = 0;
  int Height = 0;
  ComPtr<IWICBitmap> Bitmap;
  ComPtr<ID2D1RenderTarget> Target;
  ComPtr<ID2D1SolidColorBrush> Brush;
  TBaseLayer Base;  // made on Target

  void Release() { *this = {}; }
  // Throws when WIC or Direct2D refuse.
  ID2D1RenderTarget* For(int AWidth, int AHeight) {
    if (Target && AWidth <= Width && AHeight <= Height) return Target.Get();
    const int width = std::max(AWidth, Width), height = std::max(AHeight, Height);
    Release();
    Check(TFactories::Instance().Wic()->CreateBitmap(static_cast<UINT>(width),
                                                     static_cast<UINT>(height),
                                                     GUID_WICPixelFormat32bppPBGRA,
                                                     WICBitmapCacheOnLoad, &Bitmap),
          "IWICImagingFactory::CreateBitmap");
    // 96 DPI: one device-independent pixel is one device pixel, and the
    // canvas applies the form's scale itself.
    const D2D1_RENDER_TARGET_PROPERTIES properties{
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
        96,
        96,
        D2D1_RENDER_TARGET_USAGE_NONE,
        D2D1_FEATURE_LEVEL_DEFAULT};
    Check(TFactories::Instance().D2D()->CreateWicBitmapRenderTarget(Bitmap.Get(), &properties, &Target),
          "ID2D1Factory::CreateWicBitmapRenderTarget");
    // ClearType needs an opaque target; grey antialiasing looks the same in
    // an image and in a window (and as the Linux painter draws text).
    Target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    Check(Target->CreateSolidColorBrush({0, 0, 0, 1}, &Brush), "CreateSolidColorBrush");
    Width = width;
    Height = height;
    return Target.Get();
  }
};

TTarget& Target() {
  static TTarget target;
  return target;
}

}  // namespace

// DirectWrite's system font collection is made at the first text.
void BeginFontSetUp(std::vector<std::pair<TFont, std::u16string>>) {}
void EndFontSetUp() {}
void SharedWithOtherLibraries() {}

void Install() {
  // The Windows style's font first, then the style's own list.
  std::string& families = Style().UIFontFamily;
  constexpr std::string_view kSystemFont = "Segoe UI";
  if (!families.starts_with(kSystemFont))
    families = std::string(kSystemFont) + (families.empty() ? "" : ", ") + families;
  RegisterTextService(std::make_shared<TDirectWriteTextService>());
}

void Shutdown() {
  UnregisterTextService();
  // Everything made from the factories goes before them.
  Target().Release();
  TGeometryCache::Instance().Clear();
  TTextEngine::Instance().Reset();
  TFactories::Instance().Release();
}

namespace {

// Draws with ADraw on a target of at least ATargetWidth x ATargetHeight,
// a lost device costing one more try on a new target, then copies AArea
// out into the caller's pixels, whose first pixel is (AOriginX, AOriginY)
// of the target. They stay as they were when Direct2D or WIC refuse.
template <class F>
void PaintArea(const TPixelBox& AArea, int ATargetWidth, int ATargetHeight, void* APixels, int AStride,
               int AOriginX, int AOriginY, F&& ADraw) {
  try {
    for (int attempt = 0;; ++attempt) {
      ID2D1RenderTarget* target = Target().For(ATargetWidth, ATargetHeight);
      target->BeginDraw();
      ADraw(target);
      const HRESULT result = target->EndDraw();
      if (result == kRecreateTarget && attempt == 0) {
        Target().Release();
        continue;
      }
      Check(result, "ID2D1RenderTarget::EndDraw");
      break;
    }
    const WICRect rect{AArea.X0, AArea.Y0, AArea.X1 - AArea.X0, AArea.Y1 - AArea.Y0};
    ComPtr<IWICBitmapLock> lock;
    Check(Target().Bitmap->Lock(&rect, WICBitmapLockRead, &lock), "IWICBitmap::Lock");
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    Check(lock->GetStride(&stride), "IWICBitmapLock::GetStride");
    Check(lock->GetDataPointer(&size, &data), "IWICBitmapLock::GetDataPointer");
    auto* out = static_cast<std::uint8_t*>(APixels);
    for (int y = 0; y < rect.Height; ++y)
      std::memcpy(out + static_cast<std::ptrdiff_t>(rect.Y - AOriginY + y) * AStride + (rect.X - AOriginX) * 4,
                  data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(rect.Width) * 4);
  } catch (const std::exception&) {
    // The next call starts afresh.
    Target().Release();
  }
}

}  // namespace

void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               TPixelFormat, const TRectF* AClip) {
  // Both layouts are the same 32-bit words here: the target's premultiplied
  // BGRA, whose top byte an RGB24 reader ignores.
  if (!APixels || AWidth <= 0 || AHeight <= 0 || !(AScale > 0)) return;
  const TPixelBox area = RepaintBox(AClip, AScale, AWidth, AHeight);
  if (area.IsEmpty()) return;
  PaintArea(area, AWidth, AHeight, APixels, AStride, 0, 0, [&](ID2D1RenderTarget* ATarget) {
    PaintFormArea(ATarget, Target().Brush.Get(), AForm, AScale, area, &Target().Base);
  });
}

void PaintFormLayers(TForm& AForm, std::size_t AFirst, void* APixels, int AStride,
                     const TDeviceRect& AHeld, float AScale, const TDeviceRect& APaint) {
  if (!APixels || AHeld.X1 <= AHeld.X0 || AHeld.Y1 <= AHeld.Y0 || AHeld.X0 < 0 || AHeld.Y0 < 0 ||
      !(AScale > 0))
    return;
  const TPixelBox area{std::max(AHeld.X0, APaint.X0), std::max(AHeld.Y0, APaint.Y0),
                       std::min(AHeld.X1, APaint.X1), std::min(AHeld.Y1, APaint.Y1)};
  if (area.IsEmpty()) return;
  // The target holds the window from its top-left corner to the area held.
  PaintArea(area, AHeld.X1, AHeld.Y1, APixels, AStride, AHeld.X0, AHeld.Y0, [&](ID2D1RenderTarget* ATarget) {
    ATarget->SetTransform({1, 0, 0, 1, 0, 0});
    const D2D1_RECT_F clip{static_cast<float>(area.X0), static_cast<float>(area.Y0),
                           static_cast<float>(area.X1), static_cast<float>(area.Y1)};
    ATarget->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
    ATarget->Clear({0, 0, 0, 0});
    {
      TD2DCanvas canvas(ATarget, Target().Brush.Get(), AScale,
                        {area.X0 / AScale, area.Y0 / AScale, area.X1 / AScale, area.Y1 / AScale});
      AForm.PaintLayers(canvas, AFirst, AForm.Children().size());
    }
    ATarget->SetTransform({1, 0, 0, 1, 0, 0});
    ATarget->PopAxisAlignedClip();
  });
}

bool TBitmap::SavePng(const std::string& APath) const {
  if (Width <= 0 || Height <= 0 || Pixels.size() < static_cast<std::size_t>(Width) * Height)
    return false;
  // PNG holds straight alpha: 0xAARRGGBB words are WIC's BGRA bytes.
  std::vector<std::uint32_t> straight(static_cast<std::size_t>(Width) * Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) straight[static_cast<std::size_t>(y) * Width + x] = Pixel(x, y);
  try {
    IWICImagingFactory* wic = TFactories::Instance().Wic();
    const std::u16string path = Utf8ToUtf16(APath);
    ComPtr<IWICStream> stream;
    Check(wic->CreateStream(&stream), "IWICImagingFactory::CreateStream");
    Check(stream->InitializeFromFilename(reinterpret_cast<const WCHAR*>(path.c_str()), GENERIC_WRITE),
          "IWICStream::InitializeFromFilename");
    ComPtr<IWICBitmapEncoder> encoder;
    Check(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), "CreateEncoder");
    Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "IWICBitmapEncoder::Initialize");
    ComPtr<IWICBitmapFrameEncode> frame;
    Check(encoder->CreateNewFrame(&frame, nullptr), "CreateNewFrame");
    Check(frame->Initialize(nullptr), "IWICBitmapFrameEncode::Initialize");
    Check(frame->SetSize(static_cast<UINT>(Width), static_cast<UINT>(Height)), "SetSize");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    Check(frame->SetPixelFormat(&format), "SetPixelFormat");
    if (format != GUID_WICPixelFormat32bppBGRA) return false;
    const UINT stride = static_cast<UINT>(Width) * 4;
    Check(frame->WritePixels(static_cast<UINT>(Height), stride, stride * static_cast<UINT>(Height),
                             reinterpret_cast<BYTE*>(straight.data())),
          "WritePixels");
    Check(frame->Commit(), "IWICBitmapFrameEncode::Commit");
    Check(encoder->Commit(), "IWICBitmapEncoder::Commit");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string UsedFontFamily(std::u16string_view AText, const TTextSettings& ASettings) {
  return TTextEngine::Instance().UsedFamily(AText, ASettings);
}

}  // namespace ui::paint
