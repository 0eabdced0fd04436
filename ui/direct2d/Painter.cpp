#include "ui/paint/Painter.h"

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

void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               TPixelFormat, const TRectF* AClip) {
  // Both layouts are the same 32-bit words here: the target's premultiplied
  // BGRA, whose top byte an RGB24 reader ignores.
  if (!APixels || AWidth <= 0 || AHeight <= 0 || !(AScale > 0)) return;
  const TPixelBox area = RepaintBox(AClip, AScale, AWidth, AHeight);
  if (area.IsEmpty()) return;
  try {
    // 1. Draw; a lost device costs one more try on a new target.
    for (int attempt = 0;; ++attempt) {
      ID2D1RenderTarget* target = Target().For(AWidth, AHeight);
      target->BeginDraw();
      PaintFormArea(target, Target().Brush.Get(), AForm, AScale, area, &Target().Base);
      const HRESULT result = target->EndDraw();
      if (result == kRecreateTarget && attempt == 0) {
        Target().Release();
        continue;
      }
      Check(result, "ID2D1RenderTarget::EndDraw");
      break;
    }
    // 2. The repainted area out into the caller's pixels.
    const WICRect rect{area.X0, area.Y0, area.X1 - area.X0, area.Y1 - area.Y0};
    ComPtr<IWICBitmapLock> lock;
    Check(Target().Bitmap->Lock(&rect, WICBitmapLockRead, &lock), "IWICBitmap::Lock");
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    Check(lock->GetStride(&stride), "IWICBitmapLock::GetStride");
    Check(lock->GetDataPointer(&size, &data), "IWICBitmapLock::GetDataPointer");
    auto* out = static_cast<std::uint8_t*>(APixels);
    for (int y = 0; y < rect.Height; ++y)
      std::memcpy(out + static_cast<std::ptrdiff_t>(rect.Y + y) * AStride + rect.X * 4,
                  data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(rect.Width) * 4);
  } catch (const std::exception&) {
    // The caller's pixels stay as they were; the next call starts afresh.
    Target().Release();
  }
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
