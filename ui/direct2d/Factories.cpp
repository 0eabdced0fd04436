#include "ui/direct2d/Factories.h"

#include <cstdio>
#include <stdexcept>

namespace ui::paint {

std::string HResultText(HRESULT AResult) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(AResult));
  return text;
}

void Check(HRESULT AResult, const char* AWhat) {
  if (AResult < 0) throw std::runtime_error(std::string(AWhat) + " failed (" + HResultText(AResult) + ")");
}

TFactories& TFactories::Instance() {
  static TFactories factories;
  return factories;
}

ID2D1Factory* TFactories::D2D() {
  if (!FD2D) {
    // Single-threaded: the layer paints on the user-interface thread only.
    D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    Check(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), &options,
                            reinterpret_cast<void**>(FD2D.ReleaseAndGetAddressOf())),
          "D2D1CreateFactory");
  }
  return FD2D.Get();
}

IDWriteFactory* TFactories::DWrite() {
  if (!FDWrite) {
    Check(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                              reinterpret_cast<IUnknown**>(FDWrite.ReleaseAndGetAddressOf())),
          "DWriteCreateFactory");
  }
  return FDWrite.Get();
}

IWICImagingFactory* TFactories::Wic() {
  if (!FWic) {
    // S_FALSE (already initialised alike) is balanced like S_OK; a thread
    // already in the multi-threaded apartment keeps it, WIC works there too.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (com >= 0) FComInitialized = true;
    else if (com != RPC_E_CHANGED_MODE) Check(com, "CoInitializeEx");
    // The first version's class: present from Windows 7 on.
    Check(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                           IID_PPV_ARGS(FWic.ReleaseAndGetAddressOf())),
          "creating the WIC imaging factory");
  }
  return FWic.Get();
}

void TFactories::Release() {
  FWic.Reset();
  FDWrite.Reset();
  FD2D.Reset();
  if (FComInitialized) CoUninitialize();
  FComInitialized = false;
}

}  // namespace ui::paint
