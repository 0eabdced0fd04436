// The process's Direct2D, DirectWrite and WIC factories, made on first use
// and released by Shutdown. Internal to the painter.
#pragma once

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

#include "ui/core/Geometry.h"

namespace ui::paint {

using Microsoft::WRL::ComPtr;

class TFactories {
 public:
  static TFactories& Instance();
  ~TFactories() { Release(); }

  // Each throws std::runtime_error naming the failed call when the
  // platform cannot make the factory.
  ID2D1Factory* D2D();
  IDWriteFactory* DWrite();
  // WIC needs COM on this thread: initialised here (apartment-threaded)
  // unless the program already did.
  IWICImagingFactory* Wic();

  // Drops the factories (and the COM initialisation made here).
  void Release();

 private:
  ComPtr<ID2D1Factory> FD2D;
  ComPtr<IDWriteFactory> FDWrite;
  ComPtr<IWICImagingFactory> FWic;
  bool FComInitialized = false;
};

// A colour at a draw's opacity, as Direct2D's brushes take it (straight
// alpha, 0..1).
inline D2D1_COLOR_F ColorF(TAlphaColor AColor, float AOpacity) {
  return {static_cast<float>((AColor >> 16) & 0xFF) / 255.0f,
          static_cast<float>((AColor >> 8) & 0xFF) / 255.0f,
          static_cast<float>(AColor & 0xFF) / 255.0f,
          static_cast<float>((AColor >> 24) & 0xFF) / 255.0f * AOpacity};
}

// EndDraw's word for a lost device (mingw spells it unsigned).
inline constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(D2DERR_RECREATE_TARGET);

// Throws std::runtime_error "AWhat failed (0x8007000E)" when AResult is a
// failure code.
void Check(HRESULT AResult, const char* AWhat);
std::string HResultText(HRESULT AResult);

}  // namespace ui::paint
